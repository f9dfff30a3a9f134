// Instantiate: deep copies of live trees and templates, reference remapping, placement, refusals.
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "platform/document/document.h"
#include "platform/document/instantiate.h"
#include "platform/ui/slider.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::SceneObject;

// Each test builds a small live tree or template, usually copies it with Instantiate, and compares
// the result with the source: state, references, placement and the lifecycle hooks that Probe
// components write to a shared journal. The last test leaves copying aside and follows detached
// trees, whose hooks wait until the tree enters a scene. The journal lives outside the fixture, so
// it is emptied before each test, and again inside a test whose setup may already have logged
// hooks. Scene-graph counts and root lists show whether a refused copy left objects behind.
class InstantiateTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        ProbeJournal().clear();
    }
    platform::SceneGraph& scenes() { return world().Scenes(); }
};

TEST_F(InstantiateTest, CopiesLiveStateAndKeepsOutsideReferences) {
    auto outside = SceneObject::Create("Outside");
    auto outsideProbe = outside->AddComponent<Probe>();
    auto root = SceneObject::Create("Item");
    root->SetLayer(3);
    auto probe = root->AddComponent<Probe>();
    probe->label = "item";
    probe->target = outside;
    // One link leaves the copied tree and the other points back into it, so a single list covers
    // both outcomes: the first must stay as it is and the second must be remapped.
    probe->links = {AnyComponent(outsideProbe), AnyComponent(probe)};
    probe->SetEnabled(false);
    auto slider = root->AddComponent<platform::ui::Slider>();
    slider->SetValue(0.75f);  // state changed at run time is what gets copied
    auto child = SceneObject::Create("Child", root.Get());
    child->GetTransform().SetLocalPosition({4, 5, 6});
    // Drops whatever the setup logged, so the final journal comparison sees only the hooks of the
    // copy.
    ProbeJournal().clear();

    auto copy = platform::Instantiate(root);
    EXPECT_EQ(copy->Name(), "Item(Clone)");
    EXPECT_EQ(copy->Layer(), 3);
    // No parent was given, so the copy becomes part of the active scene.
    EXPECT_EQ(copy->GetScene(), &scenes().ActiveScene());
    EXPECT_EQ(copy->GetChild(0)->Name(), "Child");  // only the root is renamed
    EXPECT_EQ(copy->GetChild(0)->GetTransform().LocalPosition().z, 6);
    auto copied = copy->GetComponent<Probe>();
    EXPECT_FALSE(copied->Enabled());
    EXPECT_EQ(copied->target.Get(), outside);
    EXPECT_EQ(copied->links[0].Get(), outsideProbe);
    // The link to the original probe now names the copied probe. Had it been copied as it was, the
    // clone would still act on its source.
    EXPECT_EQ(copied->links[1].Get(), copied);
    EXPECT_EQ(copy->GetComponent<platform::ui::Slider>()->Value(), 0.75f);
    // Awake runs for the disabled copy, OnEnable does not.
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"item:Awake peer=none"}));
}

TEST_F(InstantiateTest, ComponentFormReturnsTheCopyOfThatComponent) {
    auto parent = SceneObject::Create("Parent");
    auto root = SceneObject::Create("Root");
    auto child = SceneObject::Create("Child", root.Get());
    auto probe = child->AddComponent<Probe>();
    // Passing a component copies the whole object that holds it, here Child, and returns the
    // matching component of the copy. Root, which lies above Child, is not copied.
    auto copy = platform::Instantiate(*probe, parent.Get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, probe);
    EXPECT_EQ(copy->GetSceneObject()->Name(), "Child(Clone)");
    EXPECT_EQ(copy->GetSceneObject()->Parent(), parent.Get());
    // Root still has its one original child, because the copy went under Parent and not beside its
    // source.
    EXPECT_EQ(root->ChildCount(), 1);
}

TEST_F(InstantiateTest, LocalOrWorldPlacementUnderTheParent) {
    auto holder = SceneObject::Create("Holder");
    holder->GetTransform().SetLocalPosition({10, 0, 0});
    auto original = SceneObject::Create("Original", holder.Get());
    original->GetTransform().SetLocalPosition({1, 2, 3});
    auto parent = SceneObject::Create("Parent");
    parent->GetTransform().SetLocalPosition({0, 100, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});

    // Without the third argument the local values are kept, so the copy moves with its new parent:
    // local (1, 2, 3) under scale 2 and offset (0, 100, 0) lies at world (2, 104, 6).
    auto local = platform::Instantiate(*original, parent.Get());
    EXPECT_TRUE(local->GetTransform().LocalPosition() == kavo::Vector3(1, 2, 3));
    // With true the world placement is kept instead: Holder's 10 plus the local 1 gives x = 11.
    // Under Parent that takes a local position of (5.5, -49, 1.5) and a local scale of 0.5, which
    // brings the world scale back to 1.
    auto world = platform::Instantiate(*original, parent.Get(), true);
    EXPECT_TRUE(world->GetTransform().Position() == kavo::Vector3(11, 2, 3));
    EXPECT_TRUE(world->GetTransform().LossyScale() == kavo::Vector3(1, 1, 1));
    EXPECT_EQ(world->Parent(), parent.Get());
}

