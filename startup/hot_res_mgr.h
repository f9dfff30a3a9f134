// The resource facade of the start-up code and the downloaded code over the two packages of the asset
// system: the main package ("MainPackage", game resources) and the raw package ("RawPackage", raw files such
// as the downloadable module).
//
// - Asset loads take a path relative to "Assets/Res/" and always go to the main package through the
//   synchronous load, whatever the current package is; their awaitable forms are complete on return.
// - LoadRawFile goes to the raw package (the path as given); LoadScene to the main package (a full location).
// - The three patch operations follow the current package (SetCurrentPackage).
// - Handles obtained here are never released: what is loaded stays loaded (the launcher keeps using it).
//
// A missing package (the boot has not filled the fields in) throws NullReferenceError.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/assets/asset.h"
#include "platform/assets/handles.h"
#include "platform/assets/package_operations.h"
#include "platform/assets/resource_package.h"
#include "platform/async/task.h"
#include "platform/scene/component.h"
#include "startup/debug_custom.h"

namespace kavo {

class HotResMgr : public platform::Behaviour {
  public:
    using ResourcePackage = platform::assets::ResourcePackage;
    using Asset = platform::assets::Asset;
    using AssetHandle = platform::assets::AssetHandle;
    using RawFileHandle = platform::assets::RawFileHandle;

    static constexpr std::string_view kMainPackageName = "MainPackage";
    static constexpr std::string_view kRawPackageName = "RawPackage";
    static constexpr std::string_view kResRoot = "Assets/Res/";
    // An asset that cannot be loaded is logged at error level as kNotFoundText + kResRoot + location.
    static constexpr std::string_view kNotFoundText = "找不到对应资源";

    // The component while it lives; otherwise the first one of the loaded scenes, or a new scene object
    // "HotResMgr" carrying a new one.
    static platform::Handle<HotResMgr> Instance();

    // Keeps its object across scene loads.
    void Awake() override;
    void Init();

    // Filled in by the boot.
    std::shared_ptr<ResourcePackage> package;     // the main package
    std::shared_ptr<ResourcePackage> rawpackage;  // the raw package
    // The package of the current patch pass; null until SetCurrentPackage.
    std::shared_ptr<ResourcePackage> currentpackage;

    // "Assets/Res/<path>" as a T from the main package. When it cannot be loaded, logs
    // "找不到对应资源Assets/Res/" + location and gives null; an asset that is not a T gives null without a
    // log.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        static_assert(std::is_base_of_v<Asset, T>, "HotResMgr loads assets");
        return std::dynamic_pointer_cast<T>(LoadAsset(path));
    }
    // The same load; `callback` gets the asset or null on every road.
    template <class T>
    void Load(const std::string& path, const std::function<void(std::shared_ptr<T>)>& callback) {
        auto asset = Load<T>(path);
        if (callback) callback(std::move(asset));
    }
    // Logs "loading " + location, then Load<T>. The task is complete on return (an error thrown by the load
    // is the task's).
    template <class T>
    Task<std::shared_ptr<T>> LoadWithTask(const std::string& path) {
        try {
            DebugCustom::Log("loading " + Location(path));
            return Task<std::shared_ptr<T>>::FromResult(Load<T>(path));
        } catch (...) {
            return Task<std::shared_ptr<T>>::FromException(std::current_exception());
        }
    }
    // "Assets/Res/<path>" as a scene-object template from the main package: the handle itself, or (with the
    // not-found log) null when the template cannot be loaded. Complete on return.
    Task<std::shared_ptr<AssetHandle>> LoadWithTask(const std::string& path);

    // Starts the asynchronous load of the raw file `path` (no prefix) from the raw package; the caller awaits
    // the handle (platform/assets/operation_awaiter.h) and reads its bytes.
    std::shared_ptr<RawFileHandle> LoadRawFile(const std::string& path);

    // Fire and forget: loads the scene `sceneName` (a full location) from the main package in single mode,
    // then calls `callback` (when given) once it has loaded. A failure is logged as an unobserved task error
    // and the callback is not called.
    void LoadScene(const std::string& sceneName, std::function<void()> callback = nullptr);

    bool IsRes() const { return isRes; }
    void SetNotice() { hasNotice = true; }
    bool HasNotice() const { return hasNotice; }
    // The main package (true) or the raw package (false) becomes the current one and the asset system's
    // default package.
    void SetCurrentPackage(bool isRes);

    // The current package's version request: time stamp on, 60 s time-out.
    std::shared_ptr<platform::assets::RequestPackageVersionOperation> UpdatePackageVersionAsync();
    // The current package's manifest request for `version` (saved as the active version when `save`), 60 s.
    std::shared_ptr<platform::assets::UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& version, bool save);
    // Removes the cached files the current package's manifest no longer lists.
    std::shared_ptr<platform::assets::ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync();

    static std::string Location(std::string_view path) { return std::string(kResRoot) + std::string(path); }

  private:
    // The asset at the location (any type), or null after the not-found log.
    std::shared_ptr<Asset> LoadAsset(const std::string& path);

    bool isRes = false;
    bool hasNotice = false;
    bool isEditor = false;
};

}  // namespace kavo
