/*
 * Loads assets through delegates supplied by the game and balances every reference taken on the
 * way. A load takes a reference on the LoadHelper record of its package and resource, then answers
 * from the record's Object or calls the loader and registers the result; paths that yield no asset
 * undo that reference unless the record was pooled meanwhile. Instances sit on top: each one
 * consumes a template load, and the instance map remembers which template to release later. The
 * delegates and the map are process-wide state here, while the records belong to LoadHelper.
 * Loader delegates must be set before the first uncached load.
 */
#include "foundation/kavo_load_helper.h"

#include <exception>
#include <functional>
#include <unordered_map>

#include "foundation/load_helper.h"
#include "foundation/logger.h"
#include "platform/async/awaitables.h"
#include "platform/document/instantiate.h"
#include "platform/runtime/host.h"

namespace kavo {

namespace {

void LogError(std::string_view text) {
    Logger::LogError(text);
}

// Default-constructed delegates are empty, and the code below tests each one before calling it.
struct Delegates {
    KAVOLoadDI::LoadAssetFn loadAsset;
    KAVOLoadDI::LoadAssetAsyncFn loadAssetAsync;
    KAVOLoadDI::VerifyAssetValidityFn verifyAssetValidity;
    KAVOLoadDI::ReleaseFn release;
    KAVOLoadDI::ReleaseAllFn releaseAll;
};

Delegates& DI() {
    static auto* delegates = new Delegates();  // leaky: assets may be released during static destruction
    return *delegates;
}

// g_ObjectMap: instance -> the template it was instantiated from. The record keeps both in memory, so that
// the key's address cannot be reused by another object while the entry exists and a destroyed instance can
// still be given back.
struct InstanceEntry {
    std::shared_ptr<platform::SceneObject> instance;
    std::shared_ptr<platform::SceneObject> templateObject;
};
// Leaked like the delegates, so lookups stay valid during static destruction.
std::unordered_map<const platform::EngineObject*, InstanceEntry>& ObjectMap() {
    static auto* map = new std::unordered_map<const platform::EngineObject*, InstanceEntry>();
    return *map;
}

std::string Concat(std::string_view a, std::string_view b, std::string_view c, std::string_view d = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size() + d.size());
    text.append(a).append(b).append(c).append(d);
    return text;
}

void LogNotSet(std::string_view delegateName, std::string_view pkgName, std::string_view resName) {
    std::string text = "KAVOLoadDI.";
    text.append(delegateName).append(" 未设置 无法加载 ").append(pkgName).append(" ").append(resName);
    LogError(text);
}

// A loader handle that no record will keep: given back unless it is 0 or the handle `kept` that a record
// already holds for the same asset.
void ReleaseOrphanHandle(int handle, int kept) {
    // With no release delegate set, the handle is dropped silently. Example: kept 7 and handle 7
    // does nothing, since the record will release 7 itself; kept 7 and handle 8 calls release(8).
    const auto& release = DI().release;
    if (handle != 0 && handle != kept && release) release(handle);
}

// The handle of a load that no record takes (AddLoadHandle refused the asset, or the record was pooled):
// given back unless the record that owns the asset holds the same one.
void ReleaseRefusedHandle(const platform::EngineObject& asset, int handle) {
    // Without an owning record, kept becomes 0, so any non-zero handle goes back to the loader.
    auto owner = LoadHelper::FindLoadHandle(&asset);
    ReleaseOrphanHandle(handle, owner ? owner->Handle : 0);
}

}  // namespace

// ---- KAVOLoadDI ----

