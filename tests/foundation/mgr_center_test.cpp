#include "foundation/mgr_center.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/mgr_singleton.h"
#include "foundation/singleton_mgr.h"
#include "platform/async/task_completion_source.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

std::vector<std::string> g_calls;

// A manager taking all three frame calls; its initialisation answers `initResult`, or waits for `gate`.
template <class Self>
struct Recording : MgrSingleton<Self>, IManagerUpdate, IManagerLateUpdate, IManagerFixedUpdate {
    static std::string Name() { return TypeOf<Self>().Name(); }
    void ManagerUpdate() override {
        g_calls.push_back(Name() + ".update");
        if (onUpdate) onUpdate();
    }
    void ManagerLateUpdate() override {
        g_calls.push_back(Name() + ".late");
        if (onLateUpdate) onLateUpdate();
    }
    void ManagerFixedUpdate() override { g_calls.push_back(Name() + ".fixed"); }

    std::optional<TaskCompletionSource<bool>> gate;
    bool initResult = true;
    bool initThrows = false;
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;

  protected:
    Task<bool> MgrAsyncInit() override {
        if (initThrows) throw std::runtime_error("init broke");
        if (gate) return gate->GetTask();
        return Task<bool>::FromResult(initResult);
    }
    void OnDispose() override { g_calls.push_back(Name() + ".dispose"); }
};

struct Audio : Recording<Audio> {};
struct Input : Recording<Input> {};
struct Net : Recording<Net> {};

// Only the update interface, written from scratch: no flags for the centre to read, no async init.
struct Bare : IManagerUpdate {
    bool Disposed() const override { return disposed; }
    bool Dispose() override {
        if (disposed) return false;
        disposed = true;
        return true;
    }
    bool InitedSucceed() const override { return true; }
    bool Enabled() const override { return true; }
    void ManagerUpdate() override { g_calls.push_back("Bare.update"); }
    bool disposed = false;
};

// A component singleton that implements the update interface: the centre leaves it to the engine.
struct Ticker : ComponentSingleton<Ticker>, IManagerUpdate {
    void ManagerUpdate() override { g_calls.push_back("Ticker.update"); }
};

std::string Green(const std::string& name, int ms) {
    return "<color=green>MgrCenter: 管理器[<color=Brown>" + name + "</color>]初始化耗时 " +
           std::to_string(ms) + " 毫秒</color>";
}
std::string Red(const std::string& name) {
    return "<color=red>MgrCenter: 管理器[<color=Brown>" + name + "</color>]初始化失败</color>";
}
std::string Started(const std::string& name) {
    return "<color=navy>MgrCenter: 管理器[<color=Brown>" + name + "</color>]启动完毕</color>";
}
std::string Removed(const std::string& name) {
    return "<color=navy>MgrCenter: 管理器[<color=Brown>" + name + "</color>]移除</color>";
}

class MgrCenterTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        g_calls.clear();
        SingletonMgr::Initialize();
        center = MgrCenter::Inst();
        ASSERT_NE(center, nullptr);
        world().GetClock().SetFixedDeltaTime(0.02f);
    }
    // One frame with exactly one fixed step.
    void Frame() { Frames(1, 0.02); }
    bool RegisterNow(std::shared_ptr<IManager> manager) {
        return center->Register(std::move(manager)).Result();
    }
    const MgrCenter::MgrCore& Core() const { return *center->GetMgrCore(); }

    std::shared_ptr<MgrCenter> center;
};

TEST_F(MgrCenterTest, RegistrationAwaitsInitialisationWithItsTimingLine) {
    auto audio = Audio::Inst();
    audio->gate.emplace();
    Task<bool> registered = center->Register(audio);
    EXPECT_FALSE(registered.IsCompleted());
    EXPECT_TRUE(Core().IsInitializing(audio.get()));
    Frames(3, 1.0 / 60.0);
    audio->gate->SetResult(true);

    ASSERT_TRUE(registered.IsCompleted());
    EXPECT_TRUE(registered.Result());
    EXPECT_EQ(log().Texts(), (std::vector<std::string>{Green("Audio", 50), Started("Audio")}));
    EXPECT_TRUE(audio->InitedSucceed());
    EXPECT_FALSE(Core().IsInitializing(audio.get()));
    EXPECT_TRUE(Core().Contains(audio.get()));
    EXPECT_EQ(Core().UpdateCount(), 1);
    EXPECT_EQ(Core().LateUpdateCount(), 1);
    EXPECT_EQ(Core().FixedUpdateCount(), 1);

    // A manager without asynchronous initialisation has no timing line.
    log().Clear();
    EXPECT_TRUE(RegisterNow(std::make_shared<Bare>()));
    EXPECT_EQ(log().Texts(), std::vector<std::string>{Started("Bare")});
}

