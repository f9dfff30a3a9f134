// The sample panel's red dots and language switch as the runner plays them, twice on one data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "runner_kit.h"

namespace kavo {
namespace {

constexpr const char* kChineseTitle =
    "title \"红点与语言\", hint \"红点数 = 子级之和\\n关闭提示后不计入\" in Chinese";
constexpr const char* kEnglishTitle =
    "title \"Red dots, languages\", hint \"A parent counts its leaves\\nA tip switched off counts 0\" in "
    "English";

// Expects every line in order, each after the one before.
void ExpectInOrder(const test::RunResult& run, std::initializer_list<std::string> lines) {
    size_t from = 0;
    for (const std::string& line : lines) {
        const size_t at = run.output.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << run.output;
        from = at + line.size();
    }
}

TEST(SampleRedDots, FirstRunCountsTheLeavesSwitchesATipOffAndRelabelsInEnglish) {
    const test::RunResult& run = test::PlayedSample().first;
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(
        run,
        {"sample module: RedDotMgr registered (True); tip of SampleRedDotMail read back on",
         "sample module: LexaLocalizeMgr registered (True); current language Chinese",
         "sample module: red dot section built in RedDotSection: shows 0 (badge active False); "
         "title \"红点与语言\" (Chinese)",
         "sample module: SetCount SampleRedDotMail 2, SampleRedDotQuest 3; before the flush red dot "
         "SampleRedDotParent shows 0 (badge active False)",
         // The leaves' counts reach the parent's badge at the flush.
         "sample module: after the flush red dot SampleRedDotParent shows 5 (badge active True)",
         "sample module: tip of SampleRedDotMail switched off (changed True, stored off True); red dot "
         "SampleRedDotParent shows 3 (badge active True)",
         std::string("sample module: ") + kChineseTitle,
         std::string("sample module: SetLanguage(English, True) answered True; ") + kEnglishTitle,
         // The panel's object outlives its cache trip, then goes with its badge's subscription.
         "sample module: red dot section reopened from the cache: shows 3 (badge active True); title \"Red "
         "dots, languages\"",
         "sample module: red dot section destroyed; 0 subscribers left on SampleRedDotParent",
         // The last panel object takes the current count and language as it is made.
         "sample module: red dot section built in RedDotSection: shows 3 (badge active True); title \"Red "
         "dots, languages\" (English)",
         test::kSampleMarker});
    for (const char* error :
         {"红点key注册失败", "没有获取到这个红点数据", "初始化失败", "没有加载到目标语言资源"})
        EXPECT_FALSE(run.Has(error)) << error << "\n" << run.output;
    EXPECT_FALSE(run.Has("not built")) << run.output;
    EXPECT_FALSE(run.Has("in time")) << run.output;
}

TEST(SampleRedDots, SecondRunReadsTheSwitchedOffTipBack) {
    const test::RunResult& run = test::PlayedSample().second;
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run,
                  {"sample module: RedDotMgr registered (True); tip of SampleRedDotMail read back off",
                   // The leaf holding 2 counts nothing towards its parent from the start.
                   "sample module: after the flush red dot SampleRedDotParent shows 3 (badge active True)",
                   "sample module: tip of SampleRedDotMail switched off (changed False, stored off True); "
                   "red dot SampleRedDotParent shows 3 (badge active True)",
                   std::string("sample module: ") + kChineseTitle,
                   std::string("sample module: SetLanguage(English, True) answered True; ") + kEnglishTitle,
                   test::kSampleMarker});
}

// The last frame shows the badge with its count and the texts in English.
TEST(SampleRedDots, LastFrameShowsTheBadgeAndTheEnglishTexts) {
    std::ifstream in(test::PlayedSample().firstSnapshot);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(svg.empty());
    const size_t count = svg.find("<title>Count</title>");
    ASSERT_NE(count, std::string::npos) << svg;
    const size_t label = svg.find("<text", count);
    ASSERT_NE(label, std::string::npos) << svg;
    EXPECT_EQ(svg.substr(svg.find('>', label) + 1, 8), "3</text>") << svg.substr(count, 200);
    EXPECT_NE(svg.find(">Red dots, languages</text>"), std::string::npos) << svg;
}

}  // namespace
}  // namespace kavo
