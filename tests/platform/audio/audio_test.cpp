// The audio clip asset and its package kind, addresses of package locations, the audio source recorder and
// the engine's random numbers.
#include <gtest/gtest.h>

#include <set>

#include "platform/assets/asset_system.h"
#include "platform/assets/handles.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/resource_package.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/errors.h"
#include "platform/engine/random.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"
#include "tests/platform/assets/assets_test_util.h"
#include "tools/packaging/package_builder.h"

namespace kavo::test {
namespace {

namespace assets = platform::assets;
using platform::audio::AudioClip;
using platform::audio::AudioSource;

// Gives each test the same small source folder, so one set of files can be loaded either straight
// from source or from a built package. The expected values in the tests come from the texts
// written in SetUp, so a change there must be carried into them.
class AudioAssetTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        WriteText(dir / "src/Demo/music_background.audioclip", R"({"length": 12.5, "frequency": 22050})");
        WriteText(dir / "src/Demo/about", "About this game\n");
        WriteText(dir / "src/Demo/Windows/UIHome.template", R"({"objects":[{"name":"UIHome"}]})");
        // Two files share the address "twin": neither is reached by it.
        WriteText(dir / "src/Demo/twin.template", R"({"objects":[{"name":"twin"}]})");
        // Differs from twin.template only in its extension, so the short address "twin" fits both
        // files and cannot pick one.
        WriteText(dir / "src/Demo/twin.txt", "twin");
        // A signature beside a missing module does not stand in for it.
        WriteText(dir / "src/Demo/HotUpdate.dll.sig", "signature");
        assets::AssetSystem::SetBuildinRoot(dir / "app/buildin");
        assets::AssetSystem::SetPersistentRoot(dir / "persistent");
        assets::AssetSystem::SetEditorSourceRoot(dir / "src");
        assets::AssetSystem::Initialize();
    }

    // Opens the package "Demo" in one of two ways. Packed, it builds bundles and opens them in
    // offline mode; otherwise it simulates a build over the source folder. The caller shuts the
    // package down.
    std::shared_ptr<assets::ResourcePackage> Open(bool packed) {
        auto package = assets::AssetSystem::CreatePackage("Demo");
        std::shared_ptr<assets::InitializationOperation> op;
        if (packed) {
            assets::PackOptions pack;
            pack.sourceFolder = dir / "src/Demo";
            pack.outputFolder = dir / "out";
            pack.packageName = "Demo";
            pack.packageVersion = "v1";
            pack.encryptBundles = false;
            // The same folder that SetUp registers as the built-in root, which is how offline mode
            // finds what was just built.
            pack.buildinFolder = dir / "app/buildin";
            assets::BuildPackage(pack);
            op = package->InitializeAsync(assets::OfflinePlayModeParameters{});
        } else {
            assets::EditorSimulateModeParameters p;
            p.SimulateSourceFolder =
                assets::EditorSimulateModeHelper::SimulateBuild("BuiltinBuildPipeline", "Demo");
            op = package->InitializeAsync(p);
        }
        Frames(1);
        // A non-fatal check, because the ASSERT macros need a function that returns void and this
        // one returns the package.
        EXPECT_EQ(op->Status(), assets::EOperationStatus::Succeed) << op->Error();
        return package;
    }

    TempDir dir;
};

TEST_F(AudioAssetTest, ClipsAndExtensionlessRawFilesLoadByAddressInEveryPlayMode) {
    // The same expectations run over both modes, so an address that resolves in the editor but not
    // in a build, or the reverse, fails here.
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "simulated");
        auto package = Open(packed);
        auto clip = package->LoadAssetSync<AudioClip>("music_background");
        ASSERT_EQ(clip->Status(), assets::EOperationStatus::Succeed) << clip->LastError();
        auto asset = clip->GetAssetObject<AudioClip>();
        EXPECT_EQ(asset->Location(), "music_background.audioclip");
        EXPECT_EQ(asset->Name(), "music_background");
        EXPECT_FLOAT_EQ(asset->Length(), 12.5f);
        EXPECT_EQ(asset->Frequency(), 22050);
        // The description gives no channel count, so 2 is the default.
        EXPECT_EQ(asset->Channels(), 2);
        // Length times frequency: 12.5 * 22050 = 275625. The two channels do not double it.
        EXPECT_EQ(asset->Samples(), 275625);
        // The exact location still works, and a file without an extension is a raw file.
        EXPECT_TRUE(package->LoadAssetSync<AudioClip>("music_background.audioclip")->AssetObject());
        EXPECT_EQ(package->LoadRawFileSync("about")->GetRawFileText(), "About this game\n");
        // An address keeps its folder and drops only the extension, so the bare "UIHome" below
        // fails.
        EXPECT_TRUE(package->CheckLocationValid("Windows/UIHome"));
        EXPECT_TRUE(package->LoadAssetSync<assets::DocumentAsset>("Windows/UIHome")->AssetObject());
        // An address two files share, or half a name, reaches nothing.
        EXPECT_EQ(package->LoadAssetSync<assets::Asset>("twin")->Status(), assets::EOperationStatus::Failed);
        EXPECT_EQ(package->LoadAssetSync<assets::Asset>("UIHome")->Status(),
                  assets::EOperationStatus::Failed);
        EXPECT_FALSE(package->CheckLocationValid("twin"));
        // Only HotUpdate.dll.sig exists. Dropping its last extension would give exactly this
        // address, yet the location must stay invalid.
        EXPECT_FALSE(package->CheckLocationValid("HotUpdate.dll"));
        EXPECT_FALSE(package->CheckLocationValid("HotUpdate"));
        package->Shutdown();
        // Both passes create a package called "Demo", so the system is restarted between them. The
        // roots are not set again: the second pass relies on those from SetUp.
        assets::AssetSystem::Destroy();
        assets::AssetSystem::Initialize();
    }
}