TEST_F(MgrCenterTest, RefusedRegistrationsAreQueuedAsFailed) {
    // Registered twice.
    auto audio = Audio::Inst();
    EXPECT_TRUE(RegisterNow(audio));
    log().Clear();
    EXPECT_FALSE(RegisterNow(audio));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"已存在Mgr Audio 请勿重复注册"});

    // The second registration while the first still waits for its initialisation.
    log().Clear();
    auto input = Input::Inst();
    input->gate.emplace();
    Task<bool> first = center->Register(input);
    EXPECT_FALSE(RegisterNow(input));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"Input 请等待异步初始化中的管理器  请检查是否调用错误"});
    input->gate->SetResult(true);
    EXPECT_TRUE(first.Result());

    // An initialisation that answers false: the manager stays "initialising", so a retry is refused.
    log().Clear();
    auto net = Net::Inst();
    net->initResult = false;
    EXPECT_FALSE(RegisterNow(net));
    EXPECT_EQ(log().Texts(), (std::vector<std::string>{"Net 初始化失败", Green("Net", 0), Red("Net")}));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"Net 初始化失败"});
    EXPECT_FALSE(net->InitedSucceed());
    EXPECT_TRUE(Core().IsInitializing(net.get()));
    log().Clear();
    net->initResult = true;
    EXPECT_FALSE(RegisterNow(net));
    EXPECT_EQ(log().Texts(), std::vector<std::string>{"Net 请等待异步初始化中的管理器  请检查是否调用错误"});
    EXPECT_FALSE(Core().Contains(net.get()));

    ASSERT_EQ(center->GetFailInitedCount(), 4);
    EXPECT_EQ(center->GetFailInitedMgr(), audio);
    const std::vector<std::shared_ptr<IManager>> rest = {input, net, net};
    EXPECT_EQ(center->GetFailInitedMgrList(), rest);
    EXPECT_EQ(center->GetFailInitedCount(), 0);
    EXPECT_THROW(center->GetFailInitedMgr(), InvalidOperationError);
}

TEST_F(MgrCenterTest, AnInitialisationThatThrowsFaultsTheRegistration) {
    auto audio = Audio::Inst();
    audio->initThrows = true;
    Task<bool> registered = center->Register(audio);
    ASSERT_TRUE(registered.IsFaulted());
    EXPECT_THROW(registered.Result(), std::runtime_error);
    EXPECT_EQ(center->GetFailInitedCount(), 0);
    EXPECT_TRUE(Core().IsInitializing(audio.get()));
    EXPECT_FALSE(audio->InitedSucceed());

    EXPECT_TRUE(center->Register(nullptr).IsFaulted());
}

TEST_F(MgrCenterTest, OnlyEnabledManagersAreForwardedInRegistrationOrder) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    auto ticker = Ticker::Inst();
    EXPECT_TRUE(RegisterNow(input));
    EXPECT_TRUE(RegisterNow(audio));
    EXPECT_TRUE(RegisterNow(ticker));
    EXPECT_EQ(Core().Count(), 3);
    EXPECT_EQ(Core().UpdateCount(), 2);  // not the component singleton

    Frame();
    EXPECT_TRUE(g_calls.empty());  // nothing enables a manager by itself

    audio->SetEnabled(true);
    input->SetEnabled(true);
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Input.fixed", "Audio.fixed", "Input.update", "Audio.update",
                                                 "Input.late", "Audio.late"}));
    g_calls.clear();
    audio->SetEnabled(false);
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Input.fixed", "Input.update", "Input.late"}));

    // Flags are read as the walk reaches each manager.
    g_calls.clear();
    input->onUpdate = [&] { audio->SetEnabled(true); };
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Input.fixed", "Input.update", "Audio.update", "Input.late",
                                                 "Audio.late"}));
}

TEST_F(MgrCenterTest, AThrowingManagerIsLoggedEveryFrameAndTheWalkGoesOn) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    RegisterNow(audio);
    RegisterNow(input);
    audio->SetEnabled(true);
    input->SetEnabled(true);
    audio->onUpdate = [] { throw std::runtime_error("boom"); };
    log().Clear();
    Frame();
    Frame();
    // The manager's prefix, then the one text of a logged exception (type and message, for the trace).
    const std::string line = "管理器=Audio, err=std::runtime_error: boom";
    EXPECT_EQ(log().Texts(LogLevel::Error), (std::vector<std::string>{line, line}));
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "Input.update"), 2);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "Audio.late"), 2);
}

