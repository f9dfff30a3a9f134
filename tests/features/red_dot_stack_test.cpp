/*
 * Checks the text that a recorded red dot change is turned into: the change line, the time, the
 * source and the filtered call stack. Records are built by hand, so no manager has to be
 * initialised, but singletons are set up because the source line looks up a key description. The
 * stack text depends on switches kept in the settings store and is cached on the record until a
 * switch is written, so the order of the calls in that test matters.
 */
#include "features/red_dot_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/red_dot_data.h"
#include "foundation/singleton_mgr.h"
#include "platform/engine/settings_store.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;
using Frame = RedDotStackTrace::Frame;

// Makes a bare node with no parents and with tip switching turned off, without going through a
// manager.
std::shared_ptr<RedDotData> Node(int key) {
    return std::make_shared<RedDotData>(std::make_shared<const RedDotConfigData>(
        static_cast<ERedDotKeyType>(key), std::vector<ERedDotKeyType>{}, false));
}

class RedDotStackTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
    }
    // Fills in a change from 2 to 5 with the tip on. The node that started it went from 1 to 3
    // with the tip off, so the tests can tell which of the two sets of numbers a line was built
    // from. A null node leaves that part unset.
    RedDotStack Record(ERedDotOSType kind, std::shared_ptr<RedDotData> first) {
        RedDotStack s;
        s.RedDotOSType = kind;
        s.OriginalCount = 2;
        s.ChangeCount = 5;
        s.ChangeTips = true;
        if (first) s.FirstData = std::make_shared<FirstRedDotChangeData>(std::move(first), 1, 3, false);
        return s;
    }
};

TEST_F(RedDotStackTest, ChangeLinesTellOwnChangesFromChildChanges) {
    auto leaf = Node(4), parent = Node(2);
    struct Case {
        ERedDotOSType kind;
        const RedDotData* current;
        std::string text;
    };
    // A change counts as the node's own when the node being viewed is the one that started it;
    // seen from another node, the same record reads as a child's change.
    const Case cases[] = {
        {ERedDotOSType::Count, leaf.get(), "自己改变数量 2  >>  5"},
        {ERedDotOSType::Count, parent.get(), "有子类改变数量 2  >>  5"},
        {ERedDotOSType::Tips, leaf.get(), "自己改变提示 True  >>  2  >>  5"},
        {ERedDotOSType::Tips, parent.get(), "有子类改变提示 True  >>  2  >>  5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedDotStackHelper::GetOS(Record(c.kind, leaf), c.current), c.text);

    // Without a first node nothing is own.
    EXPECT_EQ(RedDotStackHelper::GetOS(Record(ERedDotOSType::Count, nullptr), leaf.get()),
              "有子类改变数量 2  >>  5");
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // A value outside the enumeration gives an empty text and an error that names the number.
    EXPECT_EQ(RedDotStackHelper::GetOS(Record(static_cast<ERedDotOSType>(7), leaf), leaf.get()), "");
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"此枚举没有实现 7"});
}

TEST_F(RedDotStackTest, TimeAndSourceLines) {
    RedDotStack s = Record(ERedDotOSType::Count, Node(4));
    s.DataTime = {2024, 3, 5, 9, 7, 2};
    EXPECT_EQ(RedDotStackHelper::GetTime(s), "2024/03/05 - 09:07:02");

    // The key descriptions are never filled, so the name is empty and the lookup logs.
    EXPECT_EQ(RedDotStackHelper::GetSource(s), "改变的红点ID: 4  名称:     当前提示: False  >>  1  >>  3");
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"不存在这个key 4"});
    EXPECT_EQ(RedDotStackHelper::GetSource(Record(ERedDotOSType::Count, nullptr)), "");
}

