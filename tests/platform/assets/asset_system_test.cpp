// Packages built by the package builder, loaded in each play mode; bad input refused.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "assets_test_util.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/assets/names.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"
#include "support/kavo_test.h"
#include "tools/packaging/package_builder.h"

namespace kavo::platform::assets {
namespace {

namespace fs = std::filesystem;

// Derives a fixed key and IV from a seed. Key(5) starts with key bytes 5, 8 (5 ^ 13) and IV bytes
// 5, 6; Key(6) starts with 6, 11 and 6, 7, so the two differ from the first byte on. The largest
// product, 15 * 13 = 195, fits a byte, and the IV sum would wrap at 256.
AesKeyIv Key(std::uint8_t seed) {
    AesKeyIv key;
    for (int i = 0; i < 16; ++i) {
        key.key[i] = static_cast<std::uint8_t>(seed ^ (i * 13));
        key.iv[i] = static_cast<std::uint8_t>(seed + i);
    }
    return key;
}

// Decrypts with a given key, as the start-up code's service does with the build's key.
class TestDecryption : public IDecryptionServices {
  public:
    explicit TestDecryption(AesKeyIv key) : m_key(key) {}
    // Opens the file through a decrypting stream and passes the loader's bundle and error on
    // unchanged. ContentCRC is checked against what that stream yields, that is the decrypted
    // content. The counter lets tests tell a bundle that was opened again from one that was
    // reused.
    DecryptResult LoadAssetBundle(const DecryptFileInfo& info) override {
        ++syncLoads;
        DecryptResult r;
        // The stream goes into the result before the load uses it, so it is handed over together
        // with the bundle that was read from it.
        r.ManagedStream =
            std::make_unique<DecryptingStream>(std::make_unique<FileStream>(info.FileLoadPath), m_key);
        auto load = AssetBundle::LoadFromStream(*r.ManagedStream, info.ContentCRC, info.BundleName);
        r.Result = load.bundle;
        r.Error = load.error;
        return r;
    }
    // Starts the request and returns without a bundle. The request works on a reference to the
    // stream, so whoever receives the result must keep ManagedStream alive until the request is
    // done.
    DecryptAsyncResult LoadAssetBundleAsync(const DecryptFileInfo& info) override {
        ++asyncLoads;
        DecryptAsyncResult r;
        r.ManagedStream =
            std::make_unique<DecryptingStream>(std::make_unique<FileStream>(info.FileLoadPath), m_key);
        r.CreateRequest =
            AssetBundle::LoadFromStreamAsync(*r.ManagedStream, info.ContentCRC, info.BundleName);
        return r;
    }
    int syncLoads = 0;
    int asyncLoads = 0;

  private:
    AesKeyIv m_key;
};

class AssetSystemTest : public test::KavoTest {
  protected:
    // Points the roots into the test's temporary folder before the system starts. They stay set
    // across AssetSystem::Destroy, which is why tests that restart the system only call Initialize
    // again.
    void SetUp() override {
        KavoTest::SetUp();
        test::WriteSampleSource(dir / "src/MainPackage");
        AssetSystem::SetBuildinRoot(dir / "app/buildin");
        AssetSystem::SetPersistentRoot(dir / "persistent");
        AssetSystem::SetEditorSourceRoot(dir / "src");
        // The built-in resources share the root of the built-in packages, so the list the packer
        // writes there can be loaded by name.
        BuiltinResources::SetRoot(dir / "app/buildin");
        AssetSystem::Initialize();
        AssetSystem::SetOperationSystemMaxTimeSlice(30);
    }

    // Builds the sample source into the server folder and, if asked, also into the built-in
    // folder. Passing buildin = false leaves the installed copy as it was, which lets a test put
    // the server one version ahead.
    PackResult Pack(const std::string& version = "v1", bool buildin = true) {
        PackOptions options;
        options.sourceFolder = dir / "src/MainPackage";
        options.outputFolder = dir / "server/PC/vesko_old";
        options.packageName = "MainPackage";
        options.packageVersion = version;
        options.bundleKey = key;
        if (buildin) options.buildinFolder = dir / "app/buildin";
        return BuildPackage(options);
    }

    // Creates the package and initialises it in offline mode, which takes one frame. A null
    // argument selects the fixture's own service, so the case without any service has to set up
    // its parameters itself. The status uses EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    std::shared_ptr<ResourcePackage> Offline(std::shared_ptr<IDecryptionServices> decryption = nullptr) {
        auto package = AssetSystem::CreatePackage("MainPackage");
        OfflinePlayModeParameters p;
        p.DecryptionServices = decryption ? decryption : this->decryption;
        auto op = package->InitializeAsync(p);
        Frames(1);
        EXPECT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
        return package;
    }

    const ManifestFile& FileOf(const PackResult& r, const std::string& location) {
        // FindLocation's result is dereferenced unchecked, so the location must be in the
        // manifest.
        return *r.manifest.FindLocation(location);
    }