const KAVOLoadDI::LoadAssetFn& KAVOLoadDI::LoadAssetFunc() {
    // The reference points at the live slot: a later SetLoadAssetFunc or Clear changes what a
    // holder of it sees.
    return DI().loadAsset;
}
void KAVOLoadDI::SetLoadAssetFunc(LoadAssetFn fn) {
    DI().loadAsset = std::move(fn);
}
const KAVOLoadDI::LoadAssetAsyncFn& KAVOLoadDI::LoadAssetAsyncFunc() {
    return DI().loadAssetAsync;
}
void KAVOLoadDI::SetLoadAssetAsyncFunc(LoadAssetAsyncFn fn) {
    DI().loadAssetAsync = std::move(fn);
}
const KAVOLoadDI::VerifyAssetValidityFn& KAVOLoadDI::VerifyAssetValidityFunc() {
    return DI().verifyAssetValidity;
}
void KAVOLoadDI::SetVerifyAssetValidityFunc(VerifyAssetValidityFn fn) {
    DI().verifyAssetValidity = std::move(fn);
}
const KAVOLoadDI::ReleaseFn& KAVOLoadDI::ReleaseAction() {
    return DI().release;
}
void KAVOLoadDI::SetReleaseAction(ReleaseFn fn) {
    DI().release = std::move(fn);
}
const KAVOLoadDI::ReleaseAllFn& KAVOLoadDI::ReleaseAllAction() {
    return DI().releaseAll;
}
void KAVOLoadDI::SetReleaseAllAction(ReleaseAllFn fn) {
    DI().releaseAll = std::move(fn);
}
void KAVOLoadDI::Clear() {
    // Only the delegates are reset; records and instances stay. Handles given back after this
    // reach no loader until a release delegate is set again.
    DI() = Delegates();
}

// ---- loads ----

KAVOLoadHelper::Asset KAVOLoadHelper::LoadAsset(std::string_view pkgName, std::string_view resName,
                                                const TypeInfo& assetType) {
    auto handle = LoadHelper::GetLoad(pkgName, resName);
    // Counted before anything can fail, so each failing exit below must remove exactly this one
    // reference. On success it stays and becomes the caller's, to be returned by Release.
    handle->AddRefCount();
    // A cached object is returned without comparing assetType, because records are keyed by
    // package and resource only. The typed overloads check the type afterwards in Convert.
    if (handle->Object) return handle->Object;
    const auto& load = DI().loadAsset;
    if (!load) {
        LogNotSet("LoadAssetFunc", pkgName, resName);
        handle->RemoveRefCount();
        return nullptr;
    }
    LoadAssetResult result;
    try {
        result = load(pkgName, resName, assetType);
    } catch (...) {
        handle->RemoveRefCount();
        throw;
    }
    auto& [asset, loaderHandle] = result;
    if (!asset) {
        handle->RemoveRefCount();
        return nullptr;
    }
    // Registration comes before ResetHandle, so the record takes the asset and its loader handle
    // only once the registry has accepted the asset; Release later finds the record by the asset's
    // address.
    if (!LoadHelper::AddLoadHandle(asset, handle)) {
        ReleaseRefusedHandle(*asset, loaderHandle);
        handle->RemoveRefCount();
        return nullptr;
    }
    handle->ResetHandle(asset, loaderHandle);
    return asset;
}

