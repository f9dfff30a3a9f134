// The texts shown before the downloaded localisation exists (the patch window, the agreement), read from the
// built-in resource "LocalizeJsonConf": {"Translation": {"<code>": {"<id>": "<text>"}}} with the codes "tn"
// (traditional Chinese), "en" and "zh" (simplified Chinese).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/engine_object.h"
#include "platform/scene/component.h"
#include "startup/global_mgr.h"

namespace kavo {

class PreLocalizeTextManager : public platform::Behaviour {
  public:
    // The parsed resource.
    struct LocalizeJsonConf {
        std::map<std::string, std::map<std::string, std::string>> Translation;
    };

    static constexpr std::string_view kResourceName = "LocalizeJsonConf";

    PreLocalizeTextManager();

    // The component while it lives; otherwise the first one of the loaded scenes, or a new scene object
    // "PreLocalizeTextManager" carrying a new one.
    static platform::Handle<PreLocalizeTextManager> Instance();

    // Keeps its object across scene loads.
    void Awake() override;

    // Loads the simplified Chinese texts, whatever GlobalMgr::curLanguage holds.
    void Initialize();
    // The text of `ID`; "" for an empty or unknown ID. An empty table is loaded (simplified Chinese) first,
    // so without the resource every lookup tries again.
    std::string GetJsonLocalizeText(std::string_view ID);

    // The code of a language's table: "tn", "en", and "zh" for every other value.
    static std::string_view LanguageCode(LanguageID language);

  private:
    // Fills the table from the resource. A missing resource leaves it empty; a resource that does not parse
    // is logged as an error, one without the language's table as a warning, and the table stays empty.
    void InitLocalizeJsonDic(LanguageID language);

    std::unordered_map<std::string, std::string> localizationJsonDic;
};

}  // namespace kavo
