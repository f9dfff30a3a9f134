/*
 * Checks the application's static state: quitting, settings saved on quit, start hooks, and the
 * reset that a host restart brings. Quit callbacks and start hooks are both held by Subscription
 * handles, and both lists may be changed by a callback while they are being walked. A callback
 * that throws is logged and the walk goes on. Quit callbacks are dropped by a host shutdown, while
 * start hooks survive a restart, so the tests must unregister their own.
 */
#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include <memory>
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
    // Declared before the first subscriber because that lambda captures it by reference; it is
    // filled in afterwards, before Quit runs the lambda.
    Subscription second;
    Subscription first = Application::SubscribeQuitting([&] {
        calls.push_back(std::string("first sees quitting=") + (Application::IsQuitting() ? "yes" : "no"));
        second.Reset();  // removed during the walk: skipped
    });
    second = Application::SubscribeQuitting([&] { calls.push_back("second"); });
    // Sits between the first and last subscribers to show that an exception is logged and does not
    // stop those behind it.
    Subscription throwing =
        Application::SubscribeQuitting([] { throw InvalidOperationError("subscriber failed"); });
    Subscription removed = Application::SubscribeQuitting([&] { calls.push_back("removed"); });
    Subscription last = Application::SubscribeQuitting([&] {
        calls.push_back("last");
        Application::Quit();  // re-entrant: ignored
    });
    removed.Reset();
    EXPECT_FALSE(removed.IsActive());
    EXPECT_THROW((void)Application::SubscribeQuitting(nullptr), ArgumentError);

    EXPECT_FALSE(Application::IsQuitting());
    // The nested Quit() in the last subscriber must not replace this exit code with its own
    // default.
    Application::Quit(3);
    EXPECT_TRUE(Application::IsQuitting());
    EXPECT_EQ(Application::ExitCode(), 3);
    // Of five subscribers, two leave a line: one was removed before the walk, one during it, and
    // one threw. The flag still reads false inside a callback and turns true afterwards.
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
    // The callback changes the store but does not save it. The value reaches the file only if
    // quitting saves after the subscribers have run.
    Subscription save =
        Application::SubscribeQuitting([] { SettingsStore::Current().SetInt("LastExit", 1); });
    Application::Quit();
    // A second store opened on the same path reads what is on disk, not the memory of the current
    // store.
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
    // Zero is not kept as a rate: it reads back as -1, the value a fresh start also has.
    Application::SetTargetFrameRate(0);
    EXPECT_EQ(Application::TargetFrameRate(), -1);

    auto folder = Application::PersistentDataPath();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    bool notified = false;
    Subscription notify = Application::SubscribeQuitting([&] { notified = true; });
    // Quitting first makes the checks after the restart meaningful, since the quitting flag has to
    // go from true back to false.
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
    // The first Quit set this to true, so it is cleared to see whether the old subscriber is
    // called again.
    notified = false;
    Application::Quit();
    EXPECT_FALSE(notified);  // subscribers were dropped
    EXPECT_FALSE(notify.IsActive());

    auto chosen = Application::PersistentDataPath() / "chosen";
    Application::SetPersistentDataPath(chosen);
    EXPECT_EQ(Application::PersistentDataPath(), chosen);
    EXPECT_THROW(Application::SetPersistentDataPath(""), ArgumentError);
}

// Start hooks registered by a test, removed again when it ends.
class TestStartHooks {
  public:
    // Returns a reference that stays valid as more hooks are added: growing the vector moves the
    // pointers, not the subscriptions they own. The tests keep such references and even call this
    // from a running hook.
    Subscription& Add(Delegate<void()> hook) {
        m_hooks.push_back(std::make_unique<Subscription>(Application::RegisterStartHook(std::move(hook))));
        return *m_hooks.back();
    }

  private:
    std::vector<std::unique_ptr<Subscription>> m_hooks;
};

TEST_F(ApplicationTest, StartHooksRunInOrderOnEachCallOnly) {
    std::vector<std::string> ran;
    // Declared after the vector its hooks write to, so the hooks are unregistered before that
    // vector is destroyed.
    TestStartHooks hooks;
    hooks.Add([&] { ran.push_back("a"); });
    // Records its name before throwing, so the list shows both that it ran and that c still ran
    // after it.
    hooks.Add([&] {
        ran.push_back("b");
        throw InvalidOperationError("b failed");
    });
    Subscription& c = hooks.Add([&] { ran.push_back("c"); });
    Frames(2);
    EXPECT_TRUE(ran.empty());  // the frame loop never runs them

    Application::RunStartHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(log().Contains(LogLevel::Error, DescribeException(InvalidOperationError("b failed"))));

    ran.clear();
    c.Reset();
    EXPECT_FALSE(c.IsActive());
    RestartHost();  // keeps the hooks
    Application::RunStartHooks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW((void)Application::RegisterStartHook(nullptr), ArgumentError);

    {
        const StartHook scoped([&] { ran.push_back("scoped"); });
        ran.clear();
        Application::RunStartHooks();
        EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "scoped"}));
    }
    ran.clear();
    Application::RunStartHooks();  // a StartHook unregisters when it goes
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ApplicationTest, StartHooksChangedWhileTheyRun) {
    std::vector<std::string> ran;
    TestStartHooks hooks;
    // The first hook needs the second one's subscription, which does not exist yet. The pointer is
    // set before the hooks run.
    Subscription* second = nullptr;
    hooks.Add([&] {
        ran.push_back("first");
        second->Reset();
        hooks.Add([&] { ran.push_back("added"); });
    });
    second = &hooks.Add([&] { ran.push_back("second"); });
    Application::RunStartHooks();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});  // removed: skipped; added: next time
    ran.clear();
    Application::RunStartHooks();
    // The first hook runs again here and registers another "added" hook, but that one also waits
    // for the next call, so the name appears once.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));
}

}  // namespace
}  // namespace kavo::platform
