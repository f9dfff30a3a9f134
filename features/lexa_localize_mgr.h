// The bridge between the localisation package and the framework: loads one text asset per language
// ("LexaLanguage_<language>", a CSV table in the package's import format) through KAVOLoadHelper, imports it
// into the language source on the manager's own object, keeps the list of loaded languages and switches
// the current language. It also serves the package's asset requests from the default package.
//
//   co_await MgrCenter::Inst()->Register(LexaLocalizeMgr::Inst());   // loads the default language
//   LexaLocalizeMgr::Inst()->SetLanguage("English", true);           // loads it first when needed
//
// The language source is got or added at initialisation, so one placed by the game is used. Failures are
// logged and leave the languages and the current language as they were. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component_singleton.h"
#include "platform/localization/language_source.h"
#include "platform/localization/localization_manager.h"

namespace kavo {

class LexaLocalizeMgr final : public ComponentSingleton<LexaLocalizeMgr>,
                              public platform::localization::IResourceManagerBundle {
  public:
    static constexpr std::string_view LanguageAssetPrefix = "LexaLanguage_";

    bool GetHiddenUnsaved() const override { return false; }

    // Loads and imports one language; with `setCurrent` it then becomes current, otherwise every live
    // localised text is relabelled.
    Task<void> LoadLanguage(std::string language, bool setCurrent);
    // A loaded language becomes current (true); an unloaded one is loaded first when `load` (true at once,
    // the switch follows the load), else refused (false).
    bool SetLanguage(const std::string& language, bool load);
    // By index into AllLanguage().
    bool SetLanguage(int id);
    bool CheckLanguage(std::string_view language) const;
    static std::string GetLanguageAssetName(std::string_view language);
    // Imports a CSV text (replace mode) into the source; a malformed text is refused with a log and
    // changes nothing.
    void UseLocalizationCSV(std::string_view text, bool isLocalizeAll);
    // AllLanguage() from the package's enabled languages, line breaks removed from the names.
    void UpdateAllLanguages();

    // The package's asset request: the asset from the default package, which stays loaded; null (logged)
    // when missing.
    std::shared_ptr<platform::EngineObject> LoadFromBundle(std::string_view path,
                                                           const TypeInfo& assetType) override;

    const std::vector<std::string>& AllLanguage() const { return m_AllLanguage; }
    const std::string& DefaultLanguage() const { return m_DefaultLanguage; }
    void SetDefaultLanguage(std::string language) { m_DefaultLanguage = std::move(language); }
    // None until a language has been made current.
    const std::optional<std::string>& CurrentLanguage() const { return m_CurrentLanguage; }
    // Null before initialisation.
    platform::Handle<platform::localization::LanguageSource> LanguageSource() const {
        return m_LanguageSource;
    }
    platform::localization::LanguageSourceData* SourceData() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    Task<bool> MgrAsyncInit() override;

  private:
    platform::Handle<platform::localization::LanguageSource> m_LanguageSource;
    std::vector<std::string> m_AllLanguage;
    std::string m_DefaultLanguage = "Chinese";
    std::optional<std::string> m_CurrentLanguage;
};

}  // namespace kavo
