// The window system, the object-pool spawner and the timers of the game framework.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/resource_package.h"
#include "platform/gameframework/spawner.h"
#include "platform/gameframework/timer.h"
#include "platform/gameframework/window_system.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "support/kavo_test.h"
#include "tests/platform/assets/assets_test_util.h"

namespace kavo::test {
namespace {

namespace assets = platform::assets;
using platform::SceneObject;
using platform::gameframework::OpenWindowOperation;
using platform::gameframework::Spawner;
using platform::gameframework::SpawnHandle;
using platform::gameframework::Timer;
using platform::gameframework::UIWindow;
using platform::gameframework::WindowSystem;

// The window system creates the windows, so their hooks find the running test's list through this
// pointer. It is null outside a test.
std::vector<std::string>* g_hooks = nullptr;

class HookWindow : public UIWindow {
  public:
    void OnCreate() override { Note("create"); }
    void OnRefresh() override { Note("refresh"); }
    void OnUpdate() override { Note("update"); }
    void OnDestroy() override { Note("destroy"); }

  private:
    void Note(const char* what) {
        // A window still open at the end of a test may run its destroy hook after TearDown has
        // cleared the pointer; that call is dropped.
        if (g_hooks) g_hooks->push_back(WindowName() + ":" + what);
    }
};
// Same hooks under another class. Windows are looked up by class, so this one can be open beside a
// HookWindow made from the same template.
class OtherWindow : public HookWindow {};

// A package "Game" of loose files, in editor simulation.
class FrameworkTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        g_hooks = &hooks;
        // Three nested objects, so that a child path of two parts, "bg/info", can be looked up
        // from the window's root.
        WriteText(
            dir / "src/Game/UIPanel.template",
            R"({"objects":[{"name":"UIPanel","rectTransform":{},"children":[{"name":"bg","rectTransform":{},
                      "children":[{"name":"info","rectTransform":{}}]}]}]})");
        WriteText(dir / "src/Game/bullet.template", R"({"objects":[{"name":"bullet"}]})");
        // Exists as an asset but does not hold a template, which makes opening it fail differently
        // from a missing location.
        WriteText(dir / "src/Game/notes.txt", "not a template");
        assets::AssetSystem::SetEditorSourceRoot(dir / "src");
        assets::AssetSystem::Initialize();
        auto package = assets::AssetSystem::CreatePackage("Game");
        assets::EditorSimulateModeParameters p;
        p.SimulateSourceFolder =
            assets::EditorSimulateModeHelper::SimulateBuild("BuiltinBuildPipeline", "Game");
        package->InitializeAsync(p);
        // Initialisation is asynchronous; the frame lets it go ahead before the package is used.
        Frames(1);
        // Windows are opened by location alone, with no package named, so a default has to be set.
        assets::AssetSystem::SetDefaultPackage(package);
    }
    void TearDown() override {
        // Cleared before the base class tears down, so that a late hook cannot write to a list
        // that is about to go away.
        g_hooks = nullptr;
        KavoTest::TearDown();
    }
    // A quarter second is exact in binary, so four steps add up to exactly one second.
    void Step() { world().Step(0.25); }
    // The error lines logged so far that begin with `prefix`.
    std::vector<std::string> ErrorsStartingWith(const std::string& prefix) {
        // The tests match the fixed start of a message and leave the cause at its end open.
        std::vector<std::string> out;
        for (const std::string& text : log().Texts(platform::LogLevel::Error))
            if (text.starts_with(prefix)) out.push_back(text);
        return out;
    }
    // Gives up after 20 steps, or 5 s of game time. A failed ASSERT here leaves just this helper,
    // so the test that called it runs on.
    template <class Op>
    void RunUntilDone(const std::shared_ptr<Op>& op) {
        for (int i = 0; i < 20 && !op->IsDone(); ++i)
            Step();
        ASSERT_TRUE(op->IsDone());
    }

    TempDir dir;
    std::vector<std::string> hooks;
};

