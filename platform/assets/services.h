// The services a package is initialised with, and the seams that later layers fill in: the remote fetch
// step (network layer) and the scene loader (scene graph).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/assets/bundle.h"
#include "platform/assets/operation.h"
#include "platform/assets/streams.h"
#include "platform/scene/load_scene_mode.h"

namespace kavo::platform::net {
class HttpClient;
}

namespace kavo::platform::assets {

// What the asset system tells the decryption service about a bundle file.
struct DecryptFileInfo {
    std::string BundleName;
    std::string FileLoadPath;
    std::uint32_t ContentCRC = 0;  // CRC-32 of the plain container; 0 = no check
};

struct DecryptResult {
    std::shared_ptr<AssetBundle> Result;  // null when the bundle could not be loaded
    // Kept by the asset system while the bundle is loaded, closed when the bundle unloads.
    std::unique_ptr<Stream> ManagedStream;
    std::string Error;  // why Result is null, when the service knows
};

struct DecryptAsyncResult {
    // Reads from ManagedStream; the asset system keeps the stream at least as long as the request.
    std::shared_ptr<AssetBundleCreateRequest> CreateRequest;
    std::unique_ptr<Stream> ManagedStream;
};

// Loads encrypted bundles. An exception thrown by either call fails the load with its text.
class IDecryptionServices {
  public:
    virtual ~IDecryptionServices() = default;
    virtual DecryptResult LoadAssetBundle(const DecryptFileInfo& info) = 0;
    virtual DecryptAsyncResult LoadAssetBundleAsync(const DecryptFileInfo& info) = 0;
};

// Answers whether a package file ships with the application.
class IBuildinQueryServices {
  public:
    virtual ~IBuildinQueryServices() = default;
    virtual bool Query(const std::string& packageName, const std::string& fileName,
                       const std::string& fileCRC) = 0;
};

// Turns a package file name into its address on the resource server.
class IRemoteServices {
  public:
    virtual ~IRemoteServices() = default;
    virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

// The remote fetch step, supplied by the network layer (AssetSystem::SetRemoteFetcher).
struct FetchRequest {
    std::string mainUrl;
    std::string fallbackUrl;  // tried when the main address fails
    int timeoutSeconds = 60;
    std::uint64_t maxBytes = 0;  // 0 = no limit
};

class FetchOperation : public AsyncOperationBase {
  public:
    // The body once succeeded.
    const Bytes& Data() const { return m_data; }

  protected:
    void SetData(Bytes data) { m_data = std::move(data); }

  private:
    Bytes m_data;
};

class IRemoteFetcher {
  public:
    virtual ~IRemoteFetcher() = default;
    // Starts the fetch; the operation advances with the asset system's operations.
    virtual std::shared_ptr<FetchOperation> Fetch(const FetchRequest& request) = 0;
    // Moves the network on; called by AssetSystem::Update once a frame, before the operations advance.
    virtual void Poll() {}
    // The client that resource downloaders fetch package files through; null when this fetcher has none.
    virtual std::shared_ptr<net::HttpClient> DownloadClient() { return nullptr; }
};

struct SceneLoadRequest {
    std::string packageName;
    std::string location;
    LoadSceneMode mode = LoadSceneMode::Single;
    int priority = 0;
    std::shared_ptr<DocumentAsset> document;  // the scene document, already loaded
};

// Builds the scene from its document; supplied by the scene graph (AssetSystem::SetSceneLoader).
class ISceneLoader {
  public:
    virtual ~ISceneLoader() = default;
    // Returns the operation that completes once the scene has loaded.
    virtual std::shared_ptr<AsyncOperationBase> LoadScene(const SceneLoadRequest& request) = 0;
};

// The scene loader until a scene graph is installed: records every request and completes at once.
class RecordingSceneLoader : public ISceneLoader {
  public:
    std::shared_ptr<AsyncOperationBase> LoadScene(const SceneLoadRequest& request) override;
    const std::vector<SceneLoadRequest>& Requests() const { return m_requests; }

  private:
    std::vector<SceneLoadRequest> m_requests;
};

}  // namespace kavo::platform::assets
