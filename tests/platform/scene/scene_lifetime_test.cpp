// The lifetime rule of engine objects: once destroyed, every call but IsAlive() and Name() raises
// NullReferenceError, and so does reading through a handle that is absent. Objects stay alive while their
// destroy hooks run; engine-called hooks log the error and the frame goes on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/errors.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "scene_journal.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Component;
using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::Transform;
using platform::TransformKind;

// Destroys objects in several ways and checks what still answers afterwards. Two kinds of
// reference are held side by side: handles, which turn false once their object dies, and shared
// pointers, which keep the memory so that a call reaches the dead object itself. Destroy only
// takes effect when Frames() ends a frame, while DestroyImmediate acts within the call, so the
// place of each check matters. Later tests cover the wording of the error, an Update that throws,
// and templates whose trees die with them.
class SceneLifetimeTest : public KavoTest {
  protected:
    // Looked up on each call rather than stored in the fixture, since a test may replace the world
    // half way.
    platform::SceneGraph& scenes() { return world().Scenes(); }
};

// Destroys only the top of a three-level tree and then works on the child, so the table covers
// objects that were never passed to Destroy themselves.
TEST_F(SceneLifetimeTest, EveryCallOnADestroyedObjectOrComponentRaisesNullReference) {
    auto parent = SceneObject::Create("parent");
    auto object = SceneObject::Create("child", parent.Get(), TransformKind::RectTransform);
    SceneObject::Create("grandchild", object.Get());
    auto recorder = object->AddComponent<Recorder>("c");
    bool aliveInHook = false;
    // Runs inside Frames(1) below, so its finding is carried out in a flag. If the hook were never
    // called, the flag would stay false and the check after the frame would fail.
    recorder->on = [&](Recorder& r, const std::string& hook) {
        if (hook != "OnDestroy") return;
        // Alive while its hooks run: calls work, only a new component is refused.
        aliveInHook = r.IsAlive() && r.GetSceneObject()->ActiveSelf();
        // The error type tells two states apart: InvalidOperationError while the object is going
        // down, NullReferenceError from the table once it is dead.
        EXPECT_THROW(r.GetSceneObject()->AddComponent<Recorder>("late"), InvalidOperationError);
    };
    // What a routine that keeps working on them would hold: their memory, not their life.
    auto o = object->SharedAs<SceneObject>();
    // These pointers must be taken before the frame ends; afterwards going through `recorder` or
    // `object` would itself throw.
    auto c = recorder->SharedAs<Recorder>();
    // The static cast is valid because the child was created with TransformKind::RectTransform.
    auto t = std::static_pointer_cast<RectTransform>(object->GetTransform().shared_from_this());
    // Stays alive as a valid argument for SetParent and IsChildOf, so an error there can only come
    // from the dead receiver.
    auto other = SceneObject::Create("other");

    platform::Destroy(parent);
    EXPECT_TRUE(object);  // deferred to the end of the frame
    Frames(1);
    EXPECT_TRUE(aliveInHook);
    // Stops here on failure, because the table proves nothing about objects that are still alive.
    ASSERT_FALSE(object);
    ASSERT_FALSE(recorder);

    struct Case {
        const char* call;
        // Wrapped so that building the table calls nothing; the throw has to happen inside
        // EXPECT_THROW.
        std::function<void()> act;
    };
    // The lambdas capture by reference, so the pointers and handles must outlive the loop below.
    // In the last two rows the error comes from -> and * themselves: Name() is refused through the
    // handle although it answers on `o` directly.
    const Case cases[] = {
        // the object
        {"SetName", [&] { o->SetName("x"); }},
        {"SetActive", [&] { o->SetActive(true); }},
        {"ActiveSelf", [&] { o->ActiveSelf(); }},
        {"ActiveInHierarchy", [&] { o->ActiveInHierarchy(); }},
        {"SetLayer", [&] { o->SetLayer(1); }},
        {"Layer", [&] { o->Layer(); }},
        {"SetTag", [&] { o->SetTag("t"); }},
        {"CompareTag", [&] { o->CompareTag("Untagged"); }},
        {"SetHideFlags", [&] { o->SetHideFlags(platform::HideFlags::DontSave); }},
        {"GetScene", [&] { o->GetScene(); }},
        {"IsDetachedRoot", [&] { o->IsDetachedRoot(); }},
        {"DontDestroyOnLoad", [&] { o->DontDestroyOnLoad(); }},
        {"Parent", [&] { o->Parent(); }},
        {"Root", [&] { o->Root(); }},
        {"ChildCount", [&] { o->ChildCount(); }},
        {"GetChild", [&] { o->GetChild(0); }},
        {"Children", [&] { o->Children(); }},
        {"FindChild", [&] { o->FindChild("grandchild"); }},
        {"Find", [&] { o->Find("grandchild"); }},
        {"SetParent", [&] { o->SetParent(other.Get()); }},
        {"IsChildOf", [&] { o->IsChildOf(*other); }},
        {"GetSiblingIndex", [&] { o->GetSiblingIndex(); }},
        {"SetSiblingIndex", [&] { o->SetSiblingIndex(0); }},
        {"SetAsLastSibling", [&] { o->SetAsLastSibling(); }},
        {"GetTransform", [&] { o->GetTransform(); }},
        {"GetRectTransform", [&] { o->GetRectTransform(); }},
        {"AddComponent", [&] { o->AddComponent<Recorder>("x"); }},
        {"AddComponentInstance", [&] { o->AddComponentInstance(std::make_shared<Recorder>("x")); }},
        {"GetComponent", [&] { o->GetComponent<Recorder>(); }},
        {"GetComponents", [&] { o->GetComponents<Recorder>(); }},
        {"GetComponentInChildren", [&] { o->GetComponentInChildren<Recorder>(true); }},
        {"GetComponentInParent", [&] { o->GetComponentInParent<Recorder>(true); }},
        {"Components", [&] { o->Components(); }},
        // a component
        {"Component::GetSceneObject", [&] { c->GetSceneObject(); }},
        {"Component::GetTransform", [&] { c->GetTransform(); }},
        {"Component::SetName", [&] { c->SetName("x"); }},
        {"Component::SetHideFlags", [&] { c->SetHideFlags(platform::HideFlags::DontSave); }},
        {"Component::GetComponent", [&] { c->GetComponent<Recorder>(); }},
        {"Component::StartRoutine", [&] { c->StartRoutine({}); }},
        {"Component::StopAllRoutines", [&] { c->StopAllRoutines(); }},
        {"Behaviour::Enabled", [&] { c->Enabled(); }},
        {"Behaviour::SetEnabled", [&] { c->SetEnabled(false); }},
        // its transform
        {"Transform::LocalPosition", [&] { t->LocalPosition(); }},
        {"Transform::SetLocalScale",
         [&] {
             t->SetLocalScale({2, 2, 2});
         }},
        {"Transform::Position", [&] { t->Position(); }},
        {"Transform::SetParent", [&] { t->SetParent(nullptr); }},
        {"RectTransform::SetSizeDelta",
         [&] {
             t->SetSizeDelta({1, 1});
         }},
        {"RectTransform::GetWorldCorners", [&] { t->GetWorldCorners(); }},
        // through the handles
        {"Handle<SceneObject>->", [&] { object->Name(); }},
        {"Handle<Recorder> *", [&] { (*recorder).Label(); }},
    };
    // A failed EXPECT_THROW does not end the test, so one run reports each row that let its call
    // through, by name.
    for (const Case& k : cases)
        EXPECT_THROW(k.act(), NullReferenceError) << k.call;

    // Liveness and name still answer; destroying again is ignored.
    EXPECT_FALSE(o->IsAlive());
    // Still "child": the SetName("x") in the table was refused before it changed anything.
    EXPECT_EQ(o->Name(), "child");
    // A component answers with its object's name, not with the label "c" it was made with.
    EXPECT_EQ(c->Name(), "child");
    // Unlike Enabled() in the table, this query answers false on a dead component instead of
    // throwing.
    EXPECT_FALSE(c->IsActiveAndEnabled());
    // The raw pointer is not null here, since `o` holds the memory; being destroyed is enough to
    // count as absent.
    EXPECT_TRUE(platform::IsAbsent(o.get()));
    EXPECT_EQ(object.GetEvenIfDestroyed(), o.get());
    platform::Destroy(o.get());
    platform::DestroyImmediate(c.get());
    // Only `other` is left. The graph no longer counts the child, even though `o` keeps its
    // memory.
    EXPECT_EQ(scenes().ActiveScene().RootCount(), 1);
    EXPECT_EQ(scenes().LiveObjectCount(), 1u);
    EXPECT_TRUE(log().Texts(platform::LogLevel::Error).empty());
}

