/*
 * Checks the life cycle of two kinds of component singleton: one that Inst creates on demand on a
 * hidden scene object, and one that must be placed in a scene and registers itself with
 * SingletonMgr. Disposal only marks an instance; the object is destroyed and unregistered at the
 * end of the frame, which the tests reach with Frames(1). Destroying the object directly also
 * unregisters it but logs an error, unless the application is quitting. Results are read from the
 * captured log, the registry and the counters in the test components.
 */
#include "foundation/component_singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "platform/async/task_completion_source.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Application;
using platform::HideFlags;
using platform::LogLevel;
using platform::SceneObject;

// Counts the hooks that the base class calls, so a test can tell creation, use and disposal apart.
struct Counter : ComponentSingleton<Counter> {
    int inits = 0;
    int uses = 0;
    int disposals = 0;
    // Set to false to make ManagerAsyncInit report a failure.
    bool initResult = true;

  protected:
    void OnInitSingleton() override { ++inits; }
    void OnUseSingleton() override { ++uses; }
    void OnDispose() override { ++disposals; }
    // Returns a finished task, so the tests can read Result() without running a frame.
    Task<bool> MgrAsyncInit() override { return Task<bool>::FromResult(initResult); }
};

// Inst never creates this kind, so inits rises only for a component that was accepted as the
// instance.
struct Placed : ComponentSceneSingleton<Placed> {
    int inits = 0;

  protected:
    void OnInitSingleton() override { ++inits; }
};

// Tail of the error logged when a singleton is destroyed without being disposed first; the
// object's name goes in front. It tells the caller to use Dispose or DisposeInst instead of
// deleting the SceneObject.
const std::string kGuard = " 请调用 Dispose/DisposeInst 来移除Component单例 而非直接删除SceneObject对象";

class ComponentSingletonTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        world().Scenes().RegisterScene("Other", [](platform::Scene&) { SceneObject::Create("other root"); });
    }
    void LoadOther() {
        world().Scenes().LoadScene("Other");
        // Runs a frame so that the load has taken effect before the caller checks what survived
        // it.
        Frames(1);
    }
};

TEST_F(ComponentSingletonTest, OutsidePlayModeNothingIsReturned) {
    SingletonMgr::Initialize();
    Application::SetIsPlaying(false);
    EXPECT_EQ(Counter::Inst(), nullptr);
    EXPECT_EQ(Placed::Inst(), nullptr);
    // One error for each refused call, saying that the call is forbidden outside play mode.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"非运行时 禁止调用", "非运行时 禁止调用"}));
    EXPECT_EQ(SingletonMgr::Count(), 0);
}

TEST_F(ComponentSingletonTest, InstMakesAHiddenKeptObject) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(Counter::Inst(), counter);
    EXPECT_EQ(counter->inits, 1);
    // Every Inst call counts as a use, including the one that created the instance, while
    // initialisation ran just once.
    EXPECT_EQ(counter->uses, 2);
    SceneObject* object = counter->GetSceneObject();
    EXPECT_EQ(object->Name(), "[Singleton]Counter");
    EXPECT_EQ(Counter::GetCreateName(), "[Singleton]Counter");
    EXPECT_EQ(object->GetHideFlags(), HideFlags::HideAndDontSave);
    EXPECT_EQ(static_cast<int>(object->GetHideFlags()), 61);
    EXPECT_TRUE(SingletonMgr::Contains(counter.get()));

    // A scene load destroys ordinary objects, so the instance lives on only because its object is
    // marked to be kept.
    LoadOther();
    EXPECT_TRUE(counter->IsAlive());
    EXPECT_EQ(Counter::Inst(), counter);
    EXPECT_TRUE(log().Entries().empty());
}

// Destruction waits for the end of the frame: until then Inst() hands back the disposed instance.
TEST_F(ComponentSingletonTest, DisposedInstanceLastsUntilTheEndOfTheFrame) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    EXPECT_TRUE(Counter::DisposeInst());
    EXPECT_EQ(counter->disposals, 1);
    // The instance is already disposed, so a repeated Dispose reports false.
    EXPECT_FALSE(counter->Dispose());
    EXPECT_TRUE(Counter::Exist());
    EXPECT_EQ(Counter::Inst(), counter);
    // A non-null Inst() is not proof of a usable instance: code that can run in the same frame as
    // a disposal has to look at Disposed() too.
    EXPECT_TRUE(Counter::Inst()->Disposed());
    // The registry entry goes away with the object, not with the Dispose call.
    EXPECT_EQ(SingletonMgr::Count(), 1);

    Frames(1);
    EXPECT_FALSE(counter->IsAlive());
    EXPECT_FALSE(Counter::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);
    EXPECT_TRUE(log().Entries().empty());  // disposed first: no destroy-guard error

    auto fresh = Counter::Inst();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, counter);
    EXPECT_FALSE(fresh->Disposed());
}

TEST_F(ComponentSingletonTest, DestroyingTheObjectDirectlyLogsAndStillUnregisters) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    platform::Destroy(counter->GetSceneObject());
    Frames(1);
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"[Singleton]Counter" + kGuard});
    EXPECT_FALSE(Counter::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);
    // Direct destruction skips OnDispose, so cleanup written there does not run on this path.
    EXPECT_EQ(counter->disposals, 0);
}