TEST_F(AudioAssetTest, ABadClipDescriptionIsRefusedWhenPacked) {
    // In turn: not an object, cut-off JSON, no length, a negative length, zero channels and a
    // fractional frequency.
    for (const char* text : {"[1]", R"({"length": )", R"({"frequency": 44100})", R"({"length": -1})",
                             R"({"length": 1, "channels": 0})", R"({"length": 1, "frequency": 2.5})"}) {
        WriteText(dir / "src/Demo/music_background.audioclip", text);
        assets::PackOptions pack;
        pack.sourceFolder = dir / "src/Demo";
        pack.outputFolder = dir / "out";
        pack.packageName = "Demo";
        pack.packageVersion = "v1";
        EXPECT_THROW(assets::BuildPackage(pack), ArgumentError) << text;
        // The refusal has to come before any output is written. The folder is shared by all the
        // rounds, so one leftover would also fail the later ones.
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << text;
    }
}

TEST_F(KavoTest, AudioSourceRecordsWhatItIsAskedToPlay) {
    auto o = platform::SceneObject::Create("music");
    auto source = o->AddComponent<AudioSource>();
    auto clip = AudioClip::Create("beat", 2.0f);
    source->Play();  // without a clip: counted, but nothing plays
    EXPECT_EQ(source->PlayCount(), 1);
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(clip);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // 1/32 has an exact binary form, so 64 steps add up to exactly 2.0 and the end of the clip is
    // not missed through rounding.
    Frames(64, 1.0 / 32);  // 2 s: a clip that does not loop has ended
    EXPECT_FALSE(source->IsPlaying());
    source->SetLoop(true);
    source->Play();
    // Four seconds, twice the clip's length, so only looping can keep it playing.
    Frames(128, 1.0 / 32);
    EXPECT_TRUE(source->IsPlaying());
    o->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    source->Stop();
    // Counts the three calls to Play: without a clip, once through, and looped. Stop is counted
    // too, although the inactive object was no longer playing.
    EXPECT_EQ(source->PlayCount(), 3);
    EXPECT_EQ(source->StopCount(), 1);
    // A volume above 1 is clamped to 1.
    source->SetVolume(3);
    EXPECT_EQ(source->Volume(), 1);
}

TEST(RandomTest, ASeedRepeatsTheDrawsAndRangesKeepTheirBounds) {
    // Mixes integer and float draws, so a repeated seed must reproduce both overloads in step.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 8; ++i) {
            out.push_back(static_cast<float>(Random::Range(0, 4)));
            out.push_back(Random::Range(-6.0f, 6.0f));
        }
        return out;
    };
    Random::InitState(42);
    const auto first = draw();
    Random::InitState(42);
    EXPECT_EQ(draw(), first);
    Random::InitState(43);
    // Compares all sixteen values, since a single draw from 0 to 3 could easily agree by chance
    // under two seeds.
    EXPECT_NE(draw(), first);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(0, 4);
        ASSERT_GE(v, 0);
        // The integer range leaves out its upper bound, while the float range below may return it.
        ASSERT_LT(v, 4);
        seen.insert(v);
        const float f = Random::Range(1.0f, 5.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 5.0f);
        ASSERT_LE(Random::InsideUnitSphere().sqrMagnitude(), 1.0f);
    }
    // Each of 0, 1, 2 and 3 has to turn up; with 2000 draws a miss is practically impossible.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 2), 5);
    // This range is 2^32 - 1 wide, which does not fit a signed 32-bit integer, so the width cannot
    // be computed in int.
    EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);

    // An injected generator decides every draw; its ends reach the ends of the ranges.
    Random::SetGenerator([] { return 0xFFFFFFFFu; });
    EXPECT_EQ(Random::Value(), 1.0f);
    EXPECT_EQ(Random::Range(-6.0f, 6.0f), 6.0f);
    Random::SetGenerator([] { return 0u; });
    EXPECT_EQ(Random::Range(-6.0f, 6.0f), -6.0f);
    EXPECT_EQ(Random::Range(0, 4), 0);
    Random::InitState(1);
}

}  // namespace
}  // namespace kavo::test