TEST_F(RedDotStackTest, StackFramesFollowTheSwitches) {
    auto trace = std::make_shared<RedDotStackTrace>();
    trace->Frames = {
        {true, "KAVOFramework.RedDot", "RedDotData", "NotifyChange", "C:\\src\\RedDotData.cs", 40},
        {false, "", "", "Lambda", "", 0},
        {true, "Game.Mail", "MailPanel", "OnMail", "/home/dev/game/MailPanel.cs", 12},
        {true, "", "Boot", "Main", "", 3},
    };
    RedDotStack s;
    s.StackTrace = trace;
    // The framework frame is filtered out and the second frame, whose first field is false, is
    // skipped. A frame without a file gets no file line, and the leading space is where the index
    // would stand.
    const std::string gameOnly =
        " Game.Mail.MailPanel : OnMail : 12\n\tFile: MailPanel.cs\n\n .Boot : Main : 3\n\n";
    EXPECT_EQ(RedDotStackHelper::GetStackContent(s), gameOnly);

    // The cache answers until a switch is written; then the same record formats afresh.
    trace->Frames.pop_back();
    EXPECT_EQ(RedDotStackHelper::GetStackContent(s), gameOnly);
    RedDotStackHelper::SetStackHideKAVOFramework(false);
    RedDotStackHelper::SetShowStackIndex(true);
    // The index is the frame's position in the whole trace, so the mail panel keeps number 2
    // although the frame before it is skipped. Boot is gone because this is the first formatting
    // since it was popped.
    EXPECT_EQ(RedDotStackHelper::GetStackContent(s),
              "0 KAVOFramework.RedDot.RedDotData : NotifyChange : 40\n\tFile: RedDotData.cs\n\n"
              "2 Game.Mail.MailPanel : OnMail : 12\n\tFile: MailPanel.cs\n\n");
    RedDotStackHelper::SetShowFilePath(true);
    RedDotStackHelper::SetShowFileNameStack(false);
    RedDotStackHelper::SetShowStackIndex(false);
    EXPECT_EQ(
        RedDotStackHelper::GetStackContent(s),
        " KAVOFramework.RedDot.RedDotData : NotifyChange : 40\n\n Game.Mail.MailPanel : OnMail : 12\n\n");
    // The full path appears only while file lines are shown: above, with those lines off, the path
    // switch had no visible effect.
    RedDotStackHelper::SetShowFileNameStack(true);
    EXPECT_NE(RedDotStackHelper::GetStackContent(s).find("\tFile: /home/dev/game/MailPanel.cs\n\n"),
              std::string::npos);
    EXPECT_EQ(platform::SettingsStore::Current().GetInt("RedDot_StackHideKAVOFramework", -1), 0);

    // Both frames are still filtered although the framework switch is off by now, and a fixed
    // sentence takes the place of an empty result.
    RedDotStack hidden;
    hidden.StackTrace = std::make_shared<RedDotStackTrace>(RedDotStackTrace{
        {{true, "UnityEngine.UI", "Button", "Press", "", 1}, {true, "X.KAVOBind", "B", "C", "", 2}}});
    EXPECT_EQ(RedDotStackHelper::GetStackContent(hidden), "无堆栈显示 可能都被屏蔽了");
}

TEST_F(RedDotStackTest, SwitchesAreReadFromTheStoreOfTheRunningHost) {
    EXPECT_TRUE(RedDotStackHelper::StackHideEngine());
    EXPECT_FALSE(RedDotStackHelper::ShowFilePath());
    RedDotStackHelper::SetStackHideEngine(false);
    RestartHost();  // same data folder, but the test store is in memory: back to the defaults
    EXPECT_TRUE(RedDotStackHelper::StackHideEngine());
    // Writes the store directly, past the setter, to show that the getter takes its value from
    // there and reads 1 as true.
    platform::SettingsStore::Current().SetInt("RedDot_ShowFilePath", 1);
    EXPECT_TRUE(RedDotStackHelper::ShowFilePath());
}

}  // namespace
}  // namespace kavo
