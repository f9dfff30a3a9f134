// The sample panel's 3D display and grey icon as the runner plays them, twice on one data folder: the model
// made once and framed by its look camera, its texture from the temporary pool, the drag and the tap, the
// icon greyed by its datum, and what the panel's cache and destruction give back.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "runner_kit.h"

namespace kavo {
namespace {

constexpr const char* kPrefix = "sample module: ";

// Both runs play the same section: each assertion holds for each.
class SampleDisplay : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { ASSERT_EQ(Run().status, 0) << Run().output; }

    const test::RunResult& Run() const {
        const test::SampleRuns& runs = test::PlayedSample();
        return GetParam() == 0 ? runs.first : runs.second;
    }
    // Each of `lines` (without the module's prefix) is logged after the first `after` (from the start when
    // empty), in the order given.
    void ExpectLogged(std::initializer_list<std::string> lines, const std::string& after = "") const {
        const std::string& out = Run().output;
        size_t at = after.empty() ? 0 : out.find(kPrefix + after);
        ASSERT_NE(at, std::string::npos) << "no line " << after << "\n" << out;
        for (const std::string& line : lines) {
            at = out.find(kPrefix + line, at);
            ASSERT_NE(at, std::string::npos) << "not logged (in this order): " << line << "\n" << out;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Runs, SampleDisplay, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "First" : "Second"; });

TEST_P(SampleDisplay, TheModelIsMadeOnceAndShownThroughTheLookCamera) {
    ExpectLogged({
        "SampleDisplayView built in DisplaySection: display layer 8 (KAVO3DLayer), icon grayscale 0",
        "ShowAsync(\"Model\", \"LookCam\") twice (while open): same instance True, model instances 1, shown "
        "True",
        // One 512 x 512 temporary, on the raw image.
        "show camera targets a 512x512 temporary texture (temporary True, temporary textures outstanding 1); "
        "the "
        "raw image shows it True, enabled True",
        // The look camera's projection and pose; only the display layer.
        "show camera copies LookCam: field of view 40 (40), near 0.5 (0.5), far 50 (50), orthographic False "
        "(False), at 0.000 from LookCam, LookCam active False",
        "show camera culling mask 256: only KAVO3DLayer (layer 8) True",
    });
    EXPECT_FALSE(Run().Has("实例化失败")) << Run().output;
    EXPECT_FALSE(Run().Has("没有找到目标摄像机")) << Run().output;
}

TEST_P(SampleDisplay, TheDragTurnsTheModelAndTheTapReachesIt) {
    // The drag moves too far to be a click; the tap is one, with the model as its target.
    ExpectLogged({
        "drag of 100 px in one event of 0.02 s at speed 10: drag rotation 0.0 -> -20.0 degrees",
        "tapping the display at",
        "display click callback with Model(Clone) (hit Model(Clone))",
        "tap on the display: 1 click callback(s)",
    });
    EXPECT_EQ(Run().CountOf("display click callback with"), 1) << Run().output;
}

TEST_P(SampleDisplay, TheDatumTurningFalseGreysTheIcon) {
    ExpectLogged({
        "icon SampleDisplayIcon with datum Unlocked True: grayscale 0, renders with UI/Default [], shared "
        "effect "
        "materials 0",
        "datum Unlocked turned False: icon SampleDisplayIcon grayscale 255, renders with KAVO/UIEffect "
        "[UIEFFECT_GRAYSCALE], shared effect materials 1",
    });
}

TEST_P(SampleDisplay, TheCacheAndTheDestructionGiveTheTextureAndTheMaterialBack) {
    // Closed into the cache the texture goes back; reopened, the display takes one again.
    ExpectLogged(
        {
            "display hidden with its panel: holds a texture False, temporary textures outstanding 0",
            "display shown again with its panel: holds a texture True, temporary textures outstanding 1",
            "SamplePanel reopened from its cache: display texture 512x512, temporary textures outstanding 1, "
            "model "
            "shown Model(Clone)",
            // Destroyed: nothing of it is left.
            "SamplePanel destroyed: temporary textures outstanding 0, shared effect materials 0, model "
            "instances "
            "0, display alive False",
        },
        "tap on the display");
    EXPECT_FALSE(Run().Has("Can not find the material")) << Run().output;
}

// The last panel object shows the model at once, so the last frame has the display with its texture.
TEST_P(SampleDisplay, TheLastPanelShowsTheDisplayAgain) {
    ExpectLogged(
        {"ShowAsync(\"Model\", \"LookCam\") twice (the last open): same instance True, model instances "
         "1, shown True",
         "show camera targets a 512x512 temporary texture"},
        "SamplePanel destroyed");
    const test::SampleRuns& runs = test::PlayedSample();
    std::ifstream svg(GetParam() == 0 ? runs.firstSnapshot : runs.secondSnapshot);
    const std::string picture{std::istreambuf_iterator<char>(svg), std::istreambuf_iterator<char>()};
    EXPECT_NE(picture.find("<title>SampleDisplay</title>"), std::string::npos);
    EXPECT_NE(picture.find("<title>SampleDisplayIcon</title>"), std::string::npos);
}

}  // namespace
}  // namespace kavo
