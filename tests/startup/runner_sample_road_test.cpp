// The sample's panel road as the runner plays it, twice on one data folder.
#include <gtest/gtest.h>

#include "runner_kit.h"

namespace kavo {
namespace {

TEST(SampleRoad, BothRunsReachTheModulesMarker) {
    const test::SampleRuns& runs = test::PlayedSample();
    ASSERT_EQ(runs.first.status, 0) << runs.first.output;
    ASSERT_EQ(runs.second.status, 0) << runs.second.output;
    EXPECT_TRUE(runs.first.Has(test::kSampleMarker)) << runs.first.output;
    EXPECT_TRUE(runs.second.Has(test::kSampleMarker)) << runs.second.output;
}

}  // namespace
}  // namespace kavo
