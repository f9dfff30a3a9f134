/*
 * Pins down how registry-backed singletons live and die: first access, disposal by object or by
 * registry, quitting and a host restart. The test types append their hook calls to the shared
 * g_events, so a test compares the exact sequence of calls. Inst() gives null until
 * SingletonMgr::Initialize() has run, so a test that wants instances calls that first.
 */
#include "foundation/singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/component_singleton.h"
#include "foundation/disposer.h"
#include "foundation/singleton_mgr.h"
#include "platform/engine/application.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Application;
using platform::LogLevel;

// Outlives each test, hence the clear in SetUp(); leftover entries would break the whole-list
// comparisons.
std::vector<std::string> g_events;

// Self reaches both Singleton and TypeOf, so one template gives each type its own instance and its
// own event names, such as "Alpha.init".
template <class Self>
struct Recorded : Singleton<Self> {
    void OnInitSingleton() override { g_events.push_back(TypeOf<Self>().Name() + ".init"); }
    void OnUseSingleton() override { g_events.push_back(TypeOf<Self>().Name() + ".use"); }
    void OnDispose() override { g_events.push_back(TypeOf<Self>().Name() + ".dispose"); }
};
struct Alpha : Recorded<Alpha> {};
struct Beta : Recorded<Beta> {};

// Records its disposal only, so no "Gamma.init" or "Gamma.use" turns up in an expected list.
struct Gamma : ComponentSingleton<Gamma> {
  protected:
    void OnDispose() override { g_events.push_back("Gamma.dispose"); }
};

// A Disposer outside the registry. It counts runs of the hook, not calls of Dispose().
struct Plain : Disposer {
    int disposals = 0;

  protected:
    void OnDispose() override { ++disposals; }
};

class SingletonTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        g_events.clear();
    }
};

TEST_F(SingletonTest, NothingIsMadeBeforeInitialize) {
    EXPECT_TRUE(SingletonMgr::Disposing());
    EXPECT_EQ(Alpha::Inst(), nullptr);
    EXPECT_EQ(Gamma::Inst(), nullptr);
    EXPECT_FALSE(Alpha::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);
    // One error for each refused Inst(); the Exist() and Count() calls add none.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{" Alpha 单例管理器已释放或未初始化 禁止使用",
                                        " Gamma 单例管理器已释放或未初始化 禁止使用"}));
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SingletonTest, InstMakesOneInstanceAndUsesItOnEveryAccess) {
    SingletonMgr::Initialize();
    auto first = Alpha::Inst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Alpha::Inst(), first);
    EXPECT_TRUE(Alpha::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 1);
    EXPECT_TRUE(SingletonMgr::Contains(first.get()));
    // The first Inst() runs init and then use, the second only use; Exist(), Count() and
    // Contains() leave no event.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Alpha.init", "Alpha.use", "Alpha.use"}));
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(SingletonTest, DisposeTwiceDisposesOnce) {
    SingletonMgr::Initialize();
    auto alpha = Alpha::Inst();
    // Drops the init and use events of Inst(), leaving only disposal to compare.
    g_events.clear();
    EXPECT_TRUE(alpha->Dispose());
    EXPECT_FALSE(alpha->Dispose());
    EXPECT_TRUE(alpha->Disposed());
    EXPECT_EQ(g_events, std::vector<std::string>{"Alpha.dispose"});
    EXPECT_FALSE(Alpha::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);

    EXPECT_TRUE(Alpha::DisposeInst());  // no instance
    auto fresh = Alpha::Inst();
    // alpha still owns the disposed object, so its address cannot be reused and inequality proves
    // a new object.
    EXPECT_NE(fresh, alpha);
    EXPECT_TRUE(Alpha::DisposeInst());
    EXPECT_TRUE(fresh->Disposed());

    Plain plain;
    EXPECT_TRUE(plain.Dispose());
    EXPECT_FALSE(plain.Dispose());
    EXPECT_EQ(plain.disposals, 1);
}