    test::TempDir dir;
    // Must stay declared before decryption, whose initialiser copies it; members are initialised
    // in the order of declaration.
    AesKeyIv key = Key(5);
    std::shared_ptr<TestDecryption> decryption = std::make_shared<TestDecryption>(key);
};

TEST_F(AssetSystemTest, PackagesByNameAndDefault) {
    auto main = AssetSystem::CreatePackage("MainPackage");
    EXPECT_EQ(AssetSystem::GetPackage("MainPackage"), main);
    EXPECT_EQ(AssetSystem::TryGetPackage("RawPackage"), nullptr);
    // GetPackage throws for an unknown name, where TryGetPackage returns null.
    EXPECT_THROW(AssetSystem::GetPackage("RawPackage"), InvalidOperationError);
    EXPECT_THROW(AssetSystem::CreatePackage("MainPackage"), InvalidOperationError);
    // The name becomes part of folder and file names, so one that climbs out of the root is
    // refused as a bad argument.
    EXPECT_THROW(AssetSystem::CreatePackage("../up"), ArgumentError);
    EXPECT_THROW(AssetSystem::GetDefaultPackage(), InvalidOperationError);
    AssetSystem::SetDefaultPackage(main);
    EXPECT_EQ(AssetSystem::GetDefaultPackage(), main);
    EXPECT_EQ(PlayModeName(EPlayMode::EditorSimulate), "EditorSimulate");
    EXPECT_EQ(PlayModeName(EPlayMode::Offline), "Offline");
    EXPECT_EQ(PlayModeName(EPlayMode::Host), "Host");
    EXPECT_EQ(PlayModeName(EPlayMode::Web), "Web");
    // A value outside the enum still gets a name instead of failing.
    EXPECT_EQ(PlayModeName(static_cast<EPlayMode>(7)), "Unknown");
    EXPECT_EQ(AssetSystem::OperationSystemMaxTimeSlice(), 30);
}

// Checks the output on disk: version, manifest and hash files, the encrypted bundle, the plain raw
// file, the built-in copy and the absence of leftovers.
TEST_F(AssetSystemTest, PackerWritesAnEncryptedPackage) {
    PackResult r = Pack();
    fs::path out = dir / "server/PC/vesko_old";
    EXPECT_EQ(ReadFileText(out / "MainPackage.version"), "v1");
    PackageManifest m = ParseManifest(ReadFileText(out / "MainPackage_v1.manifest"));
    // The hash file holds the hex SHA-256 of the manifest's exact bytes, so any rewrite of the
    // manifest needs a new hash file too.
    EXPECT_EQ(ReadFileText(out / "MainPackage_v1.hash"),
              Sha256Hex(ReadFileBytes(out / "MainPackage_v1.manifest")));
    // Assets/Res and Assets/Scenes are bundles; the module is a raw file.
    ASSERT_EQ(m.files.size(), 3u);
    const ManifestFile& res = FileOf(r, "Assets/Res/hello.txt");
    EXPECT_EQ(res.bundleName, "assets_res");
    EXPECT_TRUE(res.encrypted);
    EXPECT_EQ(res.assets.size(), 3u);
    Bytes stored = ReadFileBytes(out / res.name);
    // Size, CRC and SHA-256 in the manifest describe the stored, encrypted bytes, so a file can be
    // checked without the key.
    EXPECT_EQ(stored.size(), res.size);
    // The ciphertext is padded to whole AES blocks of 16 bytes.
    EXPECT_EQ(stored.size() % 16, 0u);
    EXPECT_EQ(Crc32(stored), res.crc);
    EXPECT_EQ(Sha256Hex(stored), res.sha256);
    EXPECT_EQ(std::string(AsText(stored)).find("hello"), std::string::npos);  // not stored in the clear
    const ManifestFile& raw = FileOf(r, "Assets/DllBytes/HotUpdate.dll");
    EXPECT_EQ(raw.kind, PackageFileKind::Raw);
    EXPECT_FALSE(raw.encrypted);
    // The built-in copy and the list of built-in files.
    EXPECT_TRUE(fs::exists(dir / "app/buildin/MainPackage" / res.name));
    auto list = BuiltinResources::Load<DataAsset>("BuildinFileManifest");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Json()["BuildinFiles"].size(), 3u);
    // No temporary folders left.
    for (auto& e : fs::directory_iterator(dir / "server/PC"))
        EXPECT_EQ(e.path().filename(), "vesko_old");
}

// Goes through the asset kinds in offline mode and counts how often a bundle is really opened.
TEST_F(AssetSystemTest, OfflineLoadsFromEncryptedBundles) {
    AssetSystem::SetSceneLoader(std::make_shared<RecordingSceneLoader>());  // records instead of building
    Pack();
    auto package = Offline();
    EXPECT_EQ(package->PlayMode(), EPlayMode::Offline);
    EXPECT_EQ(package->GetPackageVersion(), "v1");

    auto text = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
    ASSERT_EQ(text->Status(), EOperationStatus::Succeed) << text->LastError();
    EXPECT_EQ(text->GetAssetObject<TextAsset>()->Text(), "hello, 世界");
    // The first load opens the bundle through the decryption service; the next loads from the same
    // bundle must leave the count at 1.
    EXPECT_EQ(decryption->syncLoads, 1);

    auto doc = package->LoadAssetSync<DocumentAsset>("Assets/Res/StaticRes.template");
    ASSERT_TRUE(doc->GetAssetObject<DocumentAsset>());
    EXPECT_EQ(doc->GetAssetObject<DocumentAsset>()->Json()["objects"][0]["name"], "StaticRes");
    EXPECT_EQ(decryption->syncLoads, 1);  // same bundle, loaded once

    auto data = package->LoadAssetSync<DataAsset>("Assets/Res/config.json");
    EXPECT_EQ(data->GetAssetObject<DataAsset>()->Json()["speed"], 3);
    // Data is text too; a template is not data.
    EXPECT_TRUE(package->LoadAssetSync<TextAsset>("Assets/Res/config.json")->AssetObject());
    // The document is found and its bundle is already loaded, so the failure comes from the
    // requested type alone.
    auto wrongType = package->LoadAssetSync<DataAsset>("Assets/Res/StaticRes.template");
    EXPECT_EQ(wrongType->Status(), EOperationStatus::Failed);
    EXPECT_FALSE(wrongType->AssetObject());
    EXPECT_NE(wrongType->LastError().find("not a DataAsset"), std::string::npos) << wrongType->LastError();

    auto raw = package->LoadRawFileAsync("Assets/DllBytes/HotUpdate.dll");
    // An asynchronous raw load never completes inside the call; it needs a frame.
    EXPECT_FALSE(raw->IsDone());
    Frames(1);
    ASSERT_EQ(raw->Status(), EOperationStatus::Succeed) << raw->LastError();
    // The explicit length keeps the embedded zero byte, which would otherwise end the string: 1 +
    // 3 + 3 + 6 = 13 bytes. The literal is split because the E after \x7f would be read as another
    // hex digit.
    EXPECT_EQ(raw->GetRawFileText(), std::string("\x7f"
                                                 "ELF\0\1\2module",
                                                 13));

    auto scene = package->LoadSceneAsync("Assets/Scenes/Root.engine");
    int completed = 0;
    // Registered before any frame has run, so the callback must fire exactly once when the scene
    // finishes.
    scene->Completed([&](SceneHandle& h) {
        ++completed;
        EXPECT_EQ(h.Status(), EOperationStatus::Succeed);
    });
    Frames(3);
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(scene->Status(), EOperationStatus::Succeed) << scene->LastError();
    auto loader = std::dynamic_pointer_cast<RecordingSceneLoader>(AssetSystem::SceneLoader());
    ASSERT_EQ(loader->Requests().size(), 1u);
    EXPECT_EQ(loader->Requests()[0].location, "Assets/Scenes/Root.engine");
    EXPECT_EQ(loader->Requests()[0].mode, LoadSceneMode::Single);
    EXPECT_TRUE(loader->Requests()[0].document->IsScene());
    // The scene lives in a bundle of its own, so this is the first asynchronous open; the earlier
    // ones were synchronous.
    EXPECT_EQ(decryption->asyncLoads, 1);

    auto version = package->RequestPackageVersionAsync();
    // Offline mode answers from the local manifest, so the version and manifest operations are
    // finished without a frame.
    EXPECT_EQ(version->PackageVersion(), "v1");
    auto manifest = package->UpdatePackageManifestAsync("v1");
    EXPECT_EQ(manifest->Status(), EOperationStatus::Succeed) << manifest->Error();
    // Only the version already present can be selected offline; there is nowhere to fetch another
    // one from.
    EXPECT_EQ(package->UpdatePackageManifestAsync("v9")->Status(), EOperationStatus::Failed);
    EXPECT_TRUE(package->GetFilesToDownload().empty());
    EXPECT_EQ(package->ClearUnusedCacheFilesAsync()->Status(), EOperationStatus::Succeed);
}

