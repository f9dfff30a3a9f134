/*
 * Holds translations as one list per term, indexed by the position of the language in m_languages.
 * Languages are only appended here, so an index stays valid once given out. Import_CSV fills both
 * tables, and GetTranslation reads them. Awake lists the data with LocalizationManager, which then
 * holds a plain pointer to it until the destructor takes it off the list.
 */
#include "platform/localization/language_source.h"

#include <algorithm>
#include <set>

#include "platform/document/field_codecs.h"
#include "platform/localization/localization_manager.h"

namespace kavo::platform::localization {

LanguageSourceData::~LanguageSourceData() {
    // Does nothing for data that was never started, as it is not in the list.
    LocalizationManager::RemoveSource(this);
}

void LanguageSourceData::Awake() {
    m_started = true;
    LocalizationManager::AddSource(this);
}

std::vector<std::string> LanguageSourceData::GetLanguages(bool onlyEnabled) const {
    std::vector<std::string> names;
    for (const LanguageData& l : m_languages)
        if (!onlyEnabled || l.Enabled) names.push_back(l.Name);
    return names;
}

int LanguageSourceData::GetLanguageIndex(std::string_view language) const {
    for (size_t i = 0; i < m_languages.size(); ++i)
        if (m_languages[i].Name == language) return static_cast<int>(i);
    return -1;
}

// A language that exists already keeps its enabled flag.
int LanguageSourceData::AddLanguage(std::string language) {
    const int found = GetLanguageIndex(language);
    if (found >= 0) return found;
    m_languages.push_back(LanguageData{std::move(language), true});
    return static_cast<int>(m_languages.size()) - 1;
}

bool LanguageSourceData::SetLanguageEnabled(std::string_view language, bool enabled) {
    const int i = GetLanguageIndex(language);
    if (i < 0) return false;
    m_languages[static_cast<size_t>(i)].Enabled = enabled;
    return true;
}

std::optional<std::string> LanguageSourceData::GetTranslation(std::string_view term,
                                                              std::string_view language) const {
    // A term's list can be shorter than m_languages when a language was added after the term was
    // imported; the size check turns that into no translation. The enabled flag plays no part
    // here.
    const int index = GetLanguageIndex(language);
    auto it = m_terms.find(term);
    if (index < 0 || it == m_terms.end() || static_cast<size_t>(index) >= it->second.size())
        return std::nullopt;
    const std::string& text = it->second[static_cast<size_t>(index)];
    if (text.empty()) return std::nullopt;
    return text;
}

// Needs a table as ReadCSV makes it: no row without cells, and one entry in lines for each row.
// Works in two passes, first checks and then writes, so each refusal must come before the first
// AddLanguage.
std::string LanguageSourceData::Import_CSV(std::string_view category, const CsvTable& table,
                                           ImportMode mode) {
    auto at = [&](size_t row) { return "line " + std::to_string(table.lines[row]) + ": "; };
    if (table.rows.empty()) return "the table is empty";
    const auto& header = table.rows[0];
    if (header.empty() || header[0] != "Key") return at(0) + "the first column must be \"Key\"";

    // Check everything first: a refused table changes nothing.
    std::vector<std::pair<size_t, std::string>> columns;  // column, language
    std::set<std::string, std::less<>> seen;
    for (size_t c = 1; c < header.size(); ++c) {
        const std::string& name = header[c];
        // Note columns are skipped before the duplicate check, so they may repeat.
        if (name == "Type" || name == "Desc") continue;
        if (name.empty()) return at(0) + "column " + std::to_string(c + 1) + " has no language name";
        if (!seen.insert(name).second) return at(0) + "the language \"" + name + "\" has two columns";
        columns.emplace_back(c, name);
    }
    std::set<std::string, std::less<>> keys;
    for (size_t r = 1; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        // A shorter row is fine; its absent cells count as empty below.
        if (row.size() > header.size()) return at(r) + "more cells than the header has columns";
        if (row[0].empty()) return at(r) + "a term without a key";
        if (!keys.insert(row[0]).second) return at(r) + "the term \"" + row[0] + "\" is given twice";
    }

    // Table columns and language indexes need not match. With French already at index 0, the
    // header Key,Type,English,French gives columns 2 and 3 and indexes 1 and 0.
    std::vector<size_t> indexes;
    for (const auto& [column, language] : columns)
        indexes.push_back(static_cast<size_t>(AddLanguage(language)));
    for (size_t r = 1; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        std::string term = category.empty() ? row[0] : std::string(category) + "/" + row[0];
        // Creates the term even if all its cells are empty, so it counts in TermCount.
        auto& translations = m_terms[std::move(term)];
        if (translations.size() < m_languages.size()) translations.resize(m_languages.size());
        for (size_t k = 0; k < columns.size(); ++k) {
            const size_t column = columns[k].first;
            const std::string cell = column < row.size() ? row[column] : std::string();
            // In Replace mode an empty or absent cell goes on to erase the old text.
            if (mode == ImportMode::Merge && cell.empty()) continue;
            translations[indexes[k]] = cell;
        }
    }
    return std::string();
}

void LanguageSource::Awake() {
    m_data.Awake();
}

KAVO_COMPONENT(LanguageSource, Behaviour);

}  // namespace kavo::platform::localization
