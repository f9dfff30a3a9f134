/*
 * Keeps the package's shared state in one State object, reached through S(). Sources, resource
 * managers and localised elements register as plain pointers, which the lists do not own, so each
 * must be removed before it is destroyed. A language change stores the new name and then calls
 * OnLocalize on each listed element, which comes back to GetTranslation for its text. The order of
 * registration is the order of search.
 */
#include "platform/localization/localization_manager.h"

#include <algorithm>

#include "platform/localization/language_source.h"
#include "platform/localization/localize.h"
#include "platform/runtime/host.h"

namespace kavo::platform::localization {

namespace {

struct State {
    std::string current;
    std::vector<LanguageSourceData*> sources;
    std::vector<IResourceManagerBundle*> resourceManagers;
    std::vector<Localize*> elements;
};

// Built on first use, so it is ready for callers during static initialisation of other files.
State& S() {
    static State state;
    return state;
}

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T>
void RemoveFrom(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The reset drops the pointers without deleting what they point to; a later Remove call for one of
// them finds nothing and does no harm.
const HostRegistration kLocalization({"localization", {}, nullptr, [] { S() = State(); }});

}  // namespace

const std::string& LocalizationManager::CurrentLanguage() {
    return S().current;
}

void LocalizationManager::SetCurrentLanguage(std::string language) {
    S().current = std::move(language);
    LocalizeAll();
}

void LocalizationManager::LocalizeAll() {
    // A snapshot: relabelling may enable or disable other elements.
    const std::vector<Localize*> elements = S().elements;
    for (Localize* element : elements) {
        // Looked up again each time, because an element removed by an earlier relabelling may be
        // gone and must not be called.
        const auto& live = S().elements;
        if (std::find(live.begin(), live.end(), element) != live.end()) element->OnLocalize();
    }
}

// Sources with English, French and French, German give English, French, German.
std::vector<std::string> LocalizationManager::GetAllLanguages(bool onlyEnabled) {
    std::vector<std::string> names;
    for (const LanguageSourceData* source : S().sources)
        for (std::string& name : source->GetLanguages(onlyEnabled))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    return names;
}

// A source with an empty text for the term counts as having none, so the search goes on to the
// next source.
std::optional<std::string> LocalizationManager::GetTranslation(std::string_view term) {
    for (const LanguageSourceData* source : S().sources)
        if (auto text = source->GetTranslation(term, S().current)) return text;
    return std::nullopt;
}

const std::vector<LanguageSourceData*>& LocalizationManager::Sources() {
    return S().sources;
}
void LocalizationManager::AddSource(LanguageSourceData* source) {
    AddOnce(S().sources, source);
}
void LocalizationManager::RemoveSource(const LanguageSourceData* source) {
    RemoveFrom(S().sources, source);
}

const std::vector<IResourceManagerBundle*>& LocalizationManager::ResourceManagers() {
    return S().resourceManagers;
}
void LocalizationManager::AddResourceManager(IResourceManagerBundle* manager) {
    AddOnce(S().resourceManagers, manager);
}
void LocalizationManager::RemoveResourceManager(const IResourceManagerBundle* manager) {
    RemoveFrom(S().resourceManagers, manager);
}

std::shared_ptr<EngineObject> LocalizationManager::LoadFromBundle(std::string_view path,
                                                                  const TypeInfo& assetType) {
    // Copied so that a manager that changes the list while loading does not invalidate the loop.
    const std::vector<IResourceManagerBundle*> managers = S().resourceManagers;
    for (IResourceManagerBundle* manager : managers)
        if (auto asset = manager->LoadFromBundle(path, assetType)) return asset;
    return nullptr;
}

void LocalizationManager::AddLocalize(Localize* element) {
    AddOnce(S().elements, element);
}
void LocalizationManager::RemoveLocalize(const Localize* element) {
    RemoveFrom(S().elements, element);
}
size_t LocalizationManager::LocalizeCount() {
    return S().elements.size();
}

}  // namespace kavo::platform::localization