// A location is a key looked up in the manifest, not a path added to a folder.
TEST_F(AssetSystemTest, MissingLocationsAndPathsAreNotJoined) {
    Pack();
    auto package = Offline();
    // Some of these would reach a real file if they were joined to a directory:
    // "Assets/Res/../Res/hello.txt" resolves to a packed source. It still has to fail, because the
    // manifest holds only the plain spelling.
    for (const char* location : {"Assets/Res/none.txt", "../MainPackage.version", "MainPackage.version",
                                 "Assets/Res/../Res/hello.txt", "/etc/passwd"}) {
        auto handle = package->LoadAssetSync<Asset>(location);
        EXPECT_EQ(handle->Status(), EOperationStatus::Failed) << location;
        EXPECT_NE(handle->LastError().find("is not in package 'MainPackage'"), std::string::npos)
            << handle->LastError();
        EXPECT_FALSE(package->CheckLocationValid(location));
    }
    // The kind has to match as well: a bundled asset cannot be read as a raw file, nor a raw file
    // loaded as an asset.
    EXPECT_EQ(package->LoadRawFileSync("Assets/Res/hello.txt")->Status(), EOperationStatus::Failed);
    EXPECT_EQ(package->LoadAssetSync<Asset>("Assets/DllBytes/HotUpdate.dll")->Status(),
              EOperationStatus::Failed);
    // The template exists in the package, so this gets past the location check and is refused for
    // its content.
    auto scene = package->LoadSceneAsync("Assets/Res/StaticRes.template");
    Frames(3);
    EXPECT_NE(scene->LastError().find("is not a scene"), std::string::npos) << scene->LastError();
}

// Progress happens only in the update step, and callbacks run in the order in which they were
// added.
TEST_F(AssetSystemTest, AsyncLoadsAdvanceOnlyInTheFrameUpdate) {
    Pack();
    auto package = Offline();
    auto handle = package->LoadAssetAsync<TextAsset>("Assets/Res/hello.txt");
    std::vector<std::string> order;
    handle->Completed([&](AssetHandle&) { order.push_back("first"); });
    handle->Completed([&](AssetHandle&) { order.push_back("second"); });
    EXPECT_FALSE(handle->IsDone());
    // One step by hand is not enough to finish the load, so no callback may have run yet.
    AssetSystem::Update();  // bundle request started
    EXPECT_TRUE(order.empty());
    Frames(3);
    ASSERT_TRUE(handle->IsDone());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // A callback added once done runs at once.
    handle->Completed([&](AssetHandle&) { order.push_back("late"); });
    // No frame has passed since the callback was added, so it must have run inside Completed.
    EXPECT_EQ(order.back(), "late");
    // A synchronous load of an asset whose asynchronous load is under way finishes it at once.
    auto raw = package->LoadRawFileAsync("Assets/DllBytes/HotUpdate.dll");
    auto rawSync = package->LoadRawFileSync("Assets/DllBytes/HotUpdate.dll");
    // Still without a frame: the synchronous call completed the shared load, and both handles
    // return the same bytes.
    EXPECT_TRUE(raw->IsDone());
    EXPECT_EQ(rawSync->GetRawFileData(), raw->GetRawFileData());
}

