// The component lifecycle: hook order on creation, activation, enabling, destruction and scene loads;
// dispatch order; exceptions in hooks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "scene_journal.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {
namespace scene_lifecycle_test {

using platform::Handle;
using platform::LoadSceneMode;
using platform::SceneObject;
using Lines = std::vector<std::string>;

class SceneLifecycleTest : public KavoTest {
  public:  // the case tables act through a fixture reference
    using KavoTest::Frames;
    void SetUp() override {
        KavoTest::SetUp();
        Fresh();
    }
    // A fresh world whose fixed step does not fall inside a few frames, so that journals stay short.
    void Fresh() {
        platform::World::Reset().GetClock().SetFixedDeltaTime(10.0f);
        // Clearing has to follow the reset, because tearing down the old world runs destroy hooks
        // that write to the journal.
        Journal().clear();
    }
    // Looks the graph up on each call, because a reference kept across Fresh would belong to the
    // world that was reset.
    platform::SceneGraph& scenes() { return world().Scenes(); }
};

// Each case acts on a fresh world and lists the hooks it expects, in order.
TEST_F(SceneLifecycleTest, HookOrderTable) {
    // Actions write lines starting with "--" into the same journal as the hooks. What stands
    // before such a marker ran inside the earlier calls; what stands after it came from later
    // calls or from a frame.
    struct Case {
        const char* name;
        std::function<void(SceneLifecycleTest&)> act;
        Lines want;
    };
    const Case cases[] = {
        {"add to an active object: Awake and OnEnable inside the add, Start next frame",
         [](SceneLifecycleTest& t) {
             auto o = SceneObject::Create("o");
             o->AddComponent<Recorder>("a");
             Journal().push_back("--added");
             t.Frames(1);
         },
         {"a:Awake", "a:OnEnable", "--added", "a:Start"}},
        {"first activation of a nested tree: top-down, Awake and OnEnable per component",
         [](SceneLifecycleTest& t) {
             auto p = SceneObject::Create("p");
             // The parent goes inactive before the components are added, so adding them runs no
             // hook and the marker comes first. The child's own flag is on, yet it counts as
             // inactive through its parent.
             p->SetActive(false);
             auto c = SceneObject::Create("c", p.Get());
             p->AddComponent<Recorder>("p1");
             p->AddComponent<Recorder>("p2");
             c->AddComponent<Recorder>("c1");
             Journal().push_back("--activate");
             // Awake and OnEnable run as a pair for one component before the next is touched, so
             // p1:OnEnable comes before p2:Awake. A hook here cannot rely on later siblings or
             // children being awake. The Start hooks wait for the frame.
             p->SetActive(true);
             t.Frames(1);
         },
         {"--activate", "p1:Awake", "p1:OnEnable", "p2:Awake", "p2:OnEnable", "c1:Awake", "c1:OnEnable",
          "p1:Start", "p2:Start", "c1:Start"}},
        {"deactivation of a parent: OnDisable top-down; an inactive child is left alone",
         [](SceneLifecycleTest&) {
             auto p = SceneObject::Create("p");
             auto c = SceneObject::Create("c", p.Get());
             auto off = SceneObject::Create("off", p.Get());
             p->AddComponent<Recorder>("p");
             c->AddComponent<Recorder>("c");
             off->AddComponent<Recorder>("off");
             // Its own flag is off before the parent changes, so it is already disabled and hears
             // nothing of the parent's switch in either direction.
             off->SetActive(false);
             TakeJournal();
             p->SetActive(false);
             Journal().push_back("--reactivate");
             p->SetActive(true);
         },
         {"p:OnDisable", "c:OnDisable", "--reactivate", "p:OnEnable", "c:OnEnable"}},
        {"a disabled behaviour: Awake on activation, no OnEnable or Start until enabled",
         [](SceneLifecycleTest& t) {
             auto o = SceneObject::Create("o");
             o->SetActive(false);
             auto a = o->AddComponent<Recorder>("a");
             a->SetEnabled(false);
             o->SetActive(true);
             // Two frames pass without a Start, which shows that Start waits for the first
             // enabling and not just for Awake.
             t.Frames(2);
             Journal().push_back("--enable");
             a->SetEnabled(true);
             t.Frames(1);
             // OnDisable runs inside the call; no frame follows that could have delivered it.
             a->SetEnabled(false);
         },
         {"a:Awake", "--enable", "a:OnEnable", "a:Start", "a:OnDisable"}},
        {"destroying a parent: OnDisable for the subtree, then OnDestroy for it, top-down, at the end of the "
         "frame",
         [](SceneLifecycleTest& t) {
             auto p = SceneObject::Create("p");
             auto c = SceneObject::Create("c", p.Get());
             p->AddComponent<Recorder>("p", true);
             c->AddComponent<Recorder>("c", true);
             t.Frames(1);
             TakeJournal();
             // This only files a request. The doomed objects still get Update and LateUpdate in
             // the coming frame, and the destroy hooks follow LateUpdate.
             platform::Destroy(p);
             Journal().push_back("--requested");
             t.Frames(1);
         },
         {"--requested", "p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate", "p:OnDisable", "c:OnDisable",
          "p:OnDestroy", "c:OnDestroy"}},
        {"a never-activated child still gets OnDestroy, and no OnDisable",
         [](SceneLifecycleTest&) {
             auto p = SceneObject::Create("p");
             auto c = SceneObject::Create("c", p.Get());
             c->SetActive(false);
             // The object is already inactive, so the component is not awakened. It is still sent
             // OnDestroy later, so an OnDestroy hook must not assume that Awake has run.
             c->AddComponent<Recorder>("c");
             platform::DestroyImmediate(p);
         },
         {"c:OnDestroy"}},
        {"destroying its own object inside Update: the frame goes on, hooks at its end",
         [](SceneLifecycleTest& t) {
             auto o = SceneObject::Create("o");
             auto a = o->AddComponent<Recorder>("a", true);
             // The callback is set after the add, so it misses Awake and OnEnable; it is called
             // after the hook's line has been written.
             a->on = [](Recorder& r, const std::string& hook) {
                 if (hook == "Update") platform::Destroy(r.GetSceneObject());
             };
             auto b = o->AddComponent<Recorder>("b", true);
             t.Frames(1);
         },
         {"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "a:Start", "b:Start", "a:Update", "b:Update",
          "a:LateUpdate", "b:LateUpdate", "a:OnDisable", "b:OnDisable", "a:OnDestroy", "b:OnDestroy"}},
        {"destroying its own object at once inside Update: the sibling component gets no Update",
         [](SceneLifecycleTest& t) {
             auto o = SceneObject::Create("o");
             auto a = o->AddComponent<Recorder>("a", true);
             a->on = [](Recorder& r, const std::string& hook) {
                 // The whole teardown runs inside this call, for both components, before Update is
                 // dispatched to the sibling. That leaves b without an Update, and the second
                 // frame confirms that neither is dispatched to again.
                 if (hook == "Update") platform::DestroyImmediate(r.GetSceneObject());
             };
             o->AddComponent<Recorder>("b", true);
             t.Frames(2);
         },
         {"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "a:Start", "b:Start", "a:Update", "a:OnDisable",
          "b:OnDisable", "a:OnDestroy", "b:OnDestroy"}},
        {"destroying the parent from a child's OnDisable while the parent goes: no second round",
         [](SceneLifecycleTest&) {
             auto p = SceneObject::Create("p");
             auto c = SceneObject::Create("c", p.Get());
             p->AddComponent<Recorder>("p");
             auto rc = c->AddComponent<Recorder>("c");
             SceneObject* parent = p.Get();
             rc->on = [parent](Recorder&, const std::string& hook) {
                 // The callback fires twice, in the child's OnDisable and again in its OnDestroy,
                 // while the parent is already being destroyed. The nested requests must change
                 // nothing: the journal still holds one OnDisable and one OnDestroy per component.
                 if (hook == "OnDisable" || hook == "OnDestroy") platform::DestroyImmediate(parent);
             };
             TakeJournal();
             platform::DestroyImmediate(p);
         },
         {"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}},
        {"destroying another object from OnDestroy: it goes in the same end of frame",
         [](SceneLifecycleTest& t) {
             auto a = SceneObject::Create("a");
             auto b = SceneObject::Create("b");
             auto ra = a->AddComponent<Recorder>("a");
             b->AddComponent<Recorder>("b");
             SceneObject* other = b.Get();
             ra->on = [other](Recorder&, const std::string& hook) {
                 // The request arrives while the end-of-frame destruction is under way. Only one
                 // frame is run, so that pass has to pick up requests made during it and cannot
                 // work from a list fixed at its beginning.
                 if (hook == "OnDestroy") platform::Destroy(other);
             };
             TakeJournal();
             // The request is deferred, so the component's pending Start still runs in this frame
             // before its OnDisable.
             platform::Destroy(a);
             t.Frames(1);
             EXPECT_FALSE(b);
         },
         {"a:Start", "b:Start", "a:OnDisable", "a:OnDestroy", "b:OnDisable", "b:OnDestroy"}},
        {"destroying a component alone: OnDisable then OnDestroy; the object stays",
         [](SceneLifecycleTest& t) {
             auto o = SceneObject::Create("o");
             auto a = o->AddComponent<Recorder>("a");
             o->AddComponent<Recorder>("b");
             TakeJournal();
             platform::Destroy(a);
             t.Frames(1);
             EXPECT_TRUE(o);
             EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u);
         },
         {"a:Start", "b:Start", "a:OnDisable", "a:OnDestroy"}},
        {"a single scene load: the old scene goes, kept objects stay, the new one wakes, then Start",
         [](SceneLifecycleTest& t) {
             // The callback builds the scene's contents when the scene is loaded, not when it is
             // registered, so n:Awake appears after the request.
             t.scenes().RegisterScene(
                 "Next", [](platform::Scene&) { SceneObject::Create("n")->AddComponent<Recorder>("n"); });
             auto old = SceneObject::Create("old");
             old->AddComponent<Recorder>("old");
             auto kept = SceneObject::Create("kept");
             kept->AddComponent<Recorder>("kept");
             kept->DontDestroyOnLoad();
             // Uses up the pending Start hooks, so that the kept object has no reason to write a
             // line during the load.
             t.Frames(1);
             TakeJournal();
             // The load is carried out in the next frame, early enough for the new component's
             // Start to run in that same frame. The old scene's hooks finish before the new scene
             // wakes.
             t.scenes().LoadScene("Next");
             Journal().push_back("--requested");
             t.Frames(1);
         },
         {"--requested", "old:OnDisable", "old:OnDestroy", "n:Awake", "n:OnEnable", "n:Start"}},
        {"world teardown runs the destroy hooks",
         [](SceneLifecycleTest&) {
             auto p = SceneObject::Create("p");
             auto c = SceneObject::Create("c", p.Get());
             p->AddComponent<Recorder>("p");
             c->AddComponent<Recorder>("c");
             TakeJournal();
             // The hooks run inside the reset, with no frame needed. Their lines survive because
             // the journal is not part of the world.
             platform::World::Reset();
         },
         {"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}},
    };
    for (const auto& c : cases) {
        Fresh();
        c.act(*this);
        EXPECT_EQ(TakeJournal(), c.want) << c.name;
    }
}

TEST_F(SceneLifecycleTest, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
    auto o = SceneObject::Create("o");
    auto a = o->AddComponent<Recorder>("a", true);
    Frames(1);
    a->on = [](Recorder& r, const std::string& hook) {
        // The count check makes the add happen once; without it another recorder would join in
        // each Update. The newcomer wakes inside this call but gets neither Update nor LateUpdate
        // until the next frame has run its Start.
        if (hook == "Update" && r.GetComponents<Recorder>().size() == 1)
            r.GetSceneObject()->AddComponent<Recorder>("late", true);
    };
    TakeJournal();
    Frames(2);
    EXPECT_EQ(TakeJournal(), (Lines{"a:Update", "late:Awake", "late:OnEnable", "a:LateUpdate", "late:Start",
                                    "a:Update", "late:Update", "a:LateUpdate", "late:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, StartPrecedesTheFirstFixedStepAndFixedStepsPrecedeUpdate) {
    world().GetClock().SetFixedDeltaTime(0.01f);
    auto o = SceneObject::Create("o");
    o->AddComponent<Recorder>("a", true);
    TakeJournal();
    // A 0.02 s frame holds two fixed steps of 0.01 s, hence the two FixedUpdate lines ahead of the
    // one Update.
    Frames(1, 0.02);
    EXPECT_EQ(TakeJournal(),
              (Lines{"a:Start", "a:FixedUpdate", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, DispatchFollowsCreationOrderAcrossReenabling) {
    std::vector<platform::Handle<Recorder>> rs;
    for (const char* label : {"a", "b", "c", "d"}) {
        auto o = SceneObject::Create(label);
        rs.push_back(o->AddComponent<Recorder>(label, true));
    }
    Frames(1);
    rs[1]->SetEnabled(false);
    rs[0]->GetSceneObject()->SetActive(false);
    Frames(1);
    // Enabling happens in the order b, a, the reverse of creation, and after c and d have stayed
    // enabled. Lists that appended on enabling would dispatch c, d, b, a; the expected order is
    // still a, b, c, d.
    rs[1]->SetEnabled(true);
    rs[0]->GetSceneObject()->SetActive(true);
    TakeJournal();
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Lines{"a:Update", "b:Update", "c:Update", "d:Update", "a:LateUpdate",
                                    "b:LateUpdate", "c:LateUpdate", "d:LateUpdate"}));
    // Four entries for four recorders: leaving and coming back adds no duplicate.
    EXPECT_EQ(scenes().UpdateListSize(), 4u);
    platform::DestroyImmediate(rs[2]);
    // Destroying c at once and disabling d both take effect without a frame, which leaves a and b
    // in the list.
    rs[3]->SetEnabled(false);
    EXPECT_EQ(scenes().UpdateListSize(), 2u);
}

// Only the hooks a class overrides put it in a per-frame list.
TEST_F(SceneLifecycleTest, ComponentsWithoutFrameHooksStayOutOfTheLists) {
    struct OnlyAwake : platform::Behaviour {
        int awakes = 0;
        void Awake() override { ++awakes; }
    };
    // The mask is worked out from the type at compile time, so adding an override to a behaviour
    // changes its mask, and these assertions fail at build time.
    static_assert(platform::HookMaskOf<OnlyAwake>() == platform::kHookAwake);
    // The recorder overrides every hook but the two hierarchy notifications.
    static_assert(platform::HookMaskOf<Recorder>() ==
                  (platform::kAllHooks & ~(platform::kHookChildrenChanged | platform::kHookRectDimensions)));
    class HiddenUpdate : public platform::Behaviour {
        void Update() override {}  // private: the engine cannot tell, so it dispatches it
    };
    static_assert(platform::HookMaskOf<HiddenUpdate>() == platform::kHookUpdate);
    auto o = SceneObject::Create("o");
    auto c = o->AddComponent<OnlyAwake>();
    Frames(2);
    EXPECT_EQ(c->awakes, 1);
    EXPECT_EQ(scenes().UpdateListSize(), 0u);
}

TEST_F(SceneLifecycleTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : platform::Behaviour {
        // The exception does not leave AddComponent: it is logged, and the call still returns a
        // handle to a live component.
        void Awake() override { throw std::runtime_error("awake failed"); }
        void Update() override { throw InvalidOperationError("update failed"); }
    };
    auto o = SceneObject::Create("o");
    auto t = o->AddComponent<Thrower>();
    // Added after the thrower on the same object, so its two Update lines prove that a throw does
    // not stop the dispatch to later components.
    auto after = o->AddComponent<Recorder>("after", true);
    Frames(2);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "std::runtime_error: awake failed"));
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 3u);  // Awake once, Update twice
    EXPECT_EQ(log().Entries().back().text, "kavo::InvalidOperationError: update failed");
    EXPECT_EQ(log().Entries().back().context, t.Get());
    auto lines = TakeJournal();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "after:Update"), 2);
    // A throwing hook does not disable its component, which is why Update is called, and logged,
    // again in the second frame.
    EXPECT_TRUE(t->IsActiveAndEnabled());
}

TEST_F(SceneLifecycleTest, ATransformCannotBeDestroyedAlone) {
    auto o = SceneObject::Create("o");
    platform::Destroy(&o->GetTransform());
    // Runs the end-of-frame destruction, so a request that had been accepted would show in the
    // check below.
    Frames(1);
    EXPECT_TRUE(o->GetTransform().IsAlive());
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 1u);
}

TEST_F(SceneLifecycleTest, DestroyingItsOwnObjectInsideAwakeDuringAdd) {
    auto o = SceneObject::Create("o");
    struct SelfDestroyer : platform::Behaviour {
        // Awake runs inside AddComponent, so the object is gone before that call returns, and the
        // handle it returns already tests false.
        void Awake() override { platform::DestroyImmediate(GetSceneObject()); }
    };
    auto c = o->AddComponent<SelfDestroyer>();
    EXPECT_FALSE(o);
    EXPECT_FALSE(c);
    // There is no expectation after this frame: it just has to run through with nothing left to
    // dispatch for the destroyed component.
    Frames(1);
}

}  // namespace scene_lifecycle_test
}  // namespace
}  // namespace kavo::test
