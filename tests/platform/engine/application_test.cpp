#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/engine/settings_store.h"
#include "support/kavo_test.h"

namespace kavo::platform {
namespace {

class ApplicationTest : public test::KavoTest {};

TEST_F(ApplicationTest, QuitNotifiesSubscribersThenMarksQuitting) {
    std::vector<std::string> calls;
    Application::QuittingToken second = 0;
    Application::SubscribeQuitting([&] {
        calls.push_back(std::string("first sees quitting=") + (Application::IsQuitting() ? "yes" : "no"));
        Application::UnsubscribeQuitting(second);  // removed during the walk: skipped
    });
    second = Application::SubscribeQuitting([&] { calls.push_back("second"); });
    Application::SubscribeQuitting([] { throw InvalidOperationError("subscriber failed"); });
    auto removed = Application::SubscribeQuitting([&] { calls.push_back("removed"); });
    Application::SubscribeQuitting([&] {
        calls.push_back("last");
        Application::Quit();  // re-entrant: ignored
    });
    EXPECT_TRUE(Application::UnsubscribeQuitting(removed));
    EXPECT_FALSE(Application::UnsubscribeQuitting(removed));

    EXPECT_FALSE(Application::IsQuitting());
    Application::Quit(3);
    EXPECT_TRUE(Application::IsQuitting());
    EXPECT_EQ(Application::ExitCode(), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first sees quitting=no", "last"}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"kavo::InvalidOperationError: subscriber failed"}));

    Application::Quit();  // once only
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(Application::ExitCode(), 3);
}

TEST_F(ApplicationTest, QuitSavesTheSettingsStore) {
    auto file = Application::PersistentDataPath() / "settings.json";
    SettingsStore::SetCurrent(std::make_shared<SettingsStore>(file));
    Application::SubscribeQuitting([] { SettingsStore::Current().SetInt("LastExit", 1); });
    Application::Quit();
    EXPECT_EQ(SettingsStore(file).GetInt("LastExit"), 1);
}

TEST_F(ApplicationTest, StateAndRestart) {
    EXPECT_TRUE(Application::IsPlaying());
    Application::SetIsPlaying(false);
    Application::SetTargetFrameRate(60);
    Application::SetRunInBackground(true);
    Application::OpenURL("https://example.invalid/page?a=1");
    EXPECT_FALSE(Application::IsPlaying());
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_TRUE(Application::RunInBackground());
    EXPECT_EQ(Application::OpenedURLs(), (std::vector<std::string>{"https://example.invalid/page?a=1"}));
    Application::SetTargetFrameRate(0);
    EXPECT_EQ(Application::TargetFrameRate(), -1);

    auto folder = Application::PersistentDataPath();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    bool notified = false;
    Application::SubscribeQuitting([&] { notified = true; });
    Application::Quit();

    // A fresh start without a data folder of its own gets a new temporary one.
    Host::Shutdown();
    Host::Initialize(test::TestHostConfig());
    EXPECT_TRUE(Application::IsPlaying());
    EXPECT_FALSE(Application::IsQuitting());
    EXPECT_EQ(Application::TargetFrameRate(), -1);
    EXPECT_FALSE(Application::RunInBackground());
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_FALSE(std::filesystem::exists(folder));  // the temporary folder went with the reset
    EXPECT_NE(Application::PersistentDataPath(), folder);
    notified = false;
    Application::Quit();
    EXPECT_FALSE(notified);  // subscribers were dropped

    auto chosen = Application::PersistentDataPath() / "chosen";
    Application::SetPersistentDataPath(chosen);
    EXPECT_EQ(Application::PersistentDataPath(), chosen);
    EXPECT_THROW(Application::SetPersistentDataPath(""), ArgumentError);
}

// Start hooks registered by a test, removed again when it ends.
class TestStartHooks {
  public:
    ~TestStartHooks() {
        for (auto token : m_tokens)
            Application::UnregisterStartHook(token);
    }
    Application::StartHookToken Add(std::function<void()> hook) {
        m_tokens.push_back(Application::RegisterStartHook(std::move(hook)));
        return m_tokens.back();
    }

  private:
    std::vector<Application::StartHookToken> m_tokens;
};

TEST_F(ApplicationTest, StartHooksRunInOrderOnEachCallOnly) {
    std::vector<std::string> ran;
    TestStartHooks hooks;
    hooks.Add([&] { ran.push_back("a"); });
    hooks.Add([&] {
        ran.push_back("b");
        throw InvalidOperationError("b failed");
    });
    Application::StartHookToken cToken = hooks.Add([&] { ran.push_back("c"); });
    Frames(2);
    EXPECT_TRUE(ran.empty());  // the frame loop never runs them

    Application::RunStartHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(log().Contains(LogLevel::Error, DescribeException(InvalidOperationError("b failed"))));

    ran.clear();
    EXPECT_TRUE(Application::UnregisterStartHook(cToken));
    EXPECT_FALSE(Application::UnregisterStartHook(cToken));
    RestartHost();  // keeps the hooks
    Application::RunStartHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(Application::RegisterStartHook(nullptr), ArgumentError);
}

TEST_F(ApplicationTest, StartHooksChangedWhileTheyRun) {
    std::vector<std::string> ran;
    TestStartHooks hooks;
    Application::StartHookToken second = 0;
    hooks.Add([&] {
        ran.push_back("first");
        Application::UnregisterStartHook(second);
        hooks.Add([&] { ran.push_back("added"); });
    });
    second = hooks.Add([&] { ran.push_back("second"); });
    Application::RunStartHooks();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});  // removed: skipped; added: next time
    ran.clear();
    Application::RunStartHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));
}

}  // namespace
}  // namespace kavo::platform
