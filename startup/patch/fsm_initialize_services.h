// The services the patch flow hands to the asset system: the server root and remote addresses, the
// built-in file query, bundle decryption; and two utilities for the downloaded code (text encryption and
// the scrambled bundle stream).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_build_settings.h"
#include "platform/assets/services.h"
#include "platform/assets/streams.h"
#include "startup/patch/patch_state_node.h"
#include "startup/patch/server_settings.h"

namespace kavo::platform {
class HostRegistration;
}

namespace kavo {

// The patch flow's initialisation state (its hooks are with the other states, in patch_states.cpp), and
// the services it hands the asset system.
class FsmInitialize : public PatchStateNode {
  public:
    // ServerAddress() + the platform folder + "vesko_old".
    static std::string GetHostServerURL();

    // File name → address on the resource server.
    class RemoteServices : public platform::assets::IRemoteServices {
      public:
        RemoteServices(std::string defaultHostServer, std::string fallbackHostServer);
        std::string GetRemoteMainURL(const std::string& fileName) override;
        std::string GetRemoteFallbackURL(const std::string& fileName) override;

      private:
        std::string _defaultHostServer;
        std::string _fallbackHostServer;
    };

    // Reads bundles encrypted with AES-128-CBC and zero padding (the bundle key of the build).
    class FileStreamDecryption : public platform::assets::IDecryptionServices {
      public:
        FileStreamDecryption();
        explicit FileStreamDecryption(const platform::assets::AesKeyIv& key);
        // Logs its progress; a missing file throws IoError.
        platform::assets::DecryptResult LoadAssetBundle(
            const platform::assets::DecryptFileInfo& info) override;
        platform::assets::DecryptAsyncResult LoadAssetBundleAsync(
            const platform::assets::DecryptFileInfo& info) override;
        // A stream that reads `fileStream` through the cipher; it owns and closes the file.
        std::unique_ptr<platform::assets::Stream> Decrypt(
            std::unique_ptr<platform::assets::FileStream> fileStream);

      private:
        platform::assets::AesKeyIv m_key;
    };

    // The build pipeline named when the package is simulated in the editor play mode.
    static constexpr const char* kSimulateBuildPipeline = "BuiltinBuildPipeline";

  protected:
    void Enter() override;

  private:
    platform::Routine Routine();
};

// The application's list of built-in package files (the data asset "BuildinFileManifest").
struct BuildinFileManifest {
    std::vector<std::string> BuildinFiles;
};

class PackagedFilesHelper {
  public:
    // Reads the list once per process; a missing resource leaves it empty and is not looked for again.
    static void Init();
    // Whether fileName is built in; the package name is not looked at.
    static bool FileExists(const std::string& packageName, const std::string& fileName);

  private:
    static const platform::HostRegistration s_host;  // read again after each host start
    static bool _isInit;
    static std::set<std::string> _cacheData;
};

class GameQueryServices : public platform::assets::IBuildinQueryServices {
  public:
    // PackagedFilesHelper::FileExists(packageName, fileName); the CRC text is not looked at.
    bool Query(const std::string& packageName, const std::string& fileName,
               const std::string& fileCRC) override;
};

// Text encryption for the downloaded code: AES-128-CBC with zero padding and the text key of the build.
class EncryptionUtils {
  public:
    // Base64 of the encrypted UTF-8 bytes.
    static std::string Encrypt(std::string_view text);
    // The decrypted bytes as text; the zero bytes that filled the last block stay as NULs.
    // Throws FormatError for text that is not strict Base64 or not whole 16-byte blocks.
    static std::string Decrypt(std::string_view base64);
};

// A file stream whose reads come back combined with KEY by exclusive or.
class BundleStream : public platform::assets::FileStream {
  public:
    static constexpr std::uint8_t KEY = build_settings::kBundleStreamKey;

    BundleStream(const std::filesystem::path& path, platform::assets::FileMode mode,
                 platform::assets::FileAccess access, platform::assets::FileShare share);
    BundleStream(const std::filesystem::path& path, platform::assets::FileMode mode);

    // Reads up to `count` bytes into array[offset...], unscrambles the bytes read and returns their number.
    // Throws ArgumentError when offset or count fall outside the array.
    int Read(std::span<std::uint8_t> array, int offset, int count);
    // Every read unscrambles, so a bundle can be loaded from this stream too.
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
};

}  // namespace kavo
