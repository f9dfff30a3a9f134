// Handles to loaded assets, raw files and scenes. A handle holds one reference to what it loaded; Release()
// gives it back (ResourcePackage::UnloadUnusedAssets then unloads bundles nobody holds). Handles never
// release on destruction: callers that keep an asset for good simply never release.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/assets/asset.h"
#include "platform/assets/operation.h"
#include "platform/assets/services.h"

namespace kavo::platform::assets {

namespace detail {
class ProviderBase;
}

class HandleBase : public RefObject {
  public:
    ~HandleBase() override;
    // False once released.
    bool IsValid() const;
    virtual EOperationStatus Status() const;
    virtual const std::string& LastError() const;
    bool IsDone() const;
    float Progress() const;
    // Finishes the load now (synchronous completion of an asynchronous load).
    void WaitForAsyncComplete();
    // Gives the reference back; later calls do nothing.
    void Release();
    const std::string& Location() const;

  protected:
    explicit HandleBase(std::shared_ptr<detail::ProviderBase> provider);
    // Calls `callback` once the load is done (at once when it is); no call after Release.
    void OnDone(std::function<void()> callback);
    detail::ProviderBase* Provider() const { return m_provider.get(); }

  private:
    std::shared_ptr<detail::ProviderBase> m_provider;
    bool m_released = false;
    mutable std::string m_typeError;

    friend class AssetHandle;
};

class AssetHandle : public HandleBase {
  public:
    AssetHandle(std::shared_ptr<detail::ProviderBase> provider, AssetType type);
    // The asset when loaded and of the requested type, else null.
    std::shared_ptr<Asset> AssetObject() const;
    template <class T>
    std::shared_ptr<T> GetAssetObject() const {
        return std::dynamic_pointer_cast<T>(AssetObject());
    }
    // Failed as well when the asset exists but is not of the requested type.
    EOperationStatus Status() const override;
    const std::string& LastError() const override;
    void Completed(std::function<void(AssetHandle&)> callback);

  private:
    bool TypeMismatch() const;
    AssetType m_type;
};

class RawFileHandle : public HandleBase {
  public:
    explicit RawFileHandle(std::shared_ptr<detail::ProviderBase> provider)
        : HandleBase(std::move(provider)) {}
    // The file's bytes once loaded (empty otherwise).
    const Bytes& GetRawFileData() const;
    std::string GetRawFileText() const;
    // Where the bytes were read from.
    std::string GetRawFilePath() const;
    void Completed(std::function<void(RawFileHandle&)> callback);
};

class SceneHandle : public HandleBase {
  public:
    explicit SceneHandle(std::shared_ptr<detail::ProviderBase> provider) : HandleBase(std::move(provider)) {}
    LoadSceneMode Mode() const;
    // The scene document once loaded.
    std::shared_ptr<DocumentAsset> Document() const;
    // Lets a load started with suspendLoad go on to the scene loader; false when it was not suspended.
    bool UnSuspend();
    void Completed(std::function<void(SceneHandle&)> callback);
};

}  // namespace kavo::platform::assets
