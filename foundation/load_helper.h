// The registry of loaded assets: one reference-counted LoadHandle record per (package, resource), and the
// map from each loaded engine object back to its record. KAVOLoadHelper (kavo_load_helper.h) is the road
// to assets; this registry is its bookkeeping.
//
// Records come from the reference pool and go back to it when their last reference is dropped. Every
// record carries a generation that changes whenever it is pooled, so that an asynchronous load still in
// flight can tell that its record was taken away (ReleaseAll) and leave it alone. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/ref_pool.h"
#include "platform/core/engine_object.h"

namespace kavo {

class LoadHandle final : public IRefPool {
  public:
    // Registry package key: an empty package name is stored as "Default".
    std::string PkgName;
    std::string ResName;
    // The loader's handle; 0 (no handle) until a load succeeds. 0 is never given to the release delegate.
    int Handle = 0;
    // Outstanding references.
    int RefCount = 0;
    // The loaded asset; null until a load succeeds.
    std::shared_ptr<platform::EngineObject> Object;
    // An asynchronous load of this asset is in flight.
    bool WaitAsync = false;

    void SetGroupHandle(std::string_view pkgName, std::string_view resName);
    void ResetHandle(std::shared_ptr<platform::EngineObject> obj, int handle);
    void AddRefCount();
    // Drops one reference; at zero or below, Release().
    void RemoveRefCount();
    // Gives the loader handle (when not 0) to the release delegate, then removes the record from the
    // registry and pools it. Nothing may touch the record afterwards.
    void Release();
    void SetWaitAsync(bool wait);

    // The pool's reset: names, handle, count, asset and the in-flight flag cleared; a new generation.
    void Recycle() override;
    // Changes each time the record is pooled.
    uint64_t Generation() const { return m_generation; }

  private:
    uint64_t m_generation = 0;
};

class LoadHelper {
  public:
    LoadHelper() = delete;

    // The package key used for an empty package name.
    static constexpr std::string_view s_NullPkgName = "Default";

    // The record of (package, resource), created (from the pool) when missing; never null.
    static std::shared_ptr<LoadHandle> GetLoad(std::string_view pkgName, std::string_view resName);
    // Removes the record, unmaps its object and pools it; false when there is no such record. Empty
    // package maps are kept.
    static bool PutLoad(std::string_view pkgName, std::string_view resName);
    // Maps obj to the record: true when newly mapped or already mapped to it; false with an error log when
    // obj belongs to another record (and for a null obj or record).
    static bool AddLoadHandle(const std::shared_ptr<platform::EngineObject>& obj,
                              const std::shared_ptr<LoadHandle>& handle);
    // Unmaps the record's object; false when the record has none.
    static bool RemoveLoadHandle(const LoadHandle& handle);
    // Unmaps obj; false with an error log when it is not mapped.
    static bool RemoveLoadHandle(const platform::EngineObject* obj);
    // The record of a loaded object; null with an error log when it is not mapped (a null obj included).
    static std::shared_ptr<LoadHandle> GetLoadHandle(const platform::EngineObject* obj);
    // The record owning obj, or null; no log.
    static std::shared_ptr<LoadHandle> FindLoadHandle(const platform::EngineObject* obj);
    // Pools every record of every package and clears both maps; calls no release delegate.
    static void PutAll();

    // Number of records (tests and diagnostics).
    static int RecordCount();
    // Whether (package, resource) has a record, without creating one.
    static bool HasLoad(std::string_view pkgName, std::string_view resName);

  private:
    friend class LoadHandle;
    // Removes exactly this record, if it is still the registered one for its names.
    static bool PutLoad(const LoadHandle& handle);
};

}  // namespace kavo