TEST_F(SingletonTest, RegistryDisposeDisposesEveryoneInRegistrationOrder) {
    SingletonMgr::Initialize();
    auto alpha = Alpha::Inst();
    auto gamma = Gamma::Inst();
    auto beta = Beta::Inst();
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(SingletonMgr::Count(), 3);
    g_events.clear();

    SingletonMgr::Dispose();
    // Registration happens at first access, so disposal follows the order of the Inst() calls
    // above and is not reversed.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Alpha.dispose", "Gamma.dispose", "Beta.dispose"}));
    EXPECT_TRUE(alpha->Disposed() && gamma->Disposed() && beta->Disposed());
    EXPECT_EQ(SingletonMgr::Count(), 0);
    EXPECT_TRUE(SingletonMgr::Disposing());

    // From here the log holds only the refused Inst() below, which is why the later error count is
    // 1.
    log().Clear();
    EXPECT_EQ(Alpha::Inst(), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{" Alpha 单例管理器已释放或未初始化 禁止使用"});
    Frames(1);  // the component's object goes; its destroy handler finds nothing left to unregister
    EXPECT_FALSE(Gamma::Exist());
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);  // disposed: no destroy-guard error

    // Disposal is not final while the game runs: Initialize() opens the registry again and Inst()
    // makes a new object.
    SingletonMgr::Initialize();
    auto again = Alpha::Inst();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, alpha);
}

TEST_F(SingletonTest, QuittingFreezesTheRegistry) {
    SingletonMgr::Initialize();
    auto alpha = Alpha::Inst();
    Application::Quit();
    // While quitting, this leaves the instance, the count and the Disposing() state as they were.
    SingletonMgr::Dispose();
    EXPECT_FALSE(alpha->Disposed());
    EXPECT_EQ(SingletonMgr::Count(), 1);
    EXPECT_FALSE(SingletonMgr::Disposing());

    // A registry disposed before quitting cannot be brought back while quitting.
    RestartHost();
    SingletonMgr::Initialize();
    // Must come before Quit(), since the first half shows that Dispose() has no effect once
    // quitting has begun.
    SingletonMgr::Dispose();
    Application::Quit();
    log().Clear();
    SingletonMgr::Initialize();
    EXPECT_TRUE(SingletonMgr::Disposing());
    EXPECT_EQ(log().Texts(LogLevel::Info), std::vector<std::string>{"正在退出游戏 禁止初始化"});
}

// A T made outside Inst() (its constructor is public) must not take the real instance down with it.
TEST_F(SingletonTest, DisposingAStrayInstanceLeavesTheRegisteredOneAlone) {
    SingletonMgr::Initialize();
    auto alpha = Alpha::Inst();
    // Bypasses Inst(), so the object is never registered, yet its own first Dispose() still
    // succeeds.
    auto stray = std::make_shared<Alpha>();
    EXPECT_TRUE(stray->Dispose());
    EXPECT_TRUE(Alpha::Exist());
    EXPECT_EQ(Alpha::Inst(), alpha);
    EXPECT_TRUE(SingletonMgr::Contains(alpha.get()));

    SingletonMgr::Dispose();
    EXPECT_TRUE(alpha->Disposed());
}

TEST_F(SingletonTest, WorldResetAndRegistryResetLeaveNoInstanceBehind) {
    SingletonMgr::Initialize();
    // Weak pointers, because a shared_ptr held here would keep the object alive and expired()
    // could not become true.
    std::weak_ptr<Alpha> alpha = Alpha::Inst();
    std::weak_ptr<Gamma> gamma = Gamma::Inst();
    RestartHost();
    EXPECT_FALSE(Alpha::Exist());
    EXPECT_FALSE(Gamma::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);
    EXPECT_TRUE(SingletonMgr::Disposing());
    EXPECT_TRUE(alpha.expired());
    EXPECT_TRUE(gamma.expired());

    SingletonMgr::Initialize();
    EXPECT_NE(Alpha::Inst(), nullptr);
    EXPECT_NE(Gamma::Inst(), nullptr);
    EXPECT_EQ(SingletonMgr::Count(), 2);
}

}  // namespace
}  // namespace kavo
