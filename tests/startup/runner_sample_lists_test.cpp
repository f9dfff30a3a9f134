// The recycling lists of the sample panel as the runner plays them: a vertical list and its horizontal twin
// fed by KAVOCycleList, dragged, tapped and scrolled by the module's script, on both runs of one data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "runner_kit.h"

namespace kavo {
namespace {

// Parameter 0: the first run (packages fetched), 1: the second (from the cache).
class SampleLists : public ::testing::TestWithParam<int> {
  protected:
    const test::RunResult& Run() const {
        return GetParam() == 0 ? test::PlayedSample().first : test::PlayedSample().second;
    }
    // Every test reads a run that reached its end.
    void SetUp() override { ASSERT_EQ(Run().status, 0) << Run().output; }
    // A failure shows the module's own lines of the run.
    void TearDown() override {
        if (!HasFailure()) return;
        std::istringstream lines(Run().output);
        std::string module;
        for (std::string line; std::getline(lines, line);)
            if (line.find("sample module: ") != std::string::npos) module += line + "\n";
        ADD_FAILURE() << "the module's log:\n" << module;
    }
};

// Each list, its cells and the edge its drag is measured from.
struct ListCase {
    const char* name;
    const char* cells;
    const char* cell;
    const char* edge;
};
const ListCase kLists[] = {{"SampleListVertical", "rows", "row", "top"},
                           {"SampleListHorizontal", "columns", "column", "left"}};

TEST_P(SampleLists, BothListsHoldTheRecordsAndADragOf35CellsShowsCells35To44) {
    const test::RunResult& run = Run();
    for (const ListCase& list : kLists) {
        SCOPED_TRACE(list.name);
        const std::string prefix = std::string("sample module: ") + list.name;
        // Built on the first open and again on the final one.
        EXPECT_EQ(
            run.CountOf(prefix + " fed by KAVOCycleList with 1000 records, " + list.cells + " 0-9 visible"),
            2);
        EXPECT_TRUE(run.Has(prefix + " dragged 35 " + list.cells + " with inertia off: visible " +
                            list.cells + " 35-44, first " + list.cell + " 35 at 0.0 from the " + list.edge +
                            " edge"));
    }
}

TEST_P(SampleLists, AFlingOf35ColumnsInOneFrameJumpsTheTwinToColumns70To79) {
    EXPECT_TRUE(
        Run().Has("sample module: SampleListHorizontal flung 35 columns in one frame with inertia off: "
                  "visible columns 70-79, first column 70 at 0.0 from the left edge"));
}

TEST_P(SampleLists, ATapOnRow40ReportsItSelected) {
    const test::RunResult& run = Run();
    const size_t tapping = run.At("sample module: SampleListVertical tapping row 40 at");
    const size_t reported = run.At("sample module: SampleListVertical row 40 reports selected True");
    ASSERT_NE(tapping, std::string::npos);
    ASSERT_NE(reported, std::string::npos);
    EXPECT_LT(tapping, reported);
    EXPECT_TRUE(run.Has("sample module: SampleListVertical selection after the tap: [40]"));
}

TEST_P(SampleLists, ScrollingToRow900WithinHalfASecondEndsWithItAtTheTopEdge) {
    const test::RunResult& run = Run();
    const std::regex scrolled(
        R"(sample module: SampleListVertical ScrollToCellWithinTime\(900, 0\.5\) ended after ([0-9.]+) s: )"
        R"(first visible row 900 at 0\.0 from the top edge, visible rows 900-909)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, scrolled));
    // About the time asked for: the move ends on the frame the row reaches the edge.
    EXPECT_LT(std::stod(m[1].str()), 1.0);
}

TEST_P(SampleLists, FewCellsLiveAndEveryGetIsMatchedByAReturnOrAShownCell) {
    const test::RunResult& run = Run();
    // After the vertical drag, after the scroll to row 900, after the horizontal drag and its fling.
    const std::regex pool(
        R"(sample module: (SampleList\w+) pool: (\d+) (?:rows|columns) alive \(viewport (\d+) \+ 2 at most\), )"
        R"((\d+) gets, (\d+) returns to the pool)");
    int lines = 0;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), pool);
         it != std::sregex_iterator(); ++it, ++lines) {
        const std::smatch& m = *it;
        SCOPED_TRACE(m.str());
        const int alive = std::stoi(m[2].str()), inView = std::stoi(m[3].str());
        const int gets = std::stoi(m[4].str()), returns = std::stoi(m[5].str());
        EXPECT_EQ(inView, 10);
        EXPECT_GE(alive, inView);
        EXPECT_LE(alive, inView + 2);
        EXPECT_EQ(gets, returns + alive);
        // The far scroll went by jumps, not through the 900 rows on its way.
        EXPECT_LT(gets, 400);
    }
    EXPECT_EQ(lines, 4);
}

TEST_P(SampleLists, TheLastFramesSnapshotShowsTheCellsOfBothLists) {
    const test::SampleRuns& runs = test::PlayedSample();
    std::ifstream in(GetParam() == 0 ? runs.firstSnapshot : runs.secondSnapshot);
    ASSERT_TRUE(in) << "no snapshot";
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<title>SampleListVertical</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>SampleListHorizontal</title>"), std::string::npos);
    // The final open shows each list from its start.
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(svg.find(">Row " + std::to_string(i) + "</text>"), std::string::npos) << "row " << i;
        EXPECT_NE(svg.find(">Col " + std::to_string(i) + "</text>"), std::string::npos) << "column " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothRuns, SampleLists, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("First") : std::string("Second");
                         });

}  // namespace
}  // namespace kavo
