// Scenes: registry, single and additive loads at the start of the next frame, keep-across-loads,
// notifications.
#include <gtest/gtest.h>

#include "platform/scene/scene_graph.h"
#include "scene_journal.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::LoadSceneMode;
using platform::Scene;
using platform::SceneObject;

// Registers small builder functions as scenes, requests loads by name and checks after a frame
// which roots survive, which scene is active and what the subscribers heard. A request only queues
// the load: the Frames() call that follows carries it out, so checks before it still see the old
// scene. Most checks compare the root names gathered here, in the scene's own order, because a
// root that is missing, extra or in the wrong scene then shows in a single comparison.
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> names;
    for (const auto& r : scene.RootObjects())
        names.push_back(r->Name());
    return names;
}

class SceneLoadTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The journal is not part of the fixture, so it is emptied here to keep entries from
        // elsewhere out of the comparisons.
        Journal().clear();
        // Builders run when the scene is loaded, not at registration. They ignore their Scene
        // argument, because an object created without a parent lands in the scene being built.
        scenes().RegisterScene("Menu",
                               [](Scene&) { SceneObject::Create("menu")->AddComponent<Recorder>("menu"); });
        scenes().RegisterScene("Hud", [](Scene&) { SceneObject::Create("hud"); });
    }
    platform::SceneGraph& scenes() { return world().Scenes(); }
};

TEST_F(SceneLoadTest, SingleLoadReplacesEverythingNotKept) {
    auto old = SceneObject::Create("old");
    auto kept = SceneObject::Create("kept");
    auto keptChild = SceneObject::Create("keptChild", kept.Get());
    keptChild->DontDestroyOnLoad();  // moves its root
    auto singleton = SceneObject::Create("[Singleton]X");
    singleton->SetHideFlags(platform::HideFlags::HideAndDontSave);
    singleton->DontDestroyOnLoad();
    Scene& first = scenes().ActiveScene();
    EXPECT_EQ(kept->GetScene(), &scenes().KeepAcrossLoadsScene());
    EXPECT_EQ(keptChild->GetScene(), &scenes().KeepAcrossLoadsScene());
    EXPECT_EQ(RootNames(first), (std::vector<std::string>{"old"}));

    std::vector<std::string> loaded;
    Subscription loadedSub = scenes().SubscribeSceneLoaded([&](Scene& s, LoadSceneMode mode) {
        // The text "Menu single roots 1" also proves the order: the builder has already run when
        // subscribers are told.
        loaded.push_back(s.Name() + (mode == LoadSceneMode::Single ? " single" : " additive") + " roots " +
                         std::to_string(s.RootCount()));
    });
    EXPECT_TRUE(scenes().LoadScene("Menu"));
    EXPECT_TRUE(old);  // not before the next frame
    EXPECT_EQ(&scenes().ActiveScene(), &first);
    Frames(1);
    EXPECT_FALSE(old);
    EXPECT_TRUE(kept && keptChild && singleton);
    EXPECT_FALSE(first.IsLoaded());
    Scene& menu = scenes().ActiveScene();
    EXPECT_EQ(menu.Name(), "Menu");
    EXPECT_EQ(RootNames(menu), (std::vector<std::string>{"menu"}));
    // Lists roots only, so `keptChild` is absent although it moved along with `kept`.
    EXPECT_EQ(RootNames(scenes().KeepAcrossLoadsScene()), (std::vector<std::string>{"kept", "[Singleton]X"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu single roots 1"}));
    // Awake, OnEnable and Start all come in the frame that performs the load.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"menu:Awake", "menu:OnEnable", "menu:Start"}));

    // Additive keeps what is there; the active scene stays.
    scenes().LoadScene("Hud", LoadSceneMode::Additive);
    Frames(1);
    EXPECT_EQ(&scenes().ActiveScene(), &menu);
    ASSERT_EQ(scenes().LoadedScenes().size(), 2u);
    EXPECT_EQ(scenes().LoadedScenes()[1]->Name(), "Hud");
    // The object went into Hud although Menu stayed the active scene.
    EXPECT_EQ(RootNames(*scenes().LoadedScenes()[1]), (std::vector<std::string>{"hud"}));
    EXPECT_EQ(loaded.back(), "Hud additive roots 1");

    // A second single load unloads both; an unsubscribed callback hears nothing.
    loadedSub.Reset();
    auto hud = scenes().FindObject("hud");
    scenes().LoadScene("Menu");
    Frames(1);
    EXPECT_FALSE(hud);
    EXPECT_EQ(scenes().LoadedScenes().size(), 1u);
    // Still the two entries from before Reset(), for Menu and Hud.
    EXPECT_EQ(loaded.size(), 2u);
    // Both scenes are called Menu, so only the ids can tell the new one from the old.
    EXPECT_NE(scenes().ActiveScene().Id(), menu.Id());
}

// A refused load returns false, logs the reason and queues nothing: a frame later the scene the
// world began with is still active.
TEST_F(SceneLoadTest, UnknownScenesAreRefused) {
    EXPECT_FALSE(scenes().LoadScene("Nowhere"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error,
                               "Scene \"Nowhere\" cannot be loaded: no scene of that name is registered"));
    Frames(1);
    EXPECT_EQ(scenes().ActiveScene().Name(), "Untitled");
}

TEST_F(SceneLoadTest, LoadsRequestedDuringAFrameWaitForTheNextOne) {
    auto o = SceneObject::Create("o");
    auto r = o->AddComponent<Recorder>("o", true);
    // `done` lives in the lambda, which is why it is mutable, and limits the request to the first
    // Update.
    r->on = [this, done = false](Recorder&, const std::string& hook) mutable {
        if (hook == "Update" && !done) {
            done = true;
            scenes().LoadScene("Hud");
        }
    };
    Frames(1);
    EXPECT_TRUE(o);
    EXPECT_EQ(scenes().ActiveScene().Name(), "Untitled");
    Frames(1);
    EXPECT_FALSE(o);
    EXPECT_EQ(scenes().ActiveScene().Name(), "Hud");
}

TEST_F(SceneLoadTest, CallbacksAndBuildersThatThrowAreLogged) {
    // Creates an object before throwing, to show that a failed builder is not rolled back: the
    // scene becomes active with "half" in it.
    scenes().RegisterScene("Broken", [](Scene&) {
        SceneObject::Create("half");
        throw std::runtime_error("builder failed");
    });
    int calls = 0;
    Subscription throwing = scenes().SubscribeSceneLoaded(
        [](Scene&, LoadSceneMode) { throw std::runtime_error("listener failed"); });
    Subscription counting = scenes().SubscribeSceneLoaded([&](Scene&, LoadSceneMode) { ++calls; });
    scenes().LoadScene("Broken");
    Frames(1);
    // The listeners are told even though the builder failed, and the exception from one does not
    // keep the other from its call.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "std::runtime_error: builder failed"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "std::runtime_error: listener failed"));
    EXPECT_EQ(RootNames(scenes().ActiveScene()), (std::vector<std::string>{"half"}));
}

}  // namespace
}  // namespace kavo::test