Task<KAVOLoadHelper::Asset> KAVOLoadHelper::LoadAssetAsync(std::string pkgName, std::string resName,
                                                           const TypeInfo& assetType) {
    auto handle = LoadHelper::GetLoad(pkgName, resName);
    handle->AddRefCount();
    if (handle->Object) co_return handle->Object;
    // Remembers which use of the record this request's reference belongs to. Once the number
    // differs, that reference is already gone, and calling RemoveRefCount would take one from
    // whoever uses the record now.
    const uint64_t generation = handle->Generation();

    if (handle->WaitAsync) {
        // Another request is loading this asset: wait for it. A record pooled meanwhile (ReleaseAll) took
        // this request's reference with it.
        // Named before the await: a lambda temporary would be kept in the frame, a type with no linkage.
        std::function<bool()> settled = [&] {
            return handle->Generation() != generation || !handle->WaitAsync;
        };
        co_await WaitUntil(std::move(settled));
        if (handle->Generation() != generation) co_return nullptr;
        if (handle->Object) co_return handle->Object;
        // The load waited for has failed. Waiters do not retry; each returns its own reference.
        // With one loader and two waiters the count goes from 3 to 0 on failure, and stays 3 on
        // success, needing three Release calls.
        handle->RemoveRefCount();
        co_return nullptr;
    }

    const auto& load = DI().loadAssetAsync;
    if (!load) {
        LogNotSet("LoadAssetAsyncFunc", pkgName, resName);
        handle->RemoveRefCount();
        co_return nullptr;
    }

    // Set before the first suspension, so a request arriving during the load waits instead of
    // starting a second one.
    handle->SetWaitAsync(true);
    LoadAssetResult result;
    std::exception_ptr error;
    try {
        result = co_await load(pkgName, resName, assetType);
    } catch (...) {
        // Kept rather than handled here, because the generation must be checked before the record
        // may be touched, for failures as well as results.
        error = std::current_exception();
    }
    auto& [asset, loaderHandle] = result;

    if (handle->Generation() != generation) {
        // The record was pooled while loading (ReleaseAll): nobody holds this load any more.
        if (error) std::rethrow_exception(error);
        if (asset) {
            ReleaseRefusedHandle(*asset, loaderHandle);
            LogError(Concat("异步加载期间资源已全部释放 放弃加载结果 ", pkgName, " ", resName));
        }
        co_return nullptr;
    }
    // Waiters resume only at a later check, and nothing below suspends, so they see the record in
    // its final state: Object set, or this request's reference removed.
    handle->SetWaitAsync(false);
    if (error) {
        handle->RemoveRefCount();
        std::rethrow_exception(error);
    }
    if (!asset) {
        handle->RemoveRefCount();
        co_return nullptr;
    }
    if (handle->Object) {
        // A synchronous load of the same asset finished first; keep its handle, give this one back.
        ReleaseOrphanHandle(loaderHandle, handle->Handle);
        // This request's reference stays, next to the one the synchronous load took, so both
        // callers owe a Release.
        co_return handle->Object;
    }
    if (!LoadHelper::AddLoadHandle(asset, handle)) {
        ReleaseRefusedHandle(*asset, loaderHandle);
        handle->RemoveRefCount();
        co_return nullptr;
    }
    handle->ResetHandle(asset, loaderHandle);
    co_return asset;
}

void KAVOLoadHelper::LoadAssetAsync(std::string pkgName, std::string resName, const TypeInfo& assetType,
                                    AssetAction action) {
    // The strings are moved into the coroutine's own parameters and survive the load. assetType is
    // only referenced, so it must outlive the load.
    LoadAssetAsyncAction(std::move(pkgName), std::move(resName), assetType, std::move(action)).Forget();
}

Task<void> KAVOLoadHelper::LoadAssetAsyncAction(std::string pkgName, std::string resName,
                                                const TypeInfo& assetType, AssetAction action) {
    // Passed as copies, since the names are needed again for the failure log.
    Asset asset = co_await LoadAssetAsync(pkgName, resName, assetType);
    if (!asset) {
        LogLoadFailed(pkgName, resName);
        co_return;
    }
    // With an empty action the asset still holds its reference, and a Release is still due.
    if (action) action(std::move(asset));
}

void KAVOLoadHelper::LogLoadFailed(std::string_view pkgName, std::string_view resName) {
    LogError(Concat("异步加载对象失败 ", pkgName, " ", resName));
}

void KAVOLoadHelper::WrongType(const platform::EngineObject& asset, const TypeInfo& wanted,
                               std::string_view pkgName, std::string_view resName) {
    // Logged before the release, while the caller's pointer still holds the asset whose type name
    // is read.
    LogError(Concat("加载对象类型不符 ", pkgName, " ", resName) + " 需要 " + wanted.Name() + " 实际为 " +
             asset.GetType().Name());
    Release(&asset);
}

// ---- instances ----

