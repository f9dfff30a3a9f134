// The services the patch flow gives the asset system, and the text/stream utilities of the downloaded code.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../platform/assets/assets_test_util.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/core/errors.h"
#include "startup/patch/fsm_initialize_services.h"
#include "support/kavo_test.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace fsm_initialize_services_test {

namespace fs = std::filesystem;
using namespace platform::assets;
using platform::LogLevel;

const bool kResetHook = [] {
    test::AddResetHook([] {
        SetServerAddressOverride(std::nullopt);
        SetRunningPlatform(RuntimePlatform::LinuxPlayer);
    });
    return true;
}();

using ServicesTest = test::KavoTest;

TEST_F(ServicesTest, ServerRootAndRemoteAddresses) {
    SetServerAddressOverride("http://127.0.0.1:1");
    struct Case {
        RuntimePlatform platform;
        const char* url;
    } cases[] = {
        {RuntimePlatform::Android, "http://127.0.0.1:1/Android/vesko_old"},
        {RuntimePlatform::IPhonePlayer, "http://127.0.0.1:1/IOS/vesko_old"},
        {RuntimePlatform::WebGLPlayer, "http://127.0.0.1:1/WebGL/vesko_old"},
        {RuntimePlatform::LinuxPlayer, "http://127.0.0.1:1/PC/vesko_old"},
        {RuntimePlatform::WindowsPlayer, "http://127.0.0.1:1/PC/vesko_old"},
    };
    for (const auto& c : cases) {
        SetRunningPlatform(c.platform);
        EXPECT_EQ(FsmInitialize::GetHostServerURL(), c.url);
    }
    SetRunningPlatform(RuntimePlatform::Android);
    FsmInitialize::RemoteServices remote(FsmInitialize::GetHostServerURL(), "https://backup.example:8443/x");
    EXPECT_EQ(remote.GetRemoteMainURL("a.bundle"), "http://127.0.0.1:1/Android/vesko_old/a.bundle");
    EXPECT_EQ(remote.GetRemoteFallbackURL("a.bundle"), "https://backup.example:8443/x/a.bundle");
}

TEST_F(ServicesTest, OnlyAnExplicitOverrideReplacesTheBuildSetting) {
    // A shipped game takes no server from its environment.
    ::setenv("KAVO_SERVER_ADDRESS", "http://10.0.0.2:9000", 1);
    EXPECT_EQ(ServerAddress(), build_settings::kServerAddress);
    ::unsetenv("KAVO_SERVER_ADDRESS");
    SetServerAddressOverride("https://cdn.example.com/");
    EXPECT_EQ(ServerAddress(), "https://cdn.example.com");
    for (const char* bad : {"cdn.example.com", "http://", "http://a/b", "http://a b", "javascript:x"}) {
        EXPECT_THROW(SetServerAddressOverride(bad), ArgumentError) << bad;
    }
    EXPECT_EQ(ServerAddress(), "https://cdn.example.com");
    SetServerAddressOverride(std::nullopt);
    EXPECT_EQ(ServerAddress(), build_settings::kServerAddress);
}

TEST_F(ServicesTest, BuiltInFileQueryReadsTheListOnce) {
    test::TempDir dir;
    BuiltinResources::SetRoot(dir.path());
    GameQueryServices query;
    EXPECT_FALSE(query.Query("MainPackage", "a.bundle", "123"));
    EXPECT_EQ(BuiltinResources::LoadCount(), 1);
    // Written later: the list is not looked for again in this process.
    test::WriteText(dir / "BuildinFileManifest.json", R"({"BuildinFiles": ["a.bundle", "b.rawfile"]})");
    EXPECT_FALSE(PackagedFilesHelper::FileExists("MainPackage", "a.bundle"));
    EXPECT_EQ(BuiltinResources::LoadCount(), 1);

    // A new start of the host reads it again.
    RestartHost();
    BuiltinResources::SetRoot(dir.path());
    EXPECT_TRUE(query.Query("MainPackage", "a.bundle", "123"));
    EXPECT_TRUE(query.Query("AnyPackage", "b.rawfile", "not a crc"));
    EXPECT_FALSE(query.Query("MainPackage", "c.bundle", "123"));
    EXPECT_EQ(BuiltinResources::LoadCount(), 1);
}

TEST_F(ServicesTest, EncryptionUtilsRoundTripKeepsTheZeroPadding) {
    for (std::string text : {std::string(), std::string(15, 'a'), std::string(16, 'b'), std::string(17, 'c'),
                             std::string(32, 'd'), std::string("密码文本")}) {
        std::string encrypted = EncryptionUtils::Encrypt(text);
        Bytes cipher = Base64Decode(encrypted);
        std::size_t padded = (text.size() + 15) / 16 * 16;
        EXPECT_EQ(cipher.size(), padded);
        EXPECT_NE(std::string(cipher.begin(), cipher.end()), text.empty() ? "x" : text);
        EXPECT_EQ(EncryptionUtils::Decrypt(encrypted), text + std::string(padded - text.size(), '\0'));
    }
    // The second key pair of the build, not the bundle key.
    AesKeyIv textKey{build_settings::kTextAesKey, build_settings::kTextAesIv};
    EXPECT_EQ(EncryptionUtils::Encrypt("abc"),
              Base64Encode(AesCbcEncryptZeroPadded(AsBytes("abc"), textKey)));
    EXPECT_NE(EncryptionUtils::Encrypt("abc"),
              Base64Encode(AesCbcEncryptZeroPadded(AsBytes("abc"), BundleKey())));
    EXPECT_THROW(EncryptionUtils::Decrypt("not base64!"), FormatError);
    EXPECT_THROW(EncryptionUtils::Decrypt(Base64Encode(Bytes(17, 1))), FormatError);
}