// Two handles hold the same asset. It may go only after both are released and UnloadUnusedAssets
// has run.
TEST_F(AssetSystemTest, ReleasedBundlesUnload) {
    Pack();
    auto package = Offline();
    auto a = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
    auto b = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
    // Keeps the asset object reachable after its handles are released, so that IsAlive can be
    // asked once the bundle has gone.
    auto asset = a->AssetObject();
    EXPECT_EQ(package->LoadedBundleCount(), 1u);
    a->Release();
    a->Release();  // a second release of the same handle changes nothing
    package->UnloadUnusedAssets();
    // If the repeated release had been counted, it would have used up b's reference and the asset
    // would be dead here.
    EXPECT_TRUE(asset->IsAlive());
    b->Release();
    // A released handle gives up its asset at once, before anything is unloaded.
    EXPECT_FALSE(b->AssetObject());
    package->UnloadUnusedAssets();
    EXPECT_FALSE(asset->IsAlive());
    EXPECT_EQ(package->LoadedBundleCount(), 0u);
    // Loading again reads the bundle again.
    EXPECT_TRUE(package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt")->AssetObject());
    // One open for the first load and one after the unload.
    EXPECT_EQ(decryption->syncLoads, 2);
}

// Editor simulation reads the loose source folder, so no package is built and no decryption
// service is set.
TEST_F(AssetSystemTest, EditorSimulationReadsTheLooseSourceFolder) {
    AssetSystem::SetSceneLoader(std::make_shared<RecordingSceneLoader>());  // records instead of building
    auto package = AssetSystem::CreatePackage("MainPackage");
    EditorSimulateModeParameters p;
    p.SimulateSourceFolder = EditorSimulateModeHelper::SimulateBuild("BuiltinBuildPipeline", "MainPackage");
    auto op = package->InitializeAsync(p);
    EXPECT_FALSE(op->IsDone());
    Frames(1);
    ASSERT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
    // A finished operation is handed back instead of starting over, so callers may initialise
    // repeatedly.
    EXPECT_EQ(package->InitializeAsync(p), op);  // a succeeded initialisation is returned again
    EXPECT_EQ(package->RequestPackageVersionAsync()->PackageVersion(), "Simulate");
    // Each loose source file is an entry of its own here: five, where the packed form groups them
    // into three.
    ASSERT_EQ(package->ActiveManifest()->files.size(), 5u);
    EXPECT_TRUE(package->CheckLocationValid("Assets/Scenes/Root.engine"));
    EXPECT_EQ(package->UpdatePackageManifestAsync("Simulate")->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt")->GetAssetObject<TextAsset>()->Text(),
              "hello, 世界");
    EXPECT_TRUE(package->LoadAssetSync<DocumentAsset>("Assets/Res/StaticRes.template")->AssetObject());
    EXPECT_EQ(package->LoadRawFileSync("Assets/DllBytes/HotUpdate.dll")->GetRawFileData().size(), 13u);
    auto scene = package->LoadSceneAsync("Assets/Scenes/Root.engine");
    Frames(2);
    EXPECT_EQ(scene->Status(), EOperationStatus::Succeed) << scene->LastError();
    EXPECT_EQ(package->LoadAssetSync<Asset>("Assets/Res/none")->Status(), EOperationStatus::Failed);
    // The assets came straight from loose files, so no bundle was ever opened.
    EXPECT_EQ(package->LoadedBundleCount(), 0u);
    EXPECT_THROW(EditorSimulateModeHelper::SimulateBuild("x", "../MainPackage"), ArgumentError);
}

// A failed operation is not kept: the next call starts a new one, which succeeds once the package
// exists.
TEST_F(AssetSystemTest, FailedInitialisationCanBeRetried) {
    auto package = AssetSystem::CreatePackage("MainPackage");
    OfflinePlayModeParameters p;
    p.DecryptionServices = decryption;
    auto first = package->InitializeAsync(p);
    Frames(1);
    // Nothing has been packed yet, so the first file looked for, the version file, is missing and
    // is named in the error.
    EXPECT_EQ(first->Status(), EOperationStatus::Failed);
    EXPECT_NE(first->Error().find("MainPackage.version"), std::string::npos) << first->Error();
    EXPECT_EQ(package->RequestPackageVersionAsync()->Status(), EOperationStatus::Failed);
    Pack();
    auto second = package->InitializeAsync(p);
    EXPECT_NE(second, first);
    Frames(1);
    EXPECT_EQ(second->Status(), EOperationStatus::Succeed) << second->Error();
}

// Bad content: refused with a clear error, nothing loaded.
TEST_F(AssetSystemTest, DamagedBundlesAreRefused) {
    PackResult r = Pack();
    const ManifestFile res = FileOf(r, "Assets/Res/hello.txt");
    fs::path buildin = dir / "app/buildin/MainPackage";
    fs::path bundle = buildin / res.name;
    Bytes original = ReadFileBytes(bundle);

    // Changes the entry of the tested bundle and writes the manifest back with a matching hash.
    // Without the new hash the manifest itself could be refused, and the bundle checks under test
    // would not be reached.
    auto rewriteManifest = [&](auto change) {
        PackageManifest m = ParseManifest(ReadFileText(buildin / "MainPackage_v1.manifest"));
        for (auto& f : m.files) {
            if (f.name == res.name) change(f);
        }
        std::string text = SerializeManifest(m);
        WriteFileAtomic(buildin / "MainPackage_v1.manifest", AsBytes(text));
        WriteFileAtomic(buildin / "MainPackage_v1.hash", AsBytes(Sha256Hex(AsBytes(text))));
    };
    std::string manifestText = ReadFileText(buildin / "MainPackage_v1.manifest");
    std::string hashText = ReadFileText(buildin / "MainPackage_v1.hash");

    struct Case {
        const char* what;
        std::function<void()> damage;
        std::shared_ptr<IDecryptionServices> service;
        const char* error;
    };
    // Drops exactly one 16-byte block, so the length remains a valid ciphertext length and the
    // error cannot come from the block size.
    Bytes truncated(original.begin(), original.end() - 16);
    Bytes flipped = original;
    // Keeps the length, so the size check passes and the CRC has to find the change.
    flipped[flipped.size() / 2] ^= 1;
    // The cases aim at successive checks: the stored bytes first (size, CRC), then the decrypted
    // ones (length, content CRC, key). The size message gives way to "truncated" once the manifest
    // has been adjusted to the shorter file. With the wrong key the stored file is intact, so only
    // decryption can notice.
    Case cases[] = {
        {"flipped byte", [&] { WriteFileAtomic(bundle, flipped); }, decryption, "CRC mismatch"},
        {"truncated file", [&] { WriteFileAtomic(bundle, truncated); }, decryption, "the manifest says"},
        {"truncated, manifest agrees",
         [&] {
             WriteFileAtomic(bundle, truncated);
             rewriteManifest([&](ManifestFile& f) { f.size = truncated.size(); });
         },
         decryption, "truncated"},
        {"decrypted length", [&] { rewriteManifest([](ManifestFile& f) { f.contentSize += 1; }); },
         decryption, "decrypted length"},
        {"content CRC", [&] { rewriteManifest([](ManifestFile& f) { f.contentCrc ^= 1; }); }, decryption,
         "CRC"},
        {"wrong key", [] {}, std::make_shared<TestDecryption>(Key(6)), "wrong key"},
        {"no decryption service", [] {}, nullptr, "no decryption service"},
        {"missing file", [&] { fs::remove(bundle); }, decryption, "is not built in"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // CreatePackage throws for a name that exists, so the system is restarted for each case.
        // This also drops bundles and handles from the case before.
        AssetSystem::Destroy();
        AssetSystem::Initialize();
        // Puts back all three files that a case may have rewritten or removed, so each case
        // contains only its own damage.
        WriteFileAtomic(bundle, original);
        WriteFileAtomic(buildin / "MainPackage_v1.manifest", AsBytes(manifestText));
        WriteFileAtomic(buildin / "MainPackage_v1.hash", AsBytes(hashText));
        c.damage();
        auto package = AssetSystem::CreatePackage("MainPackage");
        OfflinePlayModeParameters p;
        p.DecryptionServices = c.service;
        package->InitializeAsync(p);
        Frames(1);
        // Initialisation succeeds in every case, even without a decryption service: a bundle is
        // checked when it is loaded, not at the start.
        ASSERT_TRUE(package->IsInitialized());
        auto sync = package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt");
        EXPECT_EQ(sync->Status(), EOperationStatus::Failed);
        EXPECT_FALSE(sync->AssetObject());
        EXPECT_NE(sync->LastError().find(c.error), std::string::npos) << sync->LastError();
        // Another asset of the same bundle, so the asynchronous route must report the same cause
        // as the synchronous one.
        auto async = package->LoadAssetAsync<TextAsset>("Assets/Res/config.json");
        Frames(3);
        EXPECT_EQ(async->Status(), EOperationStatus::Failed);
        EXPECT_NE(async->LastError().find(c.error), std::string::npos) << async->LastError();
        sync->Release();
        async->Release();
        // A bundle that failed to load must not remain counted once its handles are released.
        EXPECT_EQ(package->LoadedBundleCount(), 0u);
    }
}

// Each variant starts from a valid manifest and changes one field, so the refusal can only come
// from that field.
TEST_F(AssetSystemTest, ManifestsWithUnsafeNamesAreRefused) {
    PackResult r = Pack();
    std::string good = SerializeManifest(r.manifest);
    for (const char* bad :
         {"a/b.bundle", "../x.bundle", "..", "/etc/passwd", "a b", "a\\b", "", ".x", "x\n"}) {
        PackageManifest m = r.manifest;
        m.files[0].name = bad;
        nlohmann::json json = ParseJson(good);
        json["files"][0]["name"] = bad;
        // Caught by hand instead of with EXPECT_THROW, because the message must show that the name
        // was the reason.
        try {
            ParseManifest(DumpJson(json));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("unsafe file name"), std::string::npos) << e.what();
        }
    }
    nlohmann::json json = ParseJson(good);
    // The version is part of the manifest's file name, so it is held to the same rule as file
    // names.
    json["packageVersion"] = "../v1";
    EXPECT_THROW(ParseManifest(DumpJson(json)), FormatError);
    json = ParseJson(good);
    // Two entries with one name would share one file on disk.
    json["files"][1]["name"] = json["files"][0]["name"];
    EXPECT_THROW(ParseManifest(DumpJson(json)), FormatError);
    json = ParseJson(good);
    // A negative size must be refused and not turn into a huge unsigned number.
    json["files"][0]["size"] = -1;
    EXPECT_THROW(ParseManifest(DumpJson(json)), FormatError);
    EXPECT_THROW(ParseManifest("not json"), FormatError);
    EXPECT_THROW(ParseVersionText("../v1"), FormatError);
    // White space and line ends around the version are trimmed before it is checked: " v2 \r\n"
    // gives "v2".
    EXPECT_EQ(ParseVersionText(" v2 \r\n"), "v2");
}

// A source or option the packer cannot accept must stop it before it creates any output.
TEST_F(AssetSystemTest, PackerRefusesBadSourcesAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(PackOptions&)> setup;
    };
    Case cases[] = {
        {"unsupported extension",
         [&](PackOptions&) { test::WriteText(dir / "src/MainPackage/Assets/Res/x.exe", "x"); }},
        {"template that is not JSON",
         [&](PackOptions&) { test::WriteText(dir / "src/MainPackage/Assets/Res/bad.template", "{nope"); }},
        {"scene that is not an object",
         [&](PackOptions&) { test::WriteText(dir / "src/MainPackage/Assets/Scenes/bad.scene", "[1]"); }},
        {"unsafe package name", [](PackOptions& o) { o.packageName = "../Main"; }},
        {"unsafe version", [](PackOptions& o) { o.packageVersion = "v1/../../x"; }},
        {"missing source", [&](PackOptions& o) { o.sourceFolder = dir / "nowhere"; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first three cases leave a bad file in the source. Without a new tree, a later case
        // would fail because of that file and not because of its own fault.
        fs::remove_all(dir / "src");
        test::WriteSampleSource(dir / "src/MainPackage");
        PackOptions options;
        options.sourceFolder = dir / "src/MainPackage";
        options.outputFolder = dir / "out/pkg";
        options.packageName = "MainPackage";
        options.packageVersion = "v1";
        options.buildinFolder = dir / "out/buildin";
        // Runs last, so that a case can override the options set above as well as add files.
        c.setup(options);
        EXPECT_THROW(BuildPackage(options), Error);
        // The output and built-in folders are both below "out", so one check covers both.
        EXPECT_FALSE(fs::exists(dir / "out")) << "something was written";
    }
}

// Generates a key pair on disk, signs a file with the private key and verifies the result with the
// public one.
TEST_F(AssetSystemTest, SignsFilesWithGeneratedKeys) {
    Ed25519KeyPair pair = GenerateKeyPairFiles(dir / "keys/module");
    // The private key file must not be readable by the group.
    EXPECT_EQ(fs::status(dir / "keys/module.pem").permissions() & fs::perms::group_read, fs::perms::none);
    test::WriteText(dir / "HotUpdate.dll", "module bytes");
    fs::path sig = SignFile(dir / "HotUpdate.dll", dir / "keys/module.pem");
    // The signature file's name is the signed file's name with ".sig" added, in the same folder.
    EXPECT_EQ(sig, dir / "HotUpdate.dll.sig");
    Bytes signature = ReadFileBytes(sig);
    // An Ed25519 signature is always 64 bytes.
    EXPECT_EQ(signature.size(), 64u);
    EXPECT_TRUE(Ed25519Verify(pair.publicKey, AsBytes("module bytes"), signature));
    // A module file given as the key has to fail in parsing, not produce a signature.
    EXPECT_THROW(SignFile(dir / "HotUpdate.dll", dir / "HotUpdate.dll"), Error);
}

// The remote fetch step, served from a folder, as the network layer will serve it from the server.
class FolderFetcher : public IRemoteFetcher {
  public:
    explicit FolderFetcher(fs::path root) : m_root(std::move(root)) {}
    // Records the main URL and maps its last path part to a file in the folder:
    // "MainPackage.version?t=5" becomes "MainPackage.version". Without a query, find returns npos
    // and the whole name is kept. The fallback URL is not used.
    std::shared_ptr<FetchOperation> Fetch(const FetchRequest& request) override {
        urls.push_back(request.mainUrl);
        std::string name = request.mainUrl.substr(request.mainUrl.rfind('/') + 1);
        name = name.substr(0, name.find('?'));
        return std::make_shared<Op>(m_root / name);
    }
    std::vector<std::string> urls;

  private:
    class Op : public FetchOperation {
      public:
        explicit Op(fs::path path) : m_path(std::move(path)) {}

      protected:
        // Finishes on the first update instead of inside Fetch, so callers need at least one
        // frame, as with a real request. A missing file fails like a 404, and the data is stored
        // before the operation is marked as succeeded.
        void OnUpdate() override {
            if (!fs::exists(m_path)) return Fail("404 " + m_path.filename().string());
            SetData(ReadFileBytes(m_path));
            Succeed();
        }

      private:
        fs::path m_path;
    };
    fs::path m_root;
};

// The main and fallback addresses differ only in the port, so a recorded URL shows which of them
// was asked.
class Remote : public IRemoteServices {
  public:
    std::string GetRemoteMainURL(const std::string& f) override {
        return "http://127.0.0.1:1/PC/vesko_old/" + f;
    }
    std::string GetRemoteFallbackURL(const std::string& f) override {
        return "http://127.0.0.1:2/PC/vesko_old/" + f;
    }
};

class AllBuiltIn : public IBuildinQueryServices {
  public:
    // Answers from the built-in folder as it is at that moment and ignores the package name. After
    // Pack with buildin = false it therefore says no for every file.
    bool Query(const std::string&, const std::string& file, const std::string&) override {
        return fs::exists(AssetSystem::BuildinRoot() / "MainPackage" / file);
    }
};

// Follows one update from start to finish: start from the built-in v1, find v2 on the server,
// switch the manifest, fill the cache by hand, clean it, and start again from the saved version.
TEST_F(AssetSystemTest, HostModeUsesTheFetchSeamAndTheCache) {
    Pack("v1", /*buildin=*/true);
    auto fetcher = std::make_shared<FolderFetcher>(dir / "server/PC/vesko_old");
    // Used for both starts, so the second runs with the same services and differs only in what is
    // on disk.
    auto start = [&] {
        auto package = AssetSystem::CreatePackage("MainPackage");
        HostPlayModeParameters p;
        p.DecryptionServices = decryption;
        p.BuildinQueryServices = std::make_shared<AllBuiltIn>();
        p.RemoteServices = std::make_shared<Remote>();
        auto op = package->InitializeAsync(p);
        Frames(1);
        EXPECT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
        return package;
    };
    auto package = start();
    EXPECT_EQ(package->GetPackageVersion(), "v1");  // from the built-in copy

    // Without a fetcher the server cannot be asked.
    auto noFetcher = package->RequestPackageVersionAsync();
    // The request fails at once, without a frame, because there is nothing to wait for.
    EXPECT_EQ(noFetcher->Status(), EOperationStatus::Failed);
    EXPECT_NE(noFetcher->Error().find("No remote fetcher"), std::string::npos);

    AssetSystem::SetRemoteFetcher(fetcher);
    test::WriteText(dir / "src/MainPackage/Assets/Res/hello.txt", "hello v2");
    // Only the server gets v2; the built-in folder still holds v1, so the changed bundle cannot
    // come from there.
    Pack("v2", /*buildin=*/false);
    auto version = package->RequestPackageVersionAsync(true, 60);
    Frames(2);
    ASSERT_EQ(version->Status(), EOperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "v2");
    // rfind with position 0 tests for a prefix: the first request went to the main address, with a
    // query after the file name. The rest of the query is left open.
    EXPECT_EQ(fetcher->urls[0].rfind("http://127.0.0.1:1/PC/vesko_old/MainPackage.version?t=", 0), 0u);

    auto manifest = package->UpdatePackageManifestAsync("v2", true);
    Frames(3);
    ASSERT_EQ(manifest->Status(), EOperationStatus::Succeed) << manifest->Error();
    // The active manifest changes as soon as the update succeeds, while its files may still be
    // missing.
    EXPECT_EQ(package->GetPackageVersion(), "v2");
    // v2 is not the version to start from until all of its files are in place.
    EXPECT_FALSE(fs::exists(package->CacheRoot() / "MainPackage.version"));

    // Only the changed bundle is missing; once "downloaded" into the cache it loads.
    auto missing = package->GetFilesToDownload();
    // The scene bundle and the module did not change between the versions, so the built-in copies
    // still serve them.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].bundleName, "assets_res");
    // The load must fail and not fall back to the built-in v1 text, which would mix two versions.
    EXPECT_EQ(package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt")->Status(), EOperationStatus::Failed);
    fs::create_directories(package->CacheFilePath(missing[0]).parent_path());
    fs::copy_file(dir / "server/PC/vesko_old" / missing[0].name, package->CacheFilePath(missing[0]));
    // This call does more than report: when it finds nothing missing, it records the version as
    // complete in the cache. The version file read next exists only because of it.
    EXPECT_TRUE(package->GetFilesToDownload().empty());
    EXPECT_EQ(ReadFileText(package->CacheRoot() / "MainPackage.version"), "v2");
    EXPECT_EQ(package->LoadAssetSync<TextAsset>("Assets/Res/hello.txt")->GetAssetObject<TextAsset>()->Text(),
              "hello v2");
    EXPECT_TRUE(package->LoadAssetSync<DocumentAsset>("Assets/Res/StaticRes.template")->AssetObject());

    // Unlisted cache files go; listed ones stay.
    test::WriteText(package->CacheRoot() / "files/old.bundle", "old");
    auto clear = package->ClearUnusedCacheFilesAsync();
    Frames(1);
    EXPECT_EQ(clear->Status(), EOperationStatus::Succeed);
    // Only the stray file counts; the downloaded bundle is listed in the active manifest and
    // stays.
    EXPECT_EQ(clear->RemovedCount(), 1);
    EXPECT_FALSE(fs::exists(package->CacheRoot() / "files/old.bundle"));
    EXPECT_TRUE(fs::exists(package->CacheFilePath(missing[0])));

    // The next start begins from the saved version without asking the server.
    AssetSystem::Destroy();
    AssetSystem::Initialize();
    // Forgets the requests of the update, so the empty list at the end speaks for the second start
    // alone.
    fetcher->urls.clear();
    package = start();
    // The built-in copy still says v1, so this version can only have come from the cache.
    EXPECT_EQ(package->GetPackageVersion(), "v2");
    EXPECT_TRUE(fetcher->urls.empty());
}

// A file can go bad after it was downloaded and checked. The load has to notice, remove the copy
// and withdraw the saved version, so that the next download query lists the file again.
TEST_F(AssetSystemTest, ACachedFileThatFailsItsCheckInUseIsDiscardedAndDownloadedAgain) {
    Pack("v1", /*buildin=*/false);
    AssetSystem::SetRemoteFetcher(std::make_shared<FolderFetcher>(dir / "server/PC/vesko_old"));
    auto package = AssetSystem::CreatePackage("MainPackage");
    HostPlayModeParameters p;
    p.DecryptionServices = decryption;
    p.BuildinQueryServices = std::make_shared<AllBuiltIn>();  // nothing is built in
    p.RemoteServices = std::make_shared<Remote>();
    package->InitializeAsync(p);
    Frames(1);
    // With nothing built in and an empty cache, the manifest has to come from the server before
    // there is a file list to work with.
    auto manifest = package->UpdatePackageManifestAsync("v1", true);
    Frames(3);
    ASSERT_EQ(manifest->Status(), EOperationStatus::Succeed) << manifest->Error();
    // "Downloaded": every file in the cache, checked, and the version recorded as complete.
    for (const ManifestFile& file : package->GetFilesToDownload()) {
        fs::create_directories(package->CacheFilePath(file).parent_path());
        fs::copy_file(dir / "server/PC/vesko_old" / file.name, package->CacheFilePath(file));
    }
    // Also makes the package record v1 as complete, which the next check relies on.
    ASSERT_TRUE(package->GetFilesToDownload().empty());
    const fs::path version = package->CacheRoot() / "MainPackage.version";
    ASSERT_TRUE(fs::exists(version));

    // Damaged after the check: the load fails, the copy leaves the cache and the version is incomplete.
    struct Case {
        const char* location;
        bool raw;
    } cases[] = {{"Assets/Res/hello.txt", false}, {"Assets/DllBytes/HotUpdate.dll", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The reference points into the active manifest, which stays the same through the loop, so
        // file can still be used after the failed load.
        const ManifestFile& file = *package->ActiveManifest()->FindLocation(c.location);
        const fs::path cached = package->CacheFilePath(file);
        Bytes bytes = ReadFileBytes(cached);
        // Flips one bit in the middle and keeps the length, so a comparison of sizes alone would
        // not find it.
        bytes[bytes.size() / 2] ^= 0x10;
        WriteFileAtomic(cached, bytes);
        const bool loaded =
            c.raw ? package->LoadRawFileSync(c.location)->Status() == EOperationStatus::Succeed
                  : package->LoadAssetSync<TextAsset>(c.location)->Status() == EOperationStatus::Succeed;
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(fs::exists(cached));
        // With a file missing, the saved version must go as well, or the next start would trust an
        // incomplete cache.
        EXPECT_FALSE(fs::exists(version));
        const auto missing = package->GetFilesToDownload();
        // Exactly one entry also shows that the file repaired in the previous pass is still
        // accepted.
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(missing[0].name, file.name);
        // Downloaded again, the file loads and the version is complete once more.
        fs::copy_file(dir / "server/PC/vesko_old" / file.name, cached);
        EXPECT_TRUE(package->GetFilesToDownload().empty());
        EXPECT_EQ(ReadFileText(version), "v1");
    }

    // The caller of a check of its own (the module's signature) discards by location; unknown locations
    // and files not in the cache are left alone.
    const fs::path module =
        package->CacheFilePath(*package->ActiveManifest()->FindLocation("Assets/DllBytes/HotUpdate.dll"));
    // The first call removes the copy and returns true. The second finds nothing to remove, and an
    // unknown location matches no file, so both return false.
    EXPECT_TRUE(package->DiscardCachedFile("Assets/DllBytes/HotUpdate.dll"));
    EXPECT_FALSE(fs::exists(module));
    EXPECT_FALSE(package->DiscardCachedFile("Assets/DllBytes/HotUpdate.dll"));
    EXPECT_FALSE(package->DiscardCachedFile("Assets/Nowhere.txt"));
    EXPECT_EQ(package->GetFilesToDownload().size(), 1u);
}

// The rate must be finite and above zero, the grace time finite and not negative. NaN needs a
// check of its own, since every ordered comparison with it is false and a plain "<= 0" test would
// let it through.
TEST_F(AssetSystemTest, DownloadLimitsNeedAPositiveRate) {
    for (DownloadLimits bad : {DownloadLimits{0, 1}, DownloadLimits{-5, 1}, DownloadLimits{100, -1},
                               DownloadLimits{std::nan(""), 1}, DownloadLimits{100, INFINITY}}) {
        EXPECT_THROW(AssetSystem::SetDownloadLimits(bad), ArgumentError);
    }
    // A grace time of zero is the lower bound and is accepted.
    AssetSystem::SetDownloadLimits({1000, 0});
    EXPECT_EQ(AssetSystem::GetDownloadLimits().minAverageBytesPerSecond, 1000);
    EXPECT_EQ(AssetSystem::GetDownloadLimits().graceSeconds, 0);
}

TEST_F(AssetSystemTest, OfflineFilesAreNeverDiscarded) {
    Pack("v1", /*buildin=*/true);
    auto package = Offline();
    // Offline files belong to the installation and could not be fetched again, so the call refuses
    // and the file still loads afterwards.
    EXPECT_FALSE(package->DiscardCachedFile("Assets/DllBytes/HotUpdate.dll"));
    EXPECT_EQ(package->LoadRawFileSync("Assets/DllBytes/HotUpdate.dll")->Status(), EOperationStatus::Succeed);
}

// Sends a bad version text, a manifest with an escaping file name and a manifest with a wrong
// hash. After all of them the package still runs v1 and no cache folder exists.
TEST_F(AssetSystemTest, HostModeRefusesBadServerAnswersAndWritesNothing) {
    Pack("v1", true);
    fs::path server = dir / "server/PC/vesko_old";
    AssetSystem::SetRemoteFetcher(std::make_shared<FolderFetcher>(server));
    auto package = AssetSystem::CreatePackage("MainPackage");
    HostPlayModeParameters p;
    p.DecryptionServices = decryption;
    p.BuildinQueryServices = std::make_shared<AllBuiltIn>();
    p.RemoteServices = std::make_shared<Remote>();
    package->InitializeAsync(p);
    Frames(1);

    test::WriteText(server / "MainPackage.version", "../../etc");
    auto version = package->RequestPackageVersionAsync();
    Frames(2);
    EXPECT_EQ(version->Status(), EOperationStatus::Failed);
    // Refused at once, before a frame has run, since the version would become part of a file name
    // and a URL.
    EXPECT_EQ(package->UpdatePackageManifestAsync("../../etc")->Status(), EOperationStatus::Failed);

    // A manifest naming a file outside the cache, with a matching hash.
    nlohmann::json json = ParseJson(ReadFileText(server / "MainPackage_v1.manifest"));
    // The version and hash are made to agree with the request, so the file name is the only thing
    // left to refuse.
    json["packageVersion"] = "v3";
    json["files"][0]["name"] = "../../evil.bundle";
    std::string text = DumpJson(json);
    test::WriteText(server / "MainPackage_v3.manifest", text);
    test::WriteText(server / "MainPackage_v3.hash", Sha256Hex(AsBytes(text)));
    auto evil = package->UpdatePackageManifestAsync("v3");
    Frames(3);
    EXPECT_EQ(evil->Status(), EOperationStatus::Failed);
    EXPECT_NE(evil->Error().find("unsafe file name"), std::string::npos) << evil->Error();
    // A manifest that does not match its hash.
    test::WriteText(server / "MainPackage_v4.manifest", ReadFileText(server / "MainPackage_v1.manifest"));
    // Has the length of a real SHA-256 in hex but does not match. The manifest text still names
    // v1, so the expected message also shows that the hash is compared before the content is
    // judged.
    test::WriteText(server / "MainPackage_v4.hash", std::string(64, '0'));
    auto mismatch = package->UpdatePackageManifestAsync("v4");
    Frames(3);
    EXPECT_NE(mismatch->Error().find("does not match its hash"), std::string::npos) << mismatch->Error();
    // The cache folder is created only when something is stored, so its absence proves that
    // nothing was written.
    EXPECT_FALSE(fs::exists(package->CacheRoot()));
    EXPECT_EQ(package->GetPackageVersion(), "v1");
}

TEST_F(AssetSystemTest, UpdateRunsFromTheFrameLoopWithinTheTimeSlice) {
    Pack();
    auto package = Offline();
    // A slice of 1 ms still lets every frame advance the first operation.
    AssetSystem::SetOperationSystemMaxTimeSlice(1);
    auto handle = package->LoadAssetAsync<TextAsset>("Assets/Res/hello.txt");
    // The number of frames is left open because the slice decides how much work fits into one; the
    // limit of 20 keeps a stalled load from hanging the test.
    for (int i = 0; i < 20 && !handle->IsDone(); ++i)
        Frames(1);
    EXPECT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->LastError();
    // Destroy ends what is still running.
    auto pending = package->LoadRawFileAsync("Assets/DllBytes/HotUpdate.dll");
    AssetSystem::Destroy();
    // The handle outlives the system and reports a failure with a reason, so code that waits on it
    // does not wait forever.
    EXPECT_EQ(pending->Status(), EOperationStatus::Failed);
    EXPECT_EQ(pending->LastError(), "The asset system was destroyed");
    EXPECT_FALSE(AssetSystem::TryGetPackage("MainPackage"));
}

}  // namespace
}  // namespace kavo::platform::assets
