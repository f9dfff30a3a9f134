/*
 * Calls the log functions, the play-state helpers and the editor tip helpers, then compares what
 * they did with the entries that the fixture's log() has collected. An entry carries a level, a
 * text and an optional context object, and entries are read back in call order. Values become text
 * before they are recorded, and braces are interpreted only when arguments come with the format.
 * The play-state tests change the application's state step by step, so the order of calls inside
 * them matters.
 */
#include "foundation/logger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/engine_tips_helper.h"
#include "foundation/singleton_mgr.h"
#include "foundation/ui_operation_helper.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Application;
using platform::LogLevel;

class LoggerTest : public test::KavoTest {};

struct Named {
    std::string ToString() const { return "named"; }
};

TEST_F(LoggerTest, EachFormForwardsAtItsLevel) {
    auto context = platform::SceneObject::Create("ctx");
    Logger::Log("info");
    Logger::LogWarning(42);
    Logger::LogError(Named{});
    Logger::Log("{0}+{1}", 1, true);
    // The width -3 pads on the right, so "ab" becomes "ab " before the bar. On the next line D3
    // pads 7 with zeros to "007".
    Logger::LogWarning("{0,-3}|", "ab");
    Logger::LogError("{0:D3}", 7);
    Logger::LogErrorContext(context.Get(), "error ctx");
    Logger::LogWarningContext(context.Get(), 1.5);
    Logger::LogErrorContextFormat(context.Get(), "{0} 失败", "加载");
    // An object passed first to plain LogError is not recorded as context: the entry has the
    // second argument as its text and a null context.
    Logger::LogError(context.Get(), "obj is not the context");
    Logger::Log(nullptr);

    struct Expected {
        LogLevel level;
        std::string text;
        bool withContext;
    };
    const std::vector<Expected> expected = {
        {LogLevel::Info, "info", false},      {LogLevel::Warning, "42", false},
        {LogLevel::Error, "named", false},    {LogLevel::Info, "1+True", false},
        {LogLevel::Warning, "ab |", false},   {LogLevel::Error, "007", false},
        {LogLevel::Error, "error ctx", true}, {LogLevel::Warning, "1.5", true},
        {LogLevel::Error, "加载 失败", true}, {LogLevel::Error, "obj is not the context", false},
        {LogLevel::Info, "Null", false},
    };
    const auto entries = log().Entries();
    // Has to stop the test on a mismatch, because the loop indexes entries by the length of
    // expected.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(entries[i].level, expected[i].level);
        EXPECT_EQ(entries[i].text, expected[i].text);
        EXPECT_EQ(entries[i].context, expected[i].withContext ? context.Get() : nullptr);
    }
}

TEST_F(LoggerTest, FormatFormsWithoutArgumentsLogTheTextUnchanged) {
    auto context = platform::SceneObject::Create("ctx");
    Logger::LogError("{name} 失败 {0} {");
    // An empty span counts as no arguments, so "{x}" is not parsed either.
    Logger::Log("{x}", std::span<const FormatArg>());
    Logger::LogErrorContextFormat(context.Get(), "}{ {0}");
    EXPECT_EQ(log().Texts(), (std::vector<std::string>{"{name} 失败 {0} {", "{x}", "}{ {0}"}));
}

// A format that does not fit its arguments logs the raw text at the same level instead of throwing.
TEST_F(LoggerTest, MalformedFormatWithArgumentsLogsTheRawText) {
    // Three kinds of misfit follow: an index past the single argument, a brace that is not closed,
    // and a name where an index belongs.
    EXPECT_NO_THROW(Logger::LogError("{1} 越界", 5));
    EXPECT_NO_THROW(Logger::LogWarning("{0} {", "x"));
    EXPECT_NO_THROW(Logger::Log("{name}", 1));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"{1} 越界"});
    EXPECT_EQ(log().Texts(LogLevel::Warning), std::vector<std::string>{"{0} {"});
    EXPECT_EQ(log().Texts(LogLevel::Info), std::vector<std::string>{"{name}"});
}

TEST_F(LoggerTest, IsPlayingTurnsFalseOnceTheApplicationQuits) {
    SingletonMgr::Initialize();  // first use subscribes to the quitting notification
    EXPECT_TRUE(UIOperationHelper::IsPlaying());
    Application::Quit();
    // Quitting leaves the application's own flag true, so the false result below comes from the
    // quitting state that SingletonMgr tracks.
    EXPECT_TRUE(Application::IsPlaying());
    EXPECT_TRUE(SingletonMgr::IsQuitting());
    EXPECT_FALSE(UIOperationHelper::IsPlaying());
}

TEST_F(LoggerTest, RunTimeCheckIsPlaying) {
    // While the game is playing the result is false either way; the argument decides only whether
    // an error is logged.
    EXPECT_FALSE(UIOperationHelper::RunTimeCheckIsPlaying(false));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
    EXPECT_FALSE(UIOperationHelper::RunTimeCheckIsPlaying(true));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"当前正在运行时 请不要在运行时使用"});

    // Drops the error logged above, so the last check sees only what happens after play has
    // stopped.
    log().Clear();
    Application::SetIsPlaying(false);
    EXPECT_TRUE(UIOperationHelper::RunTimeCheckIsPlaying(true));
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(LoggerTest, EngineTipsDoNothingInTheRunningGame) {
    int calls = 0;
    // Both callback parameters share one counter, so a call to either would show.
    auto count = [&] { ++calls; };
    EngineTipsHelper::CallBack("确定?", count, count);
    EngineTipsHelper::CallBackOk("确定?", count, count);
    EngineTipsHelper::Show("tip");
    EngineTipsHelper::ShowError("error");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log().Entries().empty());
}

}  // namespace
}  // namespace kavo
