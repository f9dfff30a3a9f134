/*
 * Supplies the asset system with remote addresses, decrypted bundles and a lookup of built-in file
 * names. Both bundle loads open the file, wrap it in a decrypting stream and let the bundle loader
 * read through that. The query service goes to a static name cache that fills on first use and is
 * emptied by a host registration. Text encryption and the exclusive-or stream stand apart from
 * this and take their keys from the build settings.
 */
#include "startup/patch/fsm_initialize_services.h"

#include <nlohmann/json.hpp>

#include "platform/assets/builtin_resources.h"
#include "platform/assets/bundle.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"

namespace kavo {

using namespace platform::assets;

std::string FsmInitialize::GetHostServerURL() {
    // The parts are joined as they are, so a slash between them has to come from one of them.
    return ServerAddress() + HostServerFolder();
}

FsmInitialize::RemoteServices::RemoteServices(std::string defaultHostServer, std::string fallbackHostServer)
    : _defaultHostServer(std::move(defaultHostServer)), _fallbackHostServer(std::move(fallbackHostServer)) {}

std::string FsmInitialize::RemoteServices::GetRemoteMainURL(const std::string& fileName) {
    // A host "root/a" and a file "b.bundle" give "root/a/b.bundle"; a host that already ends in a
    // slash would give two in a row.
    return _defaultHostServer + "/" + fileName;
}

std::string FsmInitialize::RemoteServices::GetRemoteFallbackURL(const std::string& fileName) {
    return _fallbackHostServer + "/" + fileName;
}

FsmInitialize::FileStreamDecryption::FileStreamDecryption() : m_key(BundleKey()) {}

FsmInitialize::FileStreamDecryption::FileStreamDecryption(const AesKeyIv& key) : m_key(key) {}

DecryptResult FsmInitialize::FileStreamDecryption::LoadAssetBundle(const DecryptFileInfo& info) {
    platform::Log::Info("FileStreamDecryption 1111111111111111111  " + info.FileLoadPath);
    auto fileStream =
        std::make_unique<FileStream>(info.FileLoadPath, FileMode::Open, FileAccess::Read, FileShare::Read);
    // make_unique throws instead of returning null, so reaching this line means the stream object
    // was built and the logged flag is false.
    platform::Log::Info(Format("FileStreamDecryption 2222222222222222  {0}", fileStream == nullptr));
    std::unique_ptr<Stream> decrypting = Decrypt(std::move(fileStream));
    platform::Log::Info(Format("FileStreamDecryption 3333333333333333  {0}", decrypting == nullptr));
    BundleLoadResult load = AssetBundle::LoadFromStream(*decrypting, info.ContentCRC, info.BundleName);
    platform::Log::Info(Format("FileStreamDecryption 4444444444444444444  {0}", load.bundle == nullptr));
    DecryptResult result;
    // A load that yields no bundle is not turned into an exception here: the result carries the
    // loader's error, and the stream along with it.
    result.Result = std::move(load.bundle);
    result.Error = std::move(load.error);
    // The asset system keeps the stream while the bundle is loaded and closes it (and the file) on unload.
    result.ManagedStream = std::move(decrypting);
    platform::Log::Info(
        Format("FileStreamDecryption 5555555555555555  {0}", result.ManagedStream == nullptr));
    return result;
}

DecryptAsyncResult FsmInitialize::FileStreamDecryption::LoadAssetBundleAsync(const DecryptFileInfo& info) {
    auto fileStream =
        std::make_unique<FileStream>(info.FileLoadPath, FileMode::Open, FileAccess::Read, FileShare::Read);
    DecryptAsyncResult result;
    // The stream goes into the result before the request is made, because the request is given
    // only a reference and may go on reading after this method returns.
    result.ManagedStream = Decrypt(std::move(fileStream));
    result.CreateRequest =
        AssetBundle::LoadFromStreamAsync(*result.ManagedStream, info.ContentCRC, info.BundleName);
    return result;
}

std::unique_ptr<Stream> FsmInitialize::FileStreamDecryption::Decrypt(std::unique_ptr<FileStream> fileStream) {
    return std::make_unique<DecryptingStream>(std::move(fileStream), m_key);
}

bool PackagedFilesHelper::_isInit = false;
std::set<std::string> PackagedFilesHelper::_cacheData;

void PackagedFilesHelper::Init() {
    if (_isInit) return;
    // Set before anything can fail, so a missing or malformed list also counts as read and later
    // queries do not load it again.
    _isInit = true;
    auto asset = BuiltinResources::Load<DataAsset>("BuildinFileManifest");
    if (!asset) return;
    const auto& json = asset->Json();
    // The lookup is made only on an object; for other JSON kinds the iterator is just a
    // placeholder and the next line returns.
    auto files = json.is_object() ? json.find("BuildinFiles") : json.end();
    if (!json.is_object() || files == json.end() || !files->is_array()) return;
    BuildinFileManifest manifest;
    for (const auto& name : *files) {
        // Entries that are not strings are skipped: ["a", 5, "b"] yields "a" and "b".
        if (name.is_string()) manifest.BuildinFiles.push_back(name.get<std::string>());
    }
    for (auto& name : manifest.BuildinFiles)
        _cacheData.insert(std::move(name));
}

bool PackagedFilesHelper::FileExists(const std::string&, const std::string& fileName) {
    if (!_isInit) Init();
    // The match is exact, including case and any folder part of the name.
    return _cacheData.count(fileName) > 0;
}

// Resets both statics together: the cleared flag makes the next query load the list again, and the
// cleared set keeps names of the earlier run out of it.
const platform::HostRegistration PackagedFilesHelper::s_host({"packaged files", {}, nullptr, [] {
    _isInit = false;
    _cacheData.clear();
}});

bool GameQueryServices::Query(const std::string& packageName, const std::string& fileName,
                              const std::string&) {
    return PackagedFilesHelper::FileExists(packageName, fileName);
}

namespace {
AesKeyIv TextKey() {
    return AesKeyIv{build_settings::kTextAesKey, build_settings::kTextAesIv};
}
}  // namespace

// The padding does not record the text's length: the 5 bytes of "hello" fill one 16-byte block,
// which becomes 24 Base64 characters.
std::string EncryptionUtils::Encrypt(std::string_view text) {
    return Base64Encode(AesCbcEncryptZeroPadded(AsBytes(text), TextKey()));
}

// Decrypting that same "hello" returns 16 characters, the 5 letters and 11 NULs, so a caller
// comparing texts has to allow for the tail.
std::string EncryptionUtils::Decrypt(std::string_view base64) {
    Bytes plain = AesCbcDecrypt(Base64Decode(base64), TextKey());
    return std::string(plain.begin(), plain.end());
}

BundleStream::BundleStream(const std::filesystem::path& path, FileMode mode, FileAccess access,
                           FileShare share)
    : FileStream(path, mode, access, share) {}

// Only Open gets read-only access; the other modes open for reading and writing.
BundleStream::BundleStream(const std::filesystem::path& path, FileMode mode)
    : FileStream(path, mode, mode == FileMode::Open ? FileAccess::Read : FileAccess::ReadWrite,
                 FileShare::Read) {}

int BundleStream::Read(std::span<std::uint8_t> array, int offset, int count) {
    // Signs are tested before the casts, where -1 would turn into a huge size, and subtracting
    // offset from the size avoids an overflowing sum. With 10 elements and offset 8, a count of 2
    // passes and 3 throws.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > array.size() ||
        static_cast<std::size_t>(count) > array.size() - static_cast<std::size_t>(offset)) {
        throw ArgumentError("Offset and count must lie inside the array");
    }
    // The pointer overload already applies KEY; applying it here again would bring the scrambled
    // bytes back.
    return static_cast<int>(Read(array.data() + offset, static_cast<std::size_t>(count)));
}

std::size_t BundleStream::Read(std::uint8_t* buffer, std::size_t count) {
    std::size_t n = FileStream::Read(buffer, count);
    // Only the n bytes actually read are changed, which matters on a short read. The operation
    // ignores the position in the file, so reads of differing sizes and starting points give
    // consistent bytes.
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] ^= KEY;
    return n;
}

}  // namespace kavo