TEST_F(FrameworkTest, WindowsOpenByTemplateRefreshWhenReopenedAndCloseByClass) {
    auto op = WindowSystem::OpenWindowAsync<HookWindow>("UIPanel");
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(WindowSystem::OpenWindowAsync<HookWindow>("UIPanel"), op);  // still loading: the same open
    RunUntilDone(op);
    ASSERT_TRUE(op->Succeeded());
    auto* window = WindowSystem::GetWindow<HookWindow>();
    ASSERT_EQ(op->Window(), window);
    // A first open runs the refresh hook too, directly after create.
    EXPECT_EQ(hooks, (std::vector<std::string>{"UIPanel:create", "UIPanel:refresh"}));
    SceneObject* root = window->WindowRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "UIPanel");
    EXPECT_EQ(root->Parent(), &WindowSystem::Current().Root());
    EXPECT_EQ(WindowSystem::Current().Root().Name(), "UIRoot");
    // The path starts below the window's root, so "UIPanel" is not part of it.
    EXPECT_TRUE(window->FindUIElement("bg/info"));
    EXPECT_FALSE(window->FindUIElement("bg/none"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "The window UIPanel has no element 'bg/none'"));

    hooks.clear();
    Step();
    EXPECT_EQ(hooks, (std::vector<std::string>{"UIPanel:update"}));
    hooks.clear();
    // The window is already loaded, so the operation is finished on return and just the refresh
    // hook runs, with no second create.
    auto again = WindowSystem::OpenWindowAsync<HookWindow>("UIPanel");
    EXPECT_TRUE(again->Succeeded());
    EXPECT_EQ(hooks, (std::vector<std::string>{"UIPanel:refresh"}));

    // A second class has its own window, in front of the first.
    auto other = WindowSystem::OpenWindowAsync<OtherWindow>("UIPanel");
    RunUntilDone(other);
    // Index 1 places it after the first window, which has index 0.
    EXPECT_EQ(WindowSystem::GetWindow<OtherWindow>()->WindowRoot()->GetTransform().GetSiblingIndex(), 1);

    hooks.clear();
    // A Handle tells when its object has been destroyed; the raw root pointer could not be tested
    // after the close.
    platform::Handle<SceneObject> kept(root);
    WindowSystem::CloseWindow<HookWindow>();
    // The destroy hook and the removal from the system happen inside the call, while the scene
    // object goes with the next step.
    EXPECT_EQ(hooks, (std::vector<std::string>{"UIPanel:destroy"}));
    EXPECT_EQ(WindowSystem::GetWindow<HookWindow>(), nullptr);
    // The finished operation does not keep pointing at a closed window.
    EXPECT_EQ(op->Window(), nullptr);
    Step();
    EXPECT_FALSE(kept);
    hooks.clear();
    WindowSystem::CloseWindow<HookWindow>();  // not open: nothing
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(WindowSystem::Current().WindowCount(), 1u);
}

TEST_F(FrameworkTest, AWindowClosedWhileLoadingOrWithoutATemplateNeverRunsItsHooks) {
    auto op = WindowSystem::OpenWindowAsync<HookWindow>("UIPanel");
    WindowSystem::CloseWindow<HookWindow>();
    // Closing ends the pending open at once, as a failure, so whoever waits on it is not left
    // hanging.
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Succeeded());
    // Leaves time for the abandoned load to come in, which must not create a window after all.
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(WindowSystem::Current().WindowCount(), 0u);

    // One location does not exist, the other exists but is not a template. Both have to fail with
    // exactly one error line.
    for (const char* location : {"UIMissing", "notes.txt"}) {
        auto bad = WindowSystem::OpenWindowAsync<OtherWindow>(location);
        RunUntilDone(bad);
        EXPECT_FALSE(bad->Succeeded()) << location;
        const auto errors =
            ErrorsStartingWith(std::string("The window ") + location + " could not be opened: ");
        EXPECT_EQ(errors.size(), 1u) << location;
        EXPECT_EQ(WindowSystem::GetWindow<OtherWindow>(), nullptr);
    }
    EXPECT_TRUE(hooks.empty());
}

TEST_F(FrameworkTest, TheSpawnerPlacesCopiesAndTakesEachBackOnce) {
    auto spawner = Spawner::CreateSpawner("Game");
    // An unknown package throws right away, while a missing pool or template is reported through
    // the log.
    EXPECT_THROW(Spawner::CreateSpawner("Nowhere"), ArgumentError);
    EXPECT_FALSE(spawner->SpawnSync("bullet").IsValid());  // no pool yet
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "There is no ready pool of bullet to spawn from"));
    // One copy is made in advance and at most two are kept waiting.
    auto op = spawner->CreateGameObjectPoolAsync("bullet", false, 1, 2);
    // The second request leaves out the capacities and still gets the first one's operation, so a
    // location has one pool.
    EXPECT_EQ(spawner->CreateGameObjectPoolAsync("bullet"), op);
    RunUntilDone(op);
    ASSERT_TRUE(op->Succeeded());
    EXPECT_EQ(spawner->WaitingCount("bullet"), 1);

    auto room = SceneObject::Create("room");
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    SpawnHandle a = spawner->SpawnSync("bullet", room.Get(), {1, 2, 3}, turn);
    ASSERT_TRUE(a.IsValid());
    SceneObject* object = a.GameObject();
    EXPECT_EQ(object->Name(), "bullet(Clone)");
    EXPECT_EQ(object->Parent(), room.Get());
    EXPECT_TRUE(object->ActiveInHierarchy());
    EXPECT_EQ(object->GetTransform().Position(), Vector3(1, 2, 3));
    // Rotations are compared by the angle between them, since float arithmetic may not return the
    // same components.
    EXPECT_LT(Quaternion::Angle(object->GetTransform().Rotation(), turn), 1e-3f);
    EXPECT_EQ(spawner->WaitingCount("bullet"), 0);

    // Given back once, through whichever copy of the handle; the copy is reused for the next spawn.
    SpawnHandle copy = a;
    a.GiveBack();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(object->ActiveSelf());
    // Neither of these two calls may count: the pool holds one waiting copy afterwards, not three.
    copy.GiveBack();
    a.GiveBack();
    EXPECT_EQ(spawner->WaitingCount("bullet"), 1);
    SpawnHandle b = spawner->SpawnSync("bullet", room.Get());
    // The same scene object comes back under a new handle. Handles belong to one spawn, not to the
    // object, which is why a stays invalid.
    EXPECT_EQ(b.GameObject(), object);
    a.GiveBack();  // the old spawn stays spent: the new one is untouched
    EXPECT_TRUE(b.IsValid());

    // At most maxCapacity (2) copies wait; one more given back is destroyed.
    SpawnHandle c = spawner->SpawnSync("bullet", room.Get());
    SpawnHandle d = spawner->SpawnSync("bullet", room.Get());
    platform::Handle<SceneObject> third(d.GameObject());
    // The first return makes one waiting copy and the second makes two. The third finds the pool
    // full, so its object is destroyed by the next step.
    b.GiveBack();
    c.GiveBack();
    d.GiveBack();
    EXPECT_EQ(spawner->WaitingCount("bullet"), 2);
    Step();
    EXPECT_FALSE(third);

    // DestroyAll takes every copy, spawned or waiting; old handles do nothing.
    SpawnHandle e = spawner->SpawnSync("bullet", room.Get());
    platform::Handle<SceneObject> live(e.GameObject());
    spawner->DestroyAll();
    EXPECT_FALSE(e.IsValid());
    e.GiveBack();
    Step();
    EXPECT_FALSE(live);
    EXPECT_TRUE(spawner->PoolLocations().empty());
    // None of the copies placed under the room may be left behind.
    EXPECT_EQ(room->ChildCount(), 0);
}

