// The localisation package's global state: the current language, the started language sources searched
// for translations, the live localised elements, and the bundle-resource managers the package asks for
// its assets. Setting the current language relabels every live localised element at once. Emptied with
// each host. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/type_registry.h"

namespace kavo::platform::localization {

class LanguageSourceData;
class Localize;

// Serves the package's asset requests (a localised sprite, a font) from the game's bundles.
class IResourceManagerBundle {
  public:
    virtual ~IResourceManagerBundle() = default;
    virtual std::shared_ptr<EngineObject> LoadFromBundle(std::string_view path,
                                                         const TypeInfo& assetType) = 0;
};

class LocalizationManager {
  public:
    LocalizationManager() = delete;

    // "" until one is set.
    static const std::string& CurrentLanguage();
    // Makes the language current and relabels every live localised element (also when it was current).
    static void SetCurrentLanguage(std::string language);
    // Every live localised element takes its text again.
    static void LocalizeAll();

    // Enabled language names of every started source, each once, in source order.
    static std::vector<std::string> GetAllLanguages(bool onlyEnabled = true);
    // The term in the current language, from the first started source that has it.
    static std::optional<std::string> GetTranslation(std::string_view term);

    static const std::vector<LanguageSourceData*>& Sources();
    // Adds the source unless it is listed; RemoveSource does nothing for one that is not.
    static void AddSource(LanguageSourceData* source);
    static void RemoveSource(const LanguageSourceData* source);

    static const std::vector<IResourceManagerBundle*>& ResourceManagers();
    static void AddResourceManager(IResourceManagerBundle* manager);  // unless listed
    static void RemoveResourceManager(const IResourceManagerBundle* manager);
    // The first manager's non-null answer, or null.
    static std::shared_ptr<EngineObject> LoadFromBundle(std::string_view path, const TypeInfo& assetType);

    // Live localised elements (Localize registers while enabled).
    static void AddLocalize(Localize* element);
    static void RemoveLocalize(const Localize* element);
    static size_t LocalizeCount();
};

}  // namespace kavo::platform::localization
