/*
 * Serves assets, raw files, scenes and patch operations from the packages stored on one scene
 * component. Instance finds or creates that component through a cached slot, and each request
 * passes its package pointer through Require before using it. A missing asset is logged and gives
 * null, while a failed scene load throws inside its task. The patch operations need
 * SetCurrentPackage to have run first.
 */
#include "startup/hot_res_mgr.h"

#include "platform/assets/asset_system.h"
#include "platform/assets/operation_awaiter.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_object.h"
#include "startup/scene_component_instance.h"

namespace kavo {

namespace assets = platform::assets;

namespace {

platform::Handle<HotResMgr>& InstanceSlot() {
    static platform::Handle<HotResMgr> slot;
    return slot;
}

constexpr int kPatchTimeoutSeconds = 60;

// Scene-object templates, and nothing else.
const assets::AssetType kTemplateType{
    "Template", [](const assets::Asset& a) { return a.Kind() == assets::AssetKind::Template; }};

// The field name is only for the error text, so the message tells which of the three package
// pointers is null.
assets::ResourcePackage& Require(const std::shared_ptr<assets::ResourcePackage>& package,
                                 std::string_view field) {
    if (!package) throw NullReferenceError("HotResMgr." + std::string(field) + " is not set");
    return *package;
}

void LogNotFound(const std::string& location) {
    // The location already starts with the root: the line names it twice.
    DebugCustom::LogError(std::string(HotResMgr::kNotFoundText) + std::string(HotResMgr::kResRoot) +
                          location);
}

// Everything is taken by value because the coroutine goes on after LoadScene has returned. It also
// keeps the package it was started with, even if the field changes meanwhile.
Task<void> LoadSceneTask(std::shared_ptr<assets::ResourcePackage> package, std::string sceneName,
                         std::function<void()> callback) {
    auto handle =
        Require(package, "package").LoadSceneAsync(sceneName, platform::LoadSceneMode::Single, false, 0);
    co_await handle;
    // Throwing here skips the callback, which therefore runs only for a scene that has loaded.
    if (handle->Status() != assets::EOperationStatus::Succeed)
        throw InvalidOperationError(handle->LastError());
    if (callback) callback();
}

}  // namespace

platform::Handle<HotResMgr> HotResMgr::Instance() {
    bool resolved = false;
    auto inst = detail::FindOrCreateSceneComponent(InstanceSlot(), "HotResMgr", resolved);
    if (resolved) inst->isEditor = false;
    return inst;
}

void HotResMgr::Awake() {
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
}

void HotResMgr::Init() {
    isEditor = false;
}

std::shared_ptr<HotResMgr::Asset> HotResMgr::LoadAsset(const std::string& path) {
    // For the path "ui/Home" the location is "Assets/Res/ui/Home".
    const std::string location = Location(path);
    auto handle = Require(package, "package").LoadAssetSync(location, assets::AssetTypeOf<Asset>());
    auto asset = handle->AssetObject();
    if (!asset) LogNotFound(location);
    return asset;
}

Task<std::shared_ptr<HotResMgr::AssetHandle>> HotResMgr::LoadWithTask(const std::string& path) {
    using Result = Task<std::shared_ptr<AssetHandle>>;
    // The try covers the whole body, so a missing package also reaches the caller through the task
    // and not as an exception from the call.
    try {
        const std::string location = Location(path);
        auto handle = Require(package, "package").LoadAssetSync(location, kTemplateType);
        if (!handle->AssetObject()) {
            LogNotFound(location);
            return Result::FromResult(nullptr);
        }
        return Result::FromResult(std::move(handle));
    } catch (...) {
        return Result::FromException(std::current_exception());
    }
}

std::shared_ptr<HotResMgr::RawFileHandle> HotResMgr::LoadRawFile(const std::string& path) {
    return Require(rawpackage, "rawpackage").LoadRawFileAsync(path);
}

void HotResMgr::LoadScene(const std::string& sceneName, std::function<void()> callback) {
    // The task is not awaited, so this returns without waiting for the scene.
    LoadSceneTask(package, sceneName, std::move(callback)).Forget();
}

void HotResMgr::SetCurrentPackage(bool isRes) {
    // The parameter hides the member of the same name, hence this->.
    this->isRes = isRes;
    // This copies the pointer: assigning package or rawpackage later has no effect on the current
    // one until this method runs again.
    currentpackage = isRes ? package : rawpackage;
    assets::AssetSystem::SetDefaultPackage(currentpackage);
}

std::shared_ptr<assets::RequestPackageVersionOperation> HotResMgr::UpdatePackageVersionAsync() {
    return Require(currentpackage, "currentpackage").RequestPackageVersionAsync(true, kPatchTimeoutSeconds);
}

std::shared_ptr<assets::UpdatePackageManifestOperation> HotResMgr::UpdatePackageManifestAsync(
    const std::string& version, bool save) {
    return Require(currentpackage, "currentpackage")
        .UpdatePackageManifestAsync(version, save, kPatchTimeoutSeconds);
}

std::shared_ptr<assets::ClearUnusedCacheFilesOperation> HotResMgr::ClearUnusedCacheFilesAsync() {
    return Require(currentpackage, "currentpackage").ClearUnusedCacheFilesAsync();
}

}  // namespace kavo