TEST_F(ServicesTest, BundleStreamUnscramblesOnlyWhatItReads) {
    test::TempDir dir;
    Bytes plain(20);
    for (int i = 0; i < 20; ++i)
        plain[i] = static_cast<std::uint8_t>(i * 11);
    Bytes scrambled = plain;
    for (auto& b : scrambled)
        b ^= BundleStream::KEY;
    WriteFileAtomic(dir / "x.bundle", scrambled);

    BundleStream stream(dir / "x.bundle", FileMode::Open, FileAccess::Read, FileShare::Read);
    std::vector<std::uint8_t> array(32, 0xEE);
    EXPECT_EQ(stream.Read(array, 8, 16), 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(array[i], 0xEE) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(array[8 + i], plain[i]) << i;
    EXPECT_EQ(array[24], 0xEE);
    // Short read at the end: only the bytes read are unscrambled.
    EXPECT_EQ(stream.Read(array, 0, 10), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array[i], plain[16 + i]);
    EXPECT_EQ(array[4], 0xEE);
    EXPECT_EQ(stream.Read(array, 0, 10), 0);
    EXPECT_THROW(stream.Read(array, 30, 3), ArgumentError);
    EXPECT_THROW(stream.Read(array, -1, 1), ArgumentError);
    EXPECT_THROW(BundleStream(dir / "missing", FileMode::Open), IoError);
}

class DecryptionTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        test::WriteSampleSource(dir / "src/MainPackage");
        PackOptions options;
        options.sourceFolder = dir / "src/MainPackage";
        options.outputFolder = dir / "server";
        options.packageName = "MainPackage";
        options.packageVersion = "v1";
        options.buildinFolder = dir / "buildin";  // the build's own bundle key
        BuildPackage(options);
        AssetSystem::SetBuildinRoot(dir / "buildin");
        AssetSystem::Initialize();
    }

    std::shared_ptr<ResourcePackage> Offline(std::shared_ptr<IDecryptionServices> service) {
        auto package = AssetSystem::CreatePackage("MainPackage");
        OfflinePlayModeParameters p;
        p.DecryptionServices = std::move(service);
        package->InitializeAsync(p);
        Frames(1);
        EXPECT_TRUE(package->IsInitialized());
        return package;
    }

    std::string BundlePath(ResourcePackage& package) {
        return (dir / "buildin/MainPackage" /
                package.ActiveManifest()->FindLocation("Assets/Res/hello.txt")->name)
            .string();
    }

    test::TempDir dir;
};

TEST_F(DecryptionTest, LoadsEncryptedBundlesWithItsLogs) {
    AssetSystem::SetSceneLoader(std::make_shared<RecordingSceneLoader>());  // records instead of building
    auto package = Offline(std::make_shared<FsmInitialize::FileStreamDecryption>());
    auto handle = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
    ASSERT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->LastError();
    EXPECT_EQ(handle->GetAssetObject<TextAsset>()->Text(), "hello, 世界");
    std::vector<std::string> expected = {
        "FileStreamDecryption 1111111111111111111  " + BundlePath(*package),
        "FileStreamDecryption 2222222222222222  False",
        "FileStreamDecryption 3333333333333333  False",
        "FileStreamDecryption 4444444444444444444  False",
        "FileStreamDecryption 5555555555555555  False",
    };
    EXPECT_EQ(log().Texts(LogLevel::Info), expected);

    // The asynchronous road logs nothing.
    log().Clear();
    auto scene = package->LoadSceneAsync("Assets/Scenes/Root.engine");
    Frames(4);
    EXPECT_EQ(scene->Status(), EOperationStatus::Succeed) << scene->LastError();
    EXPECT_TRUE(log().Texts(LogLevel::Info).empty());
}

TEST_F(DecryptionTest, WrongKeyAndMissingFileFailTheLoad) {
    AesKeyIv wrong = BundleKey();
    wrong.key[0] ^= 1;
    auto package = Offline(std::make_shared<FsmInitialize::FileStreamDecryption>(wrong));
    auto handle = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
    EXPECT_EQ(handle->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(handle->AssetObject());
    EXPECT_TRUE(log().Contains(LogLevel::Info, "FileStreamDecryption 4444444444444444444  True"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "FileStreamDecryption 5555555555555555  False"));
    EXPECT_NE(handle->LastError().find("wrong key"), std::string::npos) << handle->LastError();

    // A missing file: the open error ends the service call and becomes the load's error.
    FsmInitialize::FileStreamDecryption service;
    DecryptFileInfo info{"assets_res", (dir / "nothing.bundle").string(), 0};
    log().Clear();
    EXPECT_THROW(service.LoadAssetBundle(info), IoError);
    EXPECT_EQ(log().Texts(LogLevel::Info).size(), 1u);
    EXPECT_THROW(service.LoadAssetBundleAsync(info), IoError);
}

}  // namespace fsm_initialize_services_test
}  // namespace
}  // namespace kavo
