// The road to assets, for the framework and the game code alike. The game injects five loader delegates
// into KAVOLoadDI; KAVOLoadHelper counts references per (package, resource), shares one asynchronous load
// among concurrent requests, remembers which instance came from which template, and gives the loader's
// handle back through KAVOLoadDI::ReleaseAction when the last reference goes.
//
//   auto icon = co_await KAVOLoadHelper::LoadAssetAsync<Sprite>("ui", "icon_gold");  // null on failure
//   ...
//   KAVOLoadHelper::Release(icon);   // one Release per successful load, cached or not
//
// Every operation with a package has a twin without it, which passes an empty package name to the
// delegates (its record is keyed under "Default").
//
// Failures give null: a null asset from the loader, a loader delegate that is not set (error log), and an
// asset that is not of the requested type (error log; the request's reference is given back). A
// ReleaseAll while a load is in flight discards that load: its handle goes back to the loader and its
// requests complete with null. Main thread only; asynchronous requests for the same asset wait for the
// load in flight, checking once per frame at Update.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/async/task.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/scene_object.h"

namespace kavo {

// The loader's answer: the asset (null when the load failed) and its handle (0 for none).
using LoadAssetResult = std::pair<std::shared_ptr<platform::EngineObject>, int>;

class KAVOLoadDI {
  public:
    using LoadAssetFn = Delegate<LoadAssetResult(std::string_view pkgName, std::string_view resName,
                                                 const TypeInfo& assetType)>;
    using LoadAssetAsyncFn = Delegate<Task<LoadAssetResult>(
        std::string_view pkgName, std::string_view resName, const TypeInfo& assetType)>;
    using VerifyAssetValidityFn = Delegate<bool(std::string_view pkgName, std::string_view resName)>;
    using ReleaseFn = Delegate<void(int handle)>;
    using ReleaseAllFn = Delegate<void()>;

    KAVOLoadDI() = delete;

    // Each is empty until the game sets it.
    static const LoadAssetFn& LoadAssetFunc();
    static void SetLoadAssetFunc(LoadAssetFn fn);
    static const LoadAssetAsyncFn& LoadAssetAsyncFunc();
    static void SetLoadAssetAsyncFunc(LoadAssetAsyncFn fn);
    static const VerifyAssetValidityFn& VerifyAssetValidityFunc();
    static void SetVerifyAssetValidityFunc(VerifyAssetValidityFn fn);
    static const ReleaseFn& ReleaseAction();
    static void SetReleaseAction(ReleaseFn fn);
    static const ReleaseAllFn& ReleaseAllAction();
    static void SetReleaseAllAction(ReleaseAllFn fn);

    // Empties all five (test set-up).
    static void Clear();
};

class KAVOLoadHelper {
  public:
    using Asset = std::shared_ptr<platform::EngineObject>;
    using Instance = platform::Handle<platform::SceneObject>;
    using AssetAction = Delegate<void(Asset)>;
    template <class T>
    using TypedAction = Delegate<void(std::shared_ptr<T>)>;

    KAVOLoadHelper() = delete;

