/*
 * Serves texts by ID from one in-memory table, filled from a built-in JSON resource. A lookup
 * fills the table itself when it is empty, so calling Initialize first is optional. Loading parses
 * the whole resource into a temporary structure, then moves just one language's texts into the
 * table. Failures are never reported to the caller: the table stays empty and lookups return "".
 */
#include "startup/pre_localize_text_manager.h"

#include <nlohmann/json.hpp>

#include "platform/assets/asset.h"
#include "platform/assets/builtin_resources.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"
#include "platform/scene/scene_object.h"
#include "startup/debug_custom.h"
#include "startup/scene_component_instance.h"

namespace kavo {

namespace {

platform::Handle<PreLocalizeTextManager>& InstanceSlot() {
    static platform::Handle<PreLocalizeTextManager> slot;
    return slot;
}

// The resource's tables, or the reason it cannot be read.
bool ParseConf(std::string_view text, PreLocalizeTextManager::LocalizeJsonConf& conf, std::string& error) {
    try {
        const auto json = ParseJson(text);
        if (!json.is_object()) {
            error = "the document is not a JSON object";
            return false;
        }
        // A missing "Translation" still counts as success and shows up later as a language without
        // texts. One of the wrong shape, such as an array, makes get_to throw, which the catch
        // below turns into an error text.
        if (auto it = json.find("Translation"); it != json.end()) it->get_to(conf.Translation);
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = DescribeException(e);
        return false;
    }
}

}  // namespace

PreLocalizeTextManager::PreLocalizeTextManager() {
    localizationJsonDic.reserve(50);
}

platform::Handle<PreLocalizeTextManager> PreLocalizeTextManager::Instance() {
    bool resolved = false;
    return detail::FindOrCreateSceneComponent(InstanceSlot(), "PreLocalizeTextManager", resolved);
}

void PreLocalizeTextManager::Awake() {
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
}

void PreLocalizeTextManager::Initialize() {
    InitLocalizeJsonDic(LanguageID::SimplifiedChinese);
}

std::string PreLocalizeTextManager::GetJsonLocalizeText(std::string_view ID) {
    if (ID.empty()) return {};
    if (localizationJsonDic.empty()) InitLocalizeJsonDic(LanguageID::SimplifiedChinese);
    auto it = localizationJsonDic.find(std::string(ID));
    // Returns a copy, so the caller's text survives a later reload that clears the table.
    return it == localizationJsonDic.end() ? std::string() : it->second;
}

std::string_view PreLocalizeTextManager::LanguageCode(LanguageID language) {
    switch (language) {
        case LanguageID::TraditionalChinese:
            return "tn";
        case LanguageID::English:
            return "en";
        default:
            return "zh";
    }
}

void PreLocalizeTextManager::InitLocalizeJsonDic(LanguageID language) {
    // Cleared before anything can fail, so a failed load also drops the texts loaded earlier
    // instead of mixing two languages.
    localizationJsonDic.clear();
    const std::string name(kResourceName);
    auto resource = platform::assets::BuiltinResources::Load<platform::assets::TextAsset>(name);
    if (!resource) return;
    LocalizeJsonConf conf;
    std::string error;
    if (!ParseConf(resource->Text(), conf, error)) {
        // Built into the application, so a broken copy is a packaging fault: say so, but let the boot go on.
        DebugCustom::LogError(name + " could not be read: " + error);
        return;
    }
    const std::string_view code = LanguageCode(language);
    auto texts = conf.Translation.find(std::string(code));
    if (texts == conf.Translation.end()) {
        DebugCustom::LogWarning(name + " has no texts for \"" + std::string(code) + "\"");
        return;
    }
    for (auto& [id, text] : texts->second)
        localizationJsonDic.emplace(id, std::move(text));
}

}  // namespace kavo