// A T added by hand elsewhere is not the registered instance: destroying it must not unregister that.
TEST_F(ComponentSingletonTest, DestroyingAStrayComponentLeavesTheInstanceRegistered) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    auto strayObject = SceneObject::Create("stray");
    strayObject->AddComponent<Counter>();
    platform::Destroy(strayObject);
    Frames(1);
    // The guard also fires for a component that was never the registered instance, and it names
    // that component's own object.
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"stray" + kGuard});
    EXPECT_TRUE(Counter::Exist());
    EXPECT_EQ(Counter::Inst(), counter);
    EXPECT_TRUE(SingletonMgr::Contains(counter.get()));
}

TEST_F(ComponentSingletonTest, QuittingSilencesTheDestroyGuard) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    // Has to come before the frame in which the object is destroyed, because the guard looks at
    // the quitting state. Unregistering still happens.
    Application::Quit();
    platform::Destroy(counter->GetSceneObject());
    Frames(1);
    EXPECT_TRUE(log().Entries().empty());
    EXPECT_FALSE(Counter::Exist());
}

TEST_F(ComponentSingletonTest, ManagerAsyncInitOnce) {
    SingletonMgr::Initialize();
    auto counter = Counter::Inst();
    // Creating the instance is not enough: the flag turns true only after ManagerAsyncInit has
    // succeeded.
    EXPECT_FALSE(counter->InitedSucceed());
    EXPECT_TRUE(counter->Enabled());
    EXPECT_TRUE(counter->ManagerAsyncInit().Result());
    EXPECT_TRUE(counter->InitedSucceed());
    // A repeated call still yields true, but it logs that the singleton was already initialised.
    EXPECT_TRUE(counter->ManagerAsyncInit().Result());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"[Singleton]Counter已成功初始化过 请勿重复初始化"});

    log().Clear();
    // A component added by hand will do here, because the initialisation state belongs to the
    // component and the message uses its object's name.
    auto failing = SceneObject::Create("failing")->AddComponent<Counter>();
    failing->initResult = false;
    EXPECT_FALSE(failing->ManagerAsyncInit().Result());
    EXPECT_FALSE(failing->InitedSucceed());
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"failing 初始化失败"});
}

TEST_F(ComponentSingletonTest, SceneSingletonRegistersItselfWhenPlaced) {
    SingletonMgr::Initialize();
    // Nothing has been placed yet, so Inst logs an error and returns null instead of creating an
    // object.
    EXPECT_EQ(Placed::Inst(), nullptr);
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        std::vector<std::string>{
            " Placed g_inst == null 这个是ComponentSceneSingleton 需要自己创建对象的单例 不会自动创建"});
    log().Clear();

    auto first = SceneObject::Create("placed")->AddComponent<Placed>();
    EXPECT_EQ(Placed::Inst(), first);
    EXPECT_EQ(first->inits, 1);
    // Registration renames the object from "placed" but leaves it visible, unlike an object made
    // by Inst.
    EXPECT_EQ(first->GetSceneObject()->Name(), "[Singleton]Placed");
    EXPECT_EQ(first->GetSceneObject()->GetHideFlags(), HideFlags::None);
    EXPECT_TRUE(SingletonMgr::Contains(first.Get()));

    // A second one destroys its own object (and, being undisposed and kept, trips the destroy guard).
    auto secondObject = SceneObject::Create("second");
    auto second = secondObject->AddComponent<Placed>();
    // The duplicate is turned away before initialisation and is not renamed, which is why the
    // guard error below says "second".
    EXPECT_EQ(second->inits, 0);
    Frames(1);
    // The handle tests false once its object is destroyed, although the variable itself is still
    // in scope.
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"Placed是单例组件，不能在场景中存在多个", "second" + kGuard}));
    EXPECT_EQ(Placed::Inst(), first);
    EXPECT_TRUE(SingletonMgr::Contains(first.Get()));
    EXPECT_EQ(SingletonMgr::Count(), 1);

    LoadOther();
    // The placed singleton is kept across scene loads as well, so it still has to be disposed
    // explicitly.
    EXPECT_EQ(Placed::Inst(), first);
    EXPECT_TRUE(Placed::DisposeInst());
    Frames(1);
    EXPECT_FALSE(Placed::Exist());
    EXPECT_EQ(SingletonMgr::Count(), 0);
}

TEST_F(ComponentSingletonTest, SceneSingletonPlacedBeforeInitializeStaysUnregistered) {
    auto placed = SceneObject::Create("placed")->AddComponent<Placed>();
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{" Placed 单例管理器已释放或未初始化 禁止使用"});
    // A refused registration leaves the object under its own name.
    EXPECT_EQ(placed->GetSceneObject()->Name(), "placed");
    EXPECT_EQ(SingletonMgr::Count(), 0);
    SingletonMgr::Initialize();
    log().Clear();
    // Initialising the manager later does not pick up the component placed earlier.
    EXPECT_EQ(Placed::Inst(), nullptr);
}

TEST_F(ComponentSingletonTest, KeepAcrossScenesSelfSurvivesASceneLoad) {
    auto kept = SceneObject::Create("kept");
    kept->AddComponent<KeepAcrossScenesSelf>();
    // Serves as the control: it has no keeping component, so the same load destroys it.
    auto dropped = SceneObject::Create("dropped");
    LoadOther();
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace kavo