    // ---- synchronous loads: the asset, or null ----
    static Asset LoadAsset(std::string_view pkgName, std::string_view resName, const TypeInfo& assetType);
    static Asset LoadAsset(std::string_view resName, const TypeInfo& assetType) {
        return LoadAsset(std::string_view(), resName, assetType);
    }
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view pkgName, std::string_view resName) {
        return Convert<T>(LoadAsset(pkgName, resName, TypeOf<T>()), pkgName, resName);
    }
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view resName) {
        return LoadAsset<T>(std::string_view(), resName);
    }

    // ---- asynchronous loads: complete with the asset, or null ----
    static Task<Asset> LoadAssetAsync(std::string pkgName, std::string resName, const TypeInfo& assetType);
    static Task<Asset> LoadAssetAsync(std::string resName, const TypeInfo& assetType) {
        return LoadAssetAsync(std::string(), std::move(resName), assetType);
    }
    template <class T>
    static Task<std::shared_ptr<T>> LoadAssetAsync(std::string pkgName, std::string resName) {
        Asset asset = co_await LoadAssetAsync(pkgName, resName, TypeOf<T>());
        co_return Convert<T>(std::move(asset), pkgName, resName);
    }
    template <class T>
    static Task<std::shared_ptr<T>> LoadAssetAsync(std::string resName) {
        return LoadAssetAsync<T>(std::string(), std::move(resName));
    }

    // ---- fire and forget: the action gets the asset; a failed load logs "异步加载对象失败 pkg res" and
    // skips it ----
    static void LoadAssetAsync(std::string pkgName, std::string resName, const TypeInfo& assetType,
                               AssetAction action);
    static void LoadAssetAsync(std::string resName, const TypeInfo& assetType, AssetAction action) {
        LoadAssetAsync(std::string(), std::move(resName), assetType, std::move(action));
    }
    template <class T>
    static void LoadAssetAsync(std::string pkgName, std::string resName, TypedAction<T> action) {
        LoadAssetAsyncAction<T>(std::move(pkgName), std::move(resName), std::move(action)).Forget();
    }
    template <class T>
    static void LoadAssetAsync(std::string resName, TypedAction<T> action) {
        LoadAssetAsync<T>(std::string(), std::move(resName), std::move(action));
    }

    // ---- instances of scene-object templates; give them back with ReleaseInstantiate ----
    // An instance is platform::Instantiate's deep copy of the template (components and internal references
    // included, the root named with "(Clone)"), placed at a scene root. Should the copy be
    // refused (a destroyed template, a component type that is not registered), the load's reference is
    // given back and the error passes to the caller.
    static Instance LoadAssetInstantiate(std::string_view pkgName, std::string_view resName);
    static Instance LoadAssetInstantiate(std::string_view resName) {
        return LoadAssetInstantiate(std::string_view(), resName);
    }
    static Task<Instance> LoadAssetAsyncInstantiate(std::string pkgName, std::string resName);
    static Task<Instance> LoadAssetAsyncInstantiate(std::string resName) {
        return LoadAssetAsyncInstantiate(std::string(), std::move(resName));
    }
    // The action gets the instance; a failed load logs "异步加载对象失败 pkg res" and skips it.
    static Task<void> LoadAssetAsyncInstantiate(std::string pkgName, std::string resName, AssetAction action);
    static Task<void> LoadAssetAsyncInstantiate(std::string resName, AssetAction action) {
        return LoadAssetAsyncInstantiate(std::string(), std::move(resName), std::move(action));
    }

    // ---- release ----
    // Releases the template an instance came from; an unknown (or null) instance is ignored. The instance
    // itself is not destroyed.
    static void ReleaseInstantiate(const platform::EngineObject* instance);
    static void ReleaseInstantiate(const std::shared_ptr<platform::EngineObject>& instance) {
        ReleaseInstantiate(instance.get());
    }
    static void ReleaseInstantiate(const Instance& instance) {
        ReleaseInstantiate(instance.GetEvenIfDestroyed());
    }
    // Drops one reference; the last one gives the loader handle back. An asset that is not loaded (or
    // null) logs "此obj name Handle 不存在 请检查 请先创建设置" and changes nothing.
    static void Release(const platform::EngineObject* asset);
    static void Release(const std::shared_ptr<platform::EngineObject>& asset) { Release(asset.get()); }
    // Releases a loaded asset when the scope ends, however it ends.
    class [[nodiscard]] ReleaseOnExit {
      public:
        explicit ReleaseOnExit(Asset asset) : m_asset(std::move(asset)) {}
        ~ReleaseOnExit() { Release(m_asset.get()); }
        ReleaseOnExit(const ReleaseOnExit&) = delete;
        ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

      private:
        Asset m_asset;
    };
    // Forgets every record (no ReleaseAction), then calls ReleaseAllAction when set. Instances keep their
    // template entries; releasing them later only logs.
    static void ReleaseAll();

    // The loader's answer; false (with an error log) when VerifyAssetValidityFunc is not set.
    static bool VerifyAssetValidity(std::string_view pkgName, std::string_view resName);
    static bool VerifyAssetValidity(std::string_view resName) {
        return VerifyAssetValidity(std::string_view(), resName);
    }

    // Number of instances mapped to their templates (tests and diagnostics).
    static int InstanceCount();

  private:
    // The asset as T; otherwise gives the request's reference back, logs, and gives null.
    template <class T>
    static std::shared_ptr<T> Convert(Asset asset, std::string_view pkgName, std::string_view resName) {
        if (!asset) return nullptr;
        if (auto typed = std::dynamic_pointer_cast<T>(asset)) return typed;
        WrongType(*asset, TypeOf<T>(), pkgName, resName);
        return nullptr;
    }
    static void WrongType(const platform::EngineObject& asset, const TypeInfo& wanted,
                          std::string_view pkgName, std::string_view resName);
    static void LogLoadFailed(std::string_view pkgName, std::string_view resName);
    static Task<void> LoadAssetAsyncAction(std::string pkgName, std::string resName,
                                           const TypeInfo& assetType, AssetAction action);
    template <class T>
    static Task<void> LoadAssetAsyncAction(std::string pkgName, std::string resName, TypedAction<T> action) {
        std::shared_ptr<T> asset = co_await LoadAssetAsync<T>(pkgName, resName);
        if (!asset) {
            LogLoadFailed(pkgName, resName);
            co_return;
        }
        if (action) action(std::move(asset));
    }
    static Instance Instantiate(const std::shared_ptr<platform::SceneObject>& templateObject);
};

}  // namespace kavo