TEST_F(InstantiateTest, HooksRunTopDownAsForANewTree) {
    auto tmpl = platform::LoadTemplateText(R"({"objects": [{"name": "A", "components": [
        {"type": "Probe", "fields": {"label": "a"}}], "children": [
        {"name": "B", "components": [{"type": "Probe", "fields": {"label": "b"}}]},
        {"name": "C", "active": false, "components": [{"type": "Probe", "fields": {"label": "c"}}]}]}]})",
                                           "A.template");
    auto parent = SceneObject::Create("Parent");
    // The parent is switched off before the copy is made, so building the tree and waking it can
    // be checked separately.
    parent->SetActive(false);
    auto copy = platform::Instantiate(*tmpl, parent.Get());
    EXPECT_TRUE(ProbeJournal().empty());  // under an inactive parent nothing wakes
    parent->SetActive(true);
    // A runs both its hooks before B runs its first, so a parent is enabled by the time its child
    // wakes. C is inactive itself and stays out of the journal even though its parent is now
    // active.
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"a:Awake peer=none", "a:OnEnable",
                                                        "b:Awake peer=none", "b:OnEnable"}));
}

TEST_F(InstantiateTest, RefusalsLeaveNothingBehind) {
    auto root = SceneObject::Create("Root");
    // The component that cannot be copied sits on the child, so the refusal has to take in the
    // whole tree and not just its root.
    SceneObject::Create("Child", root.Get())->AddComponent<Unregistered>();
    // Counted after both source objects exist, so an equal count afterwards means that no part of
    // a copy survived.
    const size_t live = scenes().LiveObjectCount();
    EXPECT_THROW(platform::Instantiate(*root), InvalidOperationError);
    EXPECT_EQ(scenes().LiveObjectCount(), live);
    EXPECT_TRUE(scenes().DetachedRoots().empty());

    EXPECT_THROW(platform::Instantiate(platform::Handle<SceneObject>()), ArgumentError);
    auto gone = SceneObject::Create("Gone");
    // The shared pointer keeps the memory valid after DestroyImmediate, so the object can still be
    // passed by reference and must be refused for its destroyed state.
    auto goneMemory = gone->SharedAs<SceneObject>();  // a destroyed object still in memory
    platform::DestroyImmediate(gone);
    EXPECT_THROW(platform::Instantiate(gone), ArgumentError);
    EXPECT_THROW(platform::Instantiate(*goneMemory), ArgumentError);
    auto fine = SceneObject::Create("Fine");
    // The source is fine here; a destroyed parent alone is enough for a refusal.
    EXPECT_THROW(platform::Instantiate(*fine, goneMemory.get()), ArgumentError);
}

TEST_F(InstantiateTest, DetachedTreesWaitUntilAttached) {
    auto& graph = scenes();
    auto root = graph.CreateDetachedObject("Proto");
    auto child = SceneObject::Create("Part", root.Get());
    child->AddComponent<Probe>()->label = "part";
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_EQ(child->GetScene(), nullptr);
    // Activating the root is not enough to wake the part, since the tree does not belong to a
    // scene yet.
    root->SetActive(true);
    EXPECT_TRUE(ProbeJournal().empty());
    EXPECT_THROW(graph.AttachDetached(*child), InvalidOperationError);  // not a detached root

    graph.AttachDetached(*root);
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"part:Awake peer=none", "part:OnEnable"}));
    EXPECT_TRUE(graph.DetachedRoots().empty());
    // An attached root goes to the end of the active scene's root list.
    EXPECT_EQ(graph.ActiveScene().RootObjects().back(), root);

    // SetParent(null) and DontDestroyOnLoad bring a detached root into the scenes too.
    auto other = graph.CreateDetachedObject("Other");
    // The object has no parent already, yet the call still has an effect: it moves the object from
    // the detached roots into the active scene.
    other->SetParent(nullptr);
    EXPECT_EQ(other->GetScene(), &graph.ActiveScene());
    EXPECT_TRUE(other->ActiveInHierarchy());
    auto kept = graph.CreateDetachedObject("Kept");
    kept->DontDestroyOnLoad();
    EXPECT_EQ(kept->GetScene(), &graph.KeepAcrossLoadsScene());
    EXPECT_TRUE(kept->ActiveInHierarchy());

    auto dropped = graph.CreateDetachedObject("Dropped");
    // Destroying a detached root must also take it off the detached list, which is empty here
    // because Other and Kept have already left it.
    platform::DestroyImmediate(dropped);
    EXPECT_TRUE(graph.DetachedRoots().empty());
}

}  // namespace
}  // namespace kavo::test