KAVOLoadHelper::Instance KAVOLoadHelper::Instantiate(
    const std::shared_ptr<platform::SceneObject>& templateObject) {
    Instance instance;
    try {
        instance = platform::Instantiate(*templateObject);
    } catch (...) {
        Release(templateObject.get());  // the load's reference: no instance will give it back
        throw;
    }
    platform::SceneObject* object = instance.GetEvenIfDestroyed();
    // Keyed by the raw address, the same one ReleaseInstantiate obtains from a handle, so an
    // instance can be found after its destruction. The load's reference now belongs to this entry.
    ObjectMap()[object] = InstanceEntry{object->SharedAs<platform::SceneObject>(), templateObject};
    return instance;
}

KAVOLoadHelper::Instance KAVOLoadHelper::LoadAssetInstantiate(std::string_view pkgName,
                                                              std::string_view resName) {
    auto templateObject = LoadAsset<platform::SceneObject>(pkgName, resName);
    // A wrong type also arrives here as null, its reference already given back by Convert, so
    // nothing is left to release.
    if (!templateObject) return nullptr;
    return Instantiate(templateObject);
}

Task<KAVOLoadHelper::Instance> KAVOLoadHelper::LoadAssetAsyncInstantiate(std::string pkgName,
                                                                         std::string resName) {
    auto templateObject = co_await LoadAssetAsync<platform::SceneObject>(pkgName, resName);
    if (!templateObject) co_return nullptr;
    co_return Instantiate(templateObject);
}

Task<void> KAVOLoadHelper::LoadAssetAsyncInstantiate(std::string pkgName, std::string resName,
                                                     AssetAction action) {
    auto instance = co_await LoadAssetAsyncInstantiate(pkgName, resName);
    if (!instance) {
        LogLoadFailed(pkgName, resName);
        co_return;
    }
    // When the action is empty the instance and its map entry remain, and the template stays
    // referenced until ReleaseInstantiate.
    if (action) action(instance.GetEvenIfDestroyed()->SharedAs<platform::EngineObject>());
}

// ---- release ----

void KAVOLoadHelper::ReleaseInstantiate(const platform::EngineObject* instance) {
    if (!instance) return;
    auto& map = ObjectMap();
    auto it = map.find(instance);
    if (it == map.end()) return;
    // Moved out before the erase so that template and instance stay alive until the function
    // returns. As the entry is gone before Release runs, a repeated call for the same instance
    // finds nothing and cannot drop a second reference.
    InstanceEntry entry = std::move(it->second);
    map.erase(it);
    Release(entry.templateObject.get());
}

void KAVOLoadHelper::Release(const platform::EngineObject* asset) {
    if (auto handle = LoadHelper::GetLoadHandle(asset)) handle->RemoveRefCount();
}

void KAVOLoadHelper::ReleaseAll() {
    // Records are pooled first, so loads in flight notice the changed generation when they resume.
    // The instance map is left alone.
    LoadHelper::PutAll();
    if (const auto& releaseAll = DI().releaseAll) releaseAll();
}

bool KAVOLoadHelper::VerifyAssetValidity(std::string_view pkgName, std::string_view resName) {
    const auto& verify = DI().verifyAssetValidity;
    if (!verify) {
        LogError(Concat("KAVOLoadDI.VerifyAssetValidityFunc 未设置 无法检查 ", pkgName, " ", resName));
        return false;
    }
    return verify(pkgName, resName);
}

int KAVOLoadHelper::InstanceCount() {
    // Destroyed instances count too, until they are passed to ReleaseInstantiate.
    return static_cast<int>(ObjectMap().size());
}

namespace {
// The registry, the instance map and the delegates start empty with each host.
const platform::HostRegistration kLoadHelper({"load helper", {"singletons"}, nullptr, [] {
    // Calls PutAll directly instead of ReleaseAll, so this reset does not invoke the game's
    // ReleaseAllAction. Delegates go last, remaining set while records and instances are dropped.
    LoadHelper::PutAll();
    ObjectMap().clear();
    KAVOLoadDI::Clear();
}});
}  // namespace

}  // namespace kavo