TEST_F(SceneLifetimeTest, AnAbsentHandleNamesWhatIsMissing) {
    auto object = SceneObject::Create("gone");
    Handle<Transform> transform = &object->GetTransform();
    platform::DestroyImmediate(object);
    // Returns the text of the error. Another exception type would escape and fail the test, and
    // "no error" makes a call that did not throw show up plainly in the comparison.
    const auto message = [](const std::function<void()>& act) {
        try {
            act();
        } catch (const NullReferenceError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Nothing holds the memory any more: only the type is known.
    EXPECT_EQ(object.GetEvenIfDestroyed(), nullptr);
    EXPECT_EQ(message([&] { object->Name(); }), "The reference to a SceneObject is missing");
    EXPECT_EQ(message([&] { transform->Position(); }), "The reference to a Transform is missing");
    // A handle that never pointed at anything reads the same as one whose object is gone, because
    // the type comes from the handle.
    EXPECT_EQ(message([] { Handle<Recorder>()->Label(); }), "The reference to a Recorder is missing");
    // Memory still held: the object is named.
    auto kept = SceneObject::Create("kept");
    auto memory = kept->SharedAs<SceneObject>();
    platform::DestroyImmediate(kept);
    // The first call fails in the handle's ->, the second inside SetActive on the object itself;
    // both must give the same text.
    EXPECT_EQ(message([&] { kept->Name(); }),
              "The SceneObject \"kept\" has been destroyed but is still being accessed");
    EXPECT_EQ(message([&] { memory->SetActive(false); }),
              "The SceneObject \"kept\" has been destroyed but is still being accessed");
}

TEST_F(SceneLifetimeTest, AHookReadingThroughADestroyedHandleIsLoggedAndTheFrameGoesOn) {
    struct Follower : platform::Behaviour {
        Handle<SceneObject> target;
        int updates = 0;
        void Update() override {
            // Counted before the target is touched, so an Update that throws still adds one.
            ++updates;
            target->SetActive(true);
        }
    };
    auto target = SceneObject::Create("target");
    auto follower = SceneObject::Create("follower")->AddComponent<Follower>();
    follower->target = target;
    Frames(1);
    EXPECT_TRUE(log().Texts(platform::LogLevel::Error).empty());
    platform::DestroyImmediate(target);
    Frames(2);
    // One frame with a living target and two without give 3 updates and 2 errors: a hook that
    // throws is called again in the next frame, and each failure is logged.
    EXPECT_EQ(follower->updates, 3);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 2u);
    EXPECT_EQ(log().Entries().back().text,
              "kavo::NullReferenceError: The reference to a SceneObject is missing");
}

TEST_F(SceneLifetimeTest, ATemplateDestroysItsTreeWhenReleased) {
    // A root and one child, so each loaded tree or copy adds 2 to the live count but only 1 to the
    // detached roots.
    const char* text = R"({"objects": [{"name": "Tower", "children": [{"name": "Top"}]}]})";
    // Declared outside the block so that it can be asked after the template has gone.
    Handle<SceneObject> root;
    {
        platform::Template tower = platform::LoadTemplateText(text, "Tower.template");
        root = tower.Root();
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->IsDetachedRoot());
        EXPECT_EQ(scenes().DetachedRoots().size(), 1u);
        // The move hands over the same tree without copying it, so only `moved` releases it when
        // the block ends.
        platform::Template moved = std::move(tower);
        EXPECT_FALSE(tower);
        EXPECT_EQ(moved.Root(), root.Get());
        EXPECT_EQ(platform::Instantiate(*moved)->Name(), "Tower(Clone)");
    }
    EXPECT_FALSE(root);
    EXPECT_TRUE(scenes().DetachedRoots().empty());
    EXPECT_EQ(scenes().LiveObjectCount(), 2u);  // the copy stays

    // Assigning over a template releases the old tree; a world that went first leaves it empty.
    platform::Template a = platform::LoadTemplateText(text, "A.template");
    Handle<SceneObject> first = a.Root();
    a = platform::LoadTemplateText(text, "B.template");
    // The old tree goes within the assignment; no frame has run in between.
    EXPECT_FALSE(first);
    EXPECT_TRUE(a);
    platform::World::Reset();
    EXPECT_FALSE(a);
    // An emptied template throws when dereferenced, as an absent handle does.
    EXPECT_THROW(*a, NullReferenceError);
    a.Reset();
}

}  // namespace
}  // namespace kavo::test
