// The sample panel's 3D display and grey icon as the runner plays them, twice on one data folder: the model
// made once and framed by its look camera, its texture from the temporary pool, the drag and the tap, the
// icon greyed by its datum, and what the panel's cache and destruction give back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runner_kit.h"

namespace kavo {
namespace {

// Both runs play the same section: each assertion holds for each.
class SampleDisplay : public ::testing::TestWithParam<int> {
  protected:
    const test::RunResult& Run() const {
        const test::SampleRuns& runs = test::PlayedSample();
        return GetParam() == 0 ? runs.first : runs.second;
    }
    // The text of the run's lines between the first occurrence of `from` and the end.
    std::string From(const std::string& from) const {
        const std::string& out = Run().output;
        const size_t at = out.find(from);
        return at == std::string::npos ? std::string() : out.substr(at);
    }
};

INSTANTIATE_TEST_SUITE_P(Runs, SampleDisplay, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "First" : "Second"; });

TEST_P(SampleDisplay, TheModelIsMadeOnceAndShownThroughTheLookCamera) {
    const test::RunResult& run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(
        run.Has("sample module: SampleDisplayView built in DisplaySection: display layer 8 "
                "(KAVO3DLayer), icon grayscale 0"))
        << run.output;
    EXPECT_TRUE(
        run.Has("sample module: ShowAsync(\"Model\", \"LookCam\") twice (while open): same instance "
                "True, model instances 1, shown True"))
        << run.output;
    // The look camera's projection and pose, on the display layer only, into one 512 x 512 temporary.
    EXPECT_TRUE(
        run.Has("sample module: show camera copies LookCam: field of view 40 (40), near 0.5 (0.5), "
                "far 50 (50), orthographic False (False), at 0.000 from LookCam, LookCam active "
                "False"))
        << run.output;
    EXPECT_TRUE(run.Has("sample module: show camera culling mask 256: only KAVO3DLayer (layer 8) True"))
        << run.output;
    EXPECT_TRUE(
        run.Has("sample module: show camera targets a 512x512 temporary texture (temporary True, "
                "temporary textures outstanding 1); the raw image shows it True, enabled True"))
        << run.output;
    EXPECT_FALSE(run.Has("实例化失败")) << run.output;
    EXPECT_FALSE(run.Has("没有找到目标摄像机")) << run.output;
}

TEST_P(SampleDisplay, TheDragTurnsTheModelAndTheTapReachesIt) {
    const test::RunResult& run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(
        run.Has("sample module: drag of 100 px in one event of 0.02 s at speed 10: drag rotation 0.0 "
                "-> -20.0 degrees"))
        << run.output;
    // The drag moved too far to be a click; the tap is one, with the model as its target.
    const std::string tapped = From("sample module: tapping the display at");
    ASSERT_FALSE(tapped.empty()) << run.output;
    EXPECT_EQ(run.CountOf("sample module: display click callback with"), 1) << run.output;
    EXPECT_NE(tapped.find("sample module: display click callback with Model(Clone) (hit Model(Clone))"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(run.Has("sample module: tap on the display: 1 click callback(s)")) << run.output;
}

TEST_P(SampleDisplay, TheDatumTurningFalseGreysTheIcon) {
    const test::RunResult& run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(
        run.Has("sample module: icon SampleDisplayIcon with datum Unlocked True: grayscale 0, renders "
                "with UI/Default [], shared effect materials 0"))
        << run.output;
    EXPECT_TRUE(
        run.Has("sample module: datum Unlocked turned False: icon SampleDisplayIcon grayscale 255, "
                "renders with KAVO/UIEffect [UIEFFECT_GRAYSCALE], shared effect materials 1"))
        << run.output;
}

TEST_P(SampleDisplay, TheCacheAndTheDestructionGiveTheTextureAndTheMaterialBack) {
    const test::RunResult& run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    // Closed into the cache: the texture goes back; reopened: one again, the model still shown.
    const std::string closed = From("sample module: display hidden with its panel");
    EXPECT_NE(closed.find("sample module: display hidden with its panel: holds a texture False, temporary "
                          "textures outstanding 0"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(
        run.Has("sample module: display shown again with its panel: holds a texture True, temporary "
                "textures outstanding 1"))
        << run.output;
    EXPECT_TRUE(
        run.Has("sample module: SamplePanel reopened from its cache: display texture 512x512, "
                "temporary textures outstanding 1, model shown Model(Clone)"))
        << run.output;
    // Destroyed: nothing of it is left.
    EXPECT_TRUE(
        run.Has("sample module: SamplePanel destroyed: temporary textures outstanding 0, shared "
                "effect materials 0, model instances 0, display alive False"))
        << run.output;
    EXPECT_FALSE(run.Has("Can not find the material")) << run.output;
}

TEST_P(SampleDisplay, TheLastPanelShowsTheDisplayAgain) {
    const test::RunResult& run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string last = From("sample module: SamplePanel destroyed");
    ASSERT_FALSE(last.empty()) << run.output;
    EXPECT_NE(
        last.find("sample module: ShowAsync(\"Model\", \"LookCam\") twice (the last open): same instance "
                  "True, model instances 1, shown True"),
        std::string::npos)
        << run.output;
    const test::SampleRuns& runs = test::PlayedSample();
    std::ifstream svg(GetParam() == 0 ? runs.firstSnapshot : runs.secondSnapshot);
    const std::string picture{std::istreambuf_iterator<char>(svg), std::istreambuf_iterator<char>()};
    EXPECT_NE(picture.find("<title>SampleDisplay</title>"), std::string::npos);
    EXPECT_NE(picture.find("<title>SampleDisplayIcon</title>"), std::string::npos);
}

}  // namespace
}  // namespace kavo
