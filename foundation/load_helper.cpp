/*
 * Keeps pooled load records in two maps, one by package and resource name and one by the address
 * of the loaded object, both sharing ownership of the records. GetLoad finds or creates a record,
 * and AddLoadHandle ties the loaded object to it. When RemoveRefCount brings the count to zero,
 * Release hands the loader handle back and PutLoad takes the record out of both maps before
 * pooling it. Unmapping has to come before pooling, because it needs the record's Object, which
 * Recycle clears.
 */
#include "foundation/load_helper.h"

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/kavo_load_helper.h"
#include "foundation/logger.h"

namespace kavo {

namespace {

void LogError(std::string_view text) {
    Logger::LogError(text);
}

// The transparent hash together with std::equal_to<> lets both maps be searched by string_view
// without building a std::string for the lookup.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using ResMap = std::unordered_map<std::string, std::shared_ptr<LoadHandle>, StringHash, std::equal_to<>>;
using PkgMap = std::unordered_map<std::string, ResMap, StringHash, std::equal_to<>>;

struct Registry {
    PkgMap m_AllLoadDic;
    // Keyed by raw address, so an entry must go before its object can die; otherwise a new object
    // at the same address would find the old record.
    std::unordered_map<const platform::EngineObject*, std::shared_ptr<LoadHandle>> m_ObjLoadHandle;
};

Registry& Reg() {
    static auto* registry = new Registry();  // leaky: assets may be released during static destruction
    return *registry;
}

// An empty name and "Default" are one package: GetLoad("", "a") and GetLoad("Default", "a") return
// the same record.
std::string_view PkgKey(std::string_view pkgName) {
    return pkgName.empty() ? LoadHelper::s_NullPkgName : pkgName;
}

std::string NameOf(const platform::EngineObject* obj) {
    return obj ? obj->Name() : std::string();
}

}  // namespace

// ---- LoadHandle ----

void LoadHandle::SetGroupHandle(std::string_view pkgName, std::string_view resName) {
    PkgName = pkgName;
    ResName = resName;
}

void LoadHandle::ResetHandle(std::shared_ptr<platform::EngineObject> obj, int handle) {
    Object = std::move(obj);
    Handle = handle;
}

void LoadHandle::AddRefCount() {
    ++RefCount;
}

void LoadHandle::RemoveRefCount() {
    --RefCount;
    if (RefCount <= 0) Release();
}

void LoadHandle::Release() {
    const auto& release = KAVOLoadDI::ReleaseAction();
    // A record whose load has not succeeded still has handle 0; it skips the delegate but is
    // removed and pooled all the same.
    if (Handle != 0 && release) {
        try {
            release(Handle);
        } catch (...) {
            // The record goes even when the loader fails to take its handle back.
            LoadHelper::PutLoad(*this);
            throw;
        }
    }
    LoadHelper::PutLoad(*this);
}

void LoadHandle::SetWaitAsync(bool wait) {
    WaitAsync = wait;
}

void LoadHandle::Recycle() {
    PkgName.clear();
    ResName.clear();
    Handle = 0;
    RefCount = 0;
    Object.reset();
    // A load still in flight sees the new generation and leaves the record alone, so the flag is cleared
    // here rather than by that load.
    WaitAsync = false;
    // A load that noted generation 4 finds 5 after this, even if the pool has already handed the
    // same record out for another asset.
    ++m_generation;
}

// ---- LoadHelper ----

std::shared_ptr<LoadHandle> LoadHelper::GetLoad(std::string_view pkgName, std::string_view resName) {
    std::string_view key = PkgKey(pkgName);
    auto& all = Reg().m_AllLoadDic;
    auto pkg = all.find(key);
    if (pkg == all.end()) pkg = all.emplace(std::string(key), ResMap()).first;
    auto res = pkg->second.find(resName);
    if (res != pkg->second.end()) return res->second;
    auto handle = RefPool::Get<LoadHandle>();
    // Stores the key, not the raw pkgName, because PutLoad(handle) searches with PkgName as it
    // stands.
    handle->SetGroupHandle(key, resName);
    pkg->second.emplace(std::string(resName), handle);
    return handle;
}

bool LoadHelper::PutLoad(std::string_view pkgName, std::string_view resName) {
    auto& all = Reg().m_AllLoadDic;
    auto pkg = all.find(PkgKey(pkgName));
    if (pkg == all.end()) return false;
    auto res = pkg->second.find(resName);
    if (res == pkg->second.end()) return false;
    // Moved out first so that the record outlives the erase. The two name arguments may be views
    // of the record's own strings, so they must not be read once the record is pooled.
    std::shared_ptr<LoadHandle> handle = std::move(res->second);
    pkg->second.erase(res);
    RemoveLoadHandle(*handle);
    RefPool::Put(std::move(handle));
    return true;
}

bool LoadHelper::PutLoad(const LoadHandle& handle) {
    auto& all = Reg().m_AllLoadDic;
    auto pkg = all.find(handle.PkgName);
    if (pkg == all.end()) return false;
    auto res = pkg->second.find(handle.ResName);
    // The address is compared as well as the names, so a stale record cannot remove a newer one
    // registered under the same names.
    if (res == pkg->second.end() || res->second.get() != &handle) return false;
    return PutLoad(handle.PkgName, handle.ResName);
}

bool LoadHelper::AddLoadHandle(const std::shared_ptr<platform::EngineObject>& obj,
                               const std::shared_ptr<LoadHandle>& handle) {
    if (!obj || !handle) return false;
    auto& map = Reg().m_ObjLoadHandle;
    // emplace leaves an existing entry untouched, so a conflicting record is reported and the
    // first mapping stays.
    auto [it, added] = map.emplace(obj.get(), handle);
    if (added || it->second == handle) return true;
    LogError("此obj " + obj->Name() + " Handle 已存在 且前后不一致 请检查 请勿创建多个");
    return false;
}

bool LoadHelper::RemoveLoadHandle(const LoadHandle& handle) {
    if (!handle.Object) return false;
    auto& map = Reg().m_ObjLoadHandle;
    auto it = map.find(handle.Object.get());
    // Only this record's own mapping goes; another record's stays intact.
    if (it != map.end() && it->second.get() != &handle) return false;
    // With no mapping at all, the overload called here logs the error and returns false.
    return RemoveLoadHandle(handle.Object.get());
}

bool LoadHelper::RemoveLoadHandle(const platform::EngineObject* obj) {
    auto& map = Reg().m_ObjLoadHandle;
    auto it = obj ? map.find(obj) : map.end();
    if (it == map.end()) {
        LogError("此obj " + NameOf(obj) + " Handle 不存在 请检查 请先创建设置");
        return false;
    }
    map.erase(it);
    return true;
}

std::shared_ptr<LoadHandle> LoadHelper::GetLoadHandle(const platform::EngineObject* obj) {
    auto handle = FindLoadHandle(obj);
    if (!handle) LogError("此obj " + NameOf(obj) + " Handle 不存在 请检查 请先创建设置");
    return handle;
}

std::shared_ptr<LoadHandle> LoadHelper::FindLoadHandle(const platform::EngineObject* obj) {
    if (!obj) return nullptr;
    auto& map = Reg().m_ObjLoadHandle;
    auto it = map.find(obj);
    return it == map.end() ? nullptr : it->second;
}

void LoadHelper::PutAll() {
    std::vector<std::shared_ptr<LoadHandle>> handles;
    PkgMap all;
    // Both maps are emptied before a record is pooled, so code that runs as assets are let go sees
    // an empty registry. Reference counts are not consulted.
    all.swap(Reg().m_AllLoadDic);
    Reg().m_ObjLoadHandle.clear();
    for (auto& pkg : all)
        for (auto& res : pkg.second)
            handles.push_back(std::move(res.second));
    for (auto& handle : handles)
        RefPool::Put(std::move(handle));
}

int LoadHelper::RecordCount() {
    int count = 0;
    for (const auto& pkg : Reg().m_AllLoadDic)
        count += static_cast<int>(pkg.second.size());
    return count;
}

bool LoadHelper::HasLoad(std::string_view pkgName, std::string_view resName) {
    auto& all = Reg().m_AllLoadDic;
    auto pkg = all.find(PkgKey(pkgName));
    return pkg != all.end() && pkg->second.find(resName) != pkg->second.end();
}

}  // namespace kavo
