// The terms of the localisation package: per term one translation per language, and the languages with
// their enabled flags. LanguageSource is the component that carries a source's data on a scene object.
//
// Import format (one CSV table): the first row is the header, "Key" and then one column per language
// (named by the language; columns named "Type" or "Desc" are notes and are skipped); every further row is a
// term key and its translations. A term is stored as "<category>/<key>", or as the key alone for the empty
// category. An import is checked as a whole before anything changes: a refused one leaves the data as it
// was. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/localization/csv_reader.h"
#include "platform/scene/component.h"

namespace kavo::platform::localization {

enum class ImportMode {
    Replace,  // every cell of the table overwrites the translation, empty ones included
    Merge,    // only cells with text overwrite
};

struct LanguageData {
    std::string Name;
    bool Enabled = true;
};

class LanguageSourceData {
  public:
    LanguageSourceData() = default;
    LanguageSourceData(const LanguageSourceData&) = delete;
    LanguageSourceData& operator=(const LanguageSourceData&) = delete;
    ~LanguageSourceData();

    // The start-up step: the package searches this source for translations from now on.
    void Awake();
    bool IsStarted() const { return m_started; }

    // Imports a table; "" on success, else why it was refused ("line 4: ...").
    std::string Import_CSV(std::string_view category, const CsvTable& table, ImportMode mode);

    const std::vector<LanguageData>& Languages() const { return m_languages; }
    // Language names in order; with `onlyEnabled` the enabled ones only.
    std::vector<std::string> GetLanguages(bool onlyEnabled = true) const;
    // The index of the language, or -1.
    int GetLanguageIndex(std::string_view language) const;
    // Adds a language (enabled) unless one has the name; its index.
    int AddLanguage(std::string language);
    bool SetLanguageEnabled(std::string_view language, bool enabled);

    // The term's translation in `language`; none for an unknown term or language, or an empty text.
    std::optional<std::string> GetTranslation(std::string_view term, std::string_view language) const;
    size_t TermCount() const { return m_terms.size(); }

  private:
    std::vector<LanguageData> m_languages;
    std::map<std::string, std::vector<std::string>, std::less<>> m_terms;  // by language index
    bool m_started = false;
};

class LanguageSource : public Behaviour {
  public:
    LanguageSourceData& SourceData() { return m_data; }
    const LanguageSourceData& SourceData() const { return m_data; }

    // The data's start-up step runs when the component wakes.
    void Awake() override;

  private:
    LanguageSourceData m_data;
};

}  // namespace kavo::platform::localization