TEST_F(MgrCenterTest, AManagerRegisteredDuringTheWalkIsReachedInTheSamePass) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    auto bare = std::make_shared<Bare>();
    RegisterNow(audio);
    audio->SetEnabled(true);
    input->SetEnabled(true);
    audio->onUpdate = [&] {
        if (!Core().Contains(input.get())) {
            center->Register(input).Forget();
            center->Register(bare).Forget();
        }
    };
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Audio.fixed", "Audio.update", "Input.update", "Bare.update",
                                                 "Audio.late", "Input.late"}));
}

TEST_F(MgrCenterTest, DisposedManagersLeaveAfterTheNextUpdateWalk) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    auto bare = std::make_shared<Bare>();
    RegisterNow(audio);
    RegisterNow(input);
    RegisterNow(bare);
    audio->SetEnabled(true);
    input->SetEnabled(true);
    // Disposed during the late walk of frame 1: its own late call is skipped, and it stays listed
    // through the fixed step of frame 2, to leave after that frame's update walk.
    audio->onLateUpdate = [&] { input->Dispose(); };
    log().Clear();
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Audio.fixed", "Input.fixed", "Audio.update", "Input.update",
                                                 "Bare.update", "Audio.late", "Input.dispose"}));
    EXPECT_EQ(Core().Count(), 3);
    EXPECT_EQ(Core().LateUpdateCount(), 2);
    g_calls.clear();
    audio->onLateUpdate = nullptr;
    bare->Dispose();  // a manager without readable flags is asked every time
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Audio.fixed", "Audio.update", "Audio.late"}));
    EXPECT_EQ(log().Texts(), (std::vector<std::string>{Removed("Bare"), Removed("Input")}));
    EXPECT_EQ(Core().Count(), 1);
    EXPECT_EQ(Core().UpdateCount(), 1);
    EXPECT_EQ(Core().LateUpdateCount(), 1);
    EXPECT_EQ(Core().FixedUpdateCount(), 1);

    // A manager that comes in already disposed leaves after the next update walk too.
    auto net = Net::Inst();
    net->Dispose();
    Frame();
    EXPECT_TRUE(RegisterNow(net));
    log().Clear();
    Frame();
    EXPECT_EQ(log().Texts(), std::vector<std::string>{Removed("Net")});
    EXPECT_EQ(Core().Count(), 1);
}

TEST_F(MgrCenterTest, DisposingTheCentreDisposesItsManagersLastFirst) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    auto net = Net::Inst();
    RegisterNow(audio);
    RegisterNow(input);
    RegisterNow(net);
    audio->SetEnabled(true);
    input->Dispose();  // already disposed: left alone
    g_calls.clear();
    log().Clear();

    EXPECT_TRUE(MgrCenter::DisposeInst());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Net.dispose", "Audio.dispose"}));
    EXPECT_EQ(log().Texts(), std::vector<std::string>{"<color=navy>MgrCenter: 关闭MgrCenter</color>"});
    EXPECT_EQ(center->GetMgrCore(), nullptr);
    g_calls.clear();
    center->Update();
    center->LateUpdate();
    center->FixedUpdate();
    EXPECT_TRUE(g_calls.empty());
}

// Until the end of the frame Inst() still returns the disposed centre: registering there must be refused,
// not crash on the dropped core.
TEST_F(MgrCenterTest, RegisteringWithADisposedCentreIsRefused) {
    EXPECT_TRUE(MgrCenter::DisposeInst());
    auto same = MgrCenter::Inst();
    ASSERT_EQ(same, center);
    log().Clear();
    auto audio = Audio::Inst();
    EXPECT_FALSE(RegisterNow(audio));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"MgrCenter已释放 禁止注册管理器 Audio"});
    EXPECT_EQ(center->GetFailInitedCount(), 1);
    EXPECT_FALSE(audio->InitedSucceed());

    Frame();
    auto fresh = MgrCenter::Inst();
    ASSERT_NE(fresh, center);
    EXPECT_TRUE(fresh->Register(audio).Result());
}

// A manager that disposes the centre from inside its update must not pull the core out from under the walk.
TEST_F(MgrCenterTest, DisposingTheCentreFromAnUpdateIsSafe) {
    auto audio = Audio::Inst();
    auto input = Input::Inst();
    RegisterNow(audio);
    RegisterNow(input);
    audio->SetEnabled(true);
    input->SetEnabled(true);
    audio->onUpdate = [] { MgrCenter::DisposeInst(); };
    log().Clear();
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Audio.fixed", "Input.fixed", "Audio.update",
                                                 "Input.dispose", "Audio.dispose"}));
    // The walk that was under way still ends with its removal pass, the last registered first.
    EXPECT_EQ(log().Texts(LogLevel::Info),
              (std::vector<std::string>{"<color=navy>MgrCenter: 关闭MgrCenter</color>", Removed("Input"),
                                        Removed("Audio")}));
    Frame();
    EXPECT_FALSE(MgrCenter::Exist());
}

}  // namespace
}  // namespace kavo
