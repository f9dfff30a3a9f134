// The sample module's panel road in the runner: SampleHome, then SamplePanel opened by name with its
// parameter, its view, the scripted tap on its close button, SampleHome's return under the input block, the
// reopen from the cache, the cache time running out and the last open, on both runs of the played sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/assets/assets_test_util.h"
#include "runner_kit.h"

namespace kavo {
namespace {
namespace runner_sample_road_test {

using test::RunResult;

// Each line appears, after the one before it, and all of them before the module's marker.
void ExpectInOrder(const RunResult& run, const std::vector<std::string>& lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.output.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << run.output;
        from = at + line.size();
    }
    ASSERT_TRUE(run.Has(test::kSampleMarker)) << run.output;
    EXPECT_LT(from, run.At(test::kSampleMarker)) << run.output;
}

const std::vector<std::string>& RoadLines() {
    static const std::vector<std::string> lines = {
        "sample module: opened SampleHome (layer Panel, stack VisibleTween): active True\n",
        "sample module: SamplePanel opened by name with parameter \"from SampleHome\" (first open): active "
        "True, template loads 1\n",
        "sample module: SamplePanel text bind shows \"SamplePanel: from SampleHome\" (datum Param \"from "
        "SampleHome\")\n",
        "sample module: SampleHome behind it: active False\n",
        "sample module: SamplePanel sections: OnPanelCreated\n",
        "sample module: view SampleView opened in SamplePanel: active True, current view SampleView\n",
        "sample module: view SampleView closed: True, active False\n",
        "sample module: SamplePanel sections: WhileOpen\n",
        "sample module: tapping SamplePanel's close button at (980, 2210)\n",
        "sample module: SamplePanel raised OnCloseClick; its handler closes the panel\n",
        "sample module: SampleHome back with its open tween: active True, tween playing True, alpha 0.00, "
        "block active True\n",
        "sample module: SampleHome open tween done after 0.3 s: alpha 1.00, block active False\n",
        "sample module: SamplePanel closed by its event (1 raised): active False, cached True\n",
        "sample module: SamplePanel opened by name with parameter \"again\" (reopen within its cache time): "
        "active True, template loads 0\n",
        "sample module: SamplePanel text bind shows \"SamplePanel: again\" (datum Param \"again\")\n",
        "sample module: SamplePanel reopened within its cache time: same object True\n",
        "sample module: SamplePanel sections: AfterReopen\n",
        "sample module: SamplePanel closed into its cache: cached True; its 3.0 s cache time runs\n",
        "sample module: SamplePanel cache time ran out after 3.0 s: object destroyed True, panel freed True, "
        "record empty True\n",
        "sample module: SamplePanel sections: AfterDestroy\n",
        "sample module: SamplePanel opened by name with parameter \"last\" (last open, a new object): active "
        "True, template loads 1\n",
        "sample module: SamplePanel text bind shows \"SamplePanel: last\" (datum Param \"last\")\n",
        "sample module: SamplePanel sections: OnPanelCreated\n",
        "sample module: the panel road is done; SamplePanel stays open\n",
    };
    return lines;
}

// The first run patches the content in, the second starts from what it stored: both play the same road.
TEST(RunnerSampleRoadTest, BothRunsPlayTheWholeRoadInOrderBeforeTheMarker) {
    const test::SampleRuns& runs = test::PlayedSample();
    for (const RunResult* run : {&runs.first, &runs.second}) {
        SCOPED_TRACE(run == &runs.first ? "first run" : "second run");
        ASSERT_EQ(run->status, 0) << run->output;
        ExpectInOrder(*run, RoadLines());
        // One tap, one event, one close: the handler ran once and nothing else closed the panel.
        EXPECT_EQ(run->CountOf("raised OnCloseClick"), 1) << run->output;
        // The module's own failures and the window base's tween errors are errors of the road.
        EXPECT_FALSE(run->Has("error   sample module:")) << run->output;
        EXPECT_FALSE(run->Has("动画执行报错")) << run->output;
    }
}

// The last frame shows SamplePanel as its last open left it, with its three section bands, over a hidden
// SampleHome and without the input block.
TEST(RunnerSampleRoadTest, TheSnapshotShowsTheLastOpenOfSamplePanelWithItsSections) {
    const test::SampleRuns& runs = test::PlayedSample();
    for (const auto* file : {&runs.firstSnapshot, &runs.secondSnapshot}) {
        SCOPED_TRACE(file->string());
        const std::string svg = test::ReadText(*file);
        EXPECT_NE(svg.find("<title>SamplePanel(Clone)</title>"), std::string::npos);
        EXPECT_NE(svg.find(">SamplePanel: last</text>"), std::string::npos);
        for (const char* band : {"RedDotSection", "DisplaySection", "ListSection"})
            EXPECT_NE(svg.find(std::string("<title>") + band + "</title>"), std::string::npos) << band;
        EXPECT_EQ(svg.find("<title>SampleHome(Clone)</title>"), std::string::npos);
        EXPECT_EQ(svg.find("<title>LayerBlock</title>"), std::string::npos);
    }
}

}  // namespace runner_sample_road_test
}  // namespace
}  // namespace kavo