TEST_F(FrameworkTest, PoolsFailForMissingTemplatesAndExpireWaitingCopies) {
    auto spawner = Spawner::CreateSpawner("Game");
    auto bad = spawner->CreateGameObjectPoolAsync("nothing");
    RunUntilDone(bad);
    EXPECT_FALSE(bad->Succeeded());
    EXPECT_EQ(ErrorsStartingWith("The pool of nothing could not be made: ").size(), 1u);
    // A pool that failed is not listed, so its location is not taken.
    EXPECT_TRUE(spawner->PoolLocations().empty());

    // One initial copy, room for ten, and waiting copies expire after 1.0 s.
    auto op = spawner->CreateGameObjectPoolAsync("bullet", false, 1, 10, 1.0);
    RunUntilDone(op);
    SpawnHandle a = spawner->SpawnSync("bullet");
    SpawnHandle b = spawner->SpawnSync("bullet");
    a.GiveBack();
    b.GiveBack();
    EXPECT_EQ(spawner->WaitingCount("bullet"), 2);
    // Five steps are 1.25 s, past the limit. Both copies are old enough to go, but the count does
    // not fall below the initial one.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(spawner->WaitingCount("bullet"), 1);  // the initial capacity stays
}

TEST(TimerTest, OneShotAndRepeatingTimersFireOnTheirTimes) {
    Timer once = Timer::CreateOneShotTimer(1.0);
    int fired = 0, calls = 0;
    // Both branches count the call; the comma expression then yields 1 for a firing and 0
    // otherwise. Eight updates cover 2 s, so a timer that repeated would have fired twice.
    while (calls < 8)
        fired += once.Update(0.25) ? (calls++, 1) : (calls++, 0);
    EXPECT_EQ(fired, 1);
    // Starts again from zero: three updates reach 0.75 s and the fourth completes the second.
    once.Reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(once.Update(0.25));
    EXPECT_TRUE(once.Update(0.25));
    EXPECT_TRUE(once.IsOver());

    // Sixty frames of 1/60 s make one second.
    Timer second = Timer::CreateOneShotTimer(1.0);
    int frame = 0;
    // Counts the updates that did not fire, so the firing one is added below. Rounding in the sum
    // of the float steps must not push the result to 61.
    while (!second.Update(1.0f / 60.0f))
        ++frame;
    EXPECT_EQ(frame + 1, 60);

    // A repeating timer carries the remainder over and fires at most once per update.
    Timer dots = Timer::CreateRepeatingTimer(0.2);
    std::vector<int> fires;
    // The sums run 0.125, 0.25 (fires, 0.05 left), 0.175, 0.3 (fires, 0.1 left), 0.225 (fires,
    // 0.025 left), and so on. The eighth reaches 0.2 and has to fire as well.
    for (int i = 1; i <= 10; ++i)
        if (dots.Update(0.125)) fires.push_back(i);
    EXPECT_EQ(fires, (std::vector<int>{2, 4, 5, 7, 8, 10}));
    // Five seconds span many intervals, yet the call reports a single firing.
    EXPECT_TRUE(dots.Update(5));
    EXPECT_FALSE(dots.IsOver());
    // Drops the carried time, so 0.1 s is again short of the interval.
    dots.Reset();
    EXPECT_FALSE(dots.Update(0.1));
}

}  // namespace
}  // namespace kavo::test
