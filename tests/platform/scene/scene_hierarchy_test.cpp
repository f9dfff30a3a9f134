// Scene objects: hierarchy, lookups, component queries and transform maths.
#include <gtest/gtest.h>

#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "scene_journal.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {
namespace scene_hierarchy_test {

using kavo::Quaternion;
using kavo::Vector3;
using platform::SceneObject;

std::vector<std::string> Names(const SceneObject& o) {
    std::vector<std::string> names;
    for (const auto& c : o.Children())
        names.push_back(c->Name());
    return names;
}

std::vector<std::string> Labels(const std::vector<platform::Handle<Recorder>>& rs) {
    std::vector<std::string> labels;
    for (const auto& r : rs)
        labels.push_back(r->Label());
    return labels;
}

void ExpectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

class SceneHierarchyTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The journal is a static that outlives each test, so lines left by an earlier one must go
        // first.
        Journal().clear();
    }
};

TEST_F(SceneHierarchyTest, ChildrenKeepTheirOrderAndSiblingIndexMovesThem) {
    auto p = SceneObject::Create("p");
    for (const char* n : {"a", "b", "c", "d"})
        SceneObject::Create(n, p.Get());
    p->GetChild(1)->SetActive(false);  // inactive children stay listed
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"a", "b", "c", "d"}));
    p->FindChild("d")->SetAsFirstSibling();
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"d", "a", "b", "c"}));
    p->FindChild("d")->SetAsLastSibling();
    // The index counts places after the object has been taken out: removing a from a, b, c, d
    // leaves b, c, d, and place 2 then gives b, c, a, d.
    p->FindChild("a")->SetSiblingIndex(2);
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(p->FindChild("a")->GetSiblingIndex(), 2);
    p->FindChild("b")->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(Names(*p), (std::vector<std::string>{"c", "a", "d", "b"}));
    // Reading out of range throws, whereas moving out of range clamps to the last place, 3 here.
    EXPECT_THROW(p->GetChild(4), ArgumentError);
    EXPECT_THROW(p->GetChild(-1), ArgumentError);
    // Roots are ordered within their scene the same way.
    auto q = SceneObject::Create("q");
    q->SetAsFirstSibling();
    EXPECT_EQ(q->GetSiblingIndex(), 0);
    EXPECT_EQ(p->GetSiblingIndex(), 1);
}

TEST_F(SceneHierarchyTest, FindByNameAndPath) {
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("a", root.Get());
    auto b = SceneObject::Create("b", a.Get());
    auto c = SceneObject::Create("c", b.Get());
    b->SetActive(false);
    EXPECT_EQ(root->Find("a/b/c"), c);  // inactive ones are found
    EXPECT_EQ(root->Find("a"), a);
    EXPECT_EQ(root->FindChild("b"), nullptr);  // direct children only
    EXPECT_EQ(root->Find("a/x/c"), nullptr);
    // An empty segment matches no child, and an empty path gives null and not the object itself.
    EXPECT_EQ(root->Find("a//b"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
    EXPECT_EQ(root->GetTransform().Find("a/b")->GetSceneObject(), b.Get());
    // World lookups see active objects only.
    auto& scenes = world().Scenes();
    // A bare name also finds an object below a root. With a slash in it the string is a path from
    // a root, and a leading slash makes no difference.
    EXPECT_EQ(scenes.FindObject("a"), a);
    EXPECT_EQ(scenes.FindObject("root/a"), a);
    EXPECT_EQ(scenes.FindObject("/root/a"), a);
    // The object's own flag is still on; its inactive parent b is what hides it from the world
    // lookup.
    EXPECT_EQ(scenes.FindObject("c"), nullptr);
    EXPECT_EQ(scenes.FindObject("root/a/b/c"), nullptr);
}

TEST_F(SceneHierarchyTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    auto p = SceneObject::Create("p");
    auto& pt = p->GetTransform();
    pt.SetLocalPosition({10, 0, 0});
    pt.SetLocalRotation(Quaternion::Euler(0, 0, 90));
    pt.SetLocalScale({2, 2, 2});
    auto o = SceneObject::Create("o");
    auto& ot = o->GetTransform();
    ot.SetLocalPosition({1, 2, 3});

    // Keeping the world pose rewrites the local one: (-9, 2, 3) turns into (2, 9, 3) and halves to
    // (1, 4.5, 1.5). The local scale must become 0.5, since 2 * 0.5 gives the lossy scale of 1.
    o->SetParent(p.Get(), true);
    ExpectNear(ot.Position(), {1, 2, 3});
    ExpectNear(ot.LocalPosition(), {1, 4.5f, 1.5f});  // (1-10, 2, 3) rotated by -90 about z, halved
    ExpectNear(ot.LossyScale(), {1, 1, 1});
    EXPECT_EQ(ot.Rotation(), Quaternion::identity());

    // With false the local numbers stay as they are, so without a parent they become the world
    // position.
    o->SetParent(nullptr, false);
    ExpectNear(ot.Position(), {1, 4.5f, 1.5f});
    o->SetParent(p.Get(), false);
    // The reverse trip: (1, 4.5, 1.5) doubles to (2, 9, 3), turns by +90 into (-9, 2, 3), and
    // adding 10 to x gives (1, 2, 3).
    ExpectNear(ot.Position(), {10 - 4.5f * 2, 2, 3});
    ExpectNear(ot.InverseTransformPoint(ot.TransformPoint({3, -1, 2})), {3, -1, 2});
    // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), then (0, 2,
    // 0), then (10, 2, 0).
    ExpectNear(pt.TransformPoint({1, 0, 0}), {10, 2, 0});

    ot.SetPosition({0, 0, 0});
    ExpectNear(ot.Position(), {0, 0, 0});
    ot.SetRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(ot.Rotation(), Quaternion::Euler(0, 90, 0));
}

TEST_F(SceneHierarchyTest, SetParentRefusesCyclesAndDestroyedObjects) {
    auto a = SceneObject::Create("a");
    auto b = SceneObject::Create("b", a.Get());
    // Both calls would close a cycle. They are refused with a logged error and no exception, and
    // the object stays a root.
    a->SetParent(b.Get());
    a->SetParent(a.Get());
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 2u);
    // The shared pointer keeps the memory past the destroy, so that a destroyed object can still
    // be passed to the calls below.
    auto dead = SceneObject::Create("dead")->SharedAs<SceneObject>();  // kept in memory
    platform::DestroyImmediate(dead.get());
    b->SetParent(dead.get());
    EXPECT_EQ(b->Parent(), a.Get());
    // A destroyed parent makes Create throw, whereas SetParent just leaves the object where it
    // was.
    EXPECT_THROW(SceneObject::Create("x", dead.get()), InvalidOperationError);
    EXPECT_TRUE(b->IsChildOf(*a));
    EXPECT_TRUE(a->IsChildOf(*a));
    EXPECT_FALSE(a->IsChildOf(*b));
}

TEST_F(SceneHierarchyTest, ReparentingRaisesParentChangedAndActivation) {
    auto off = SceneObject::Create("off");
    off->SetActive(false);
    auto o = SceneObject::Create("o");
    auto child = SceneObject::Create("child", o.Get());
    o->AddComponent<Recorder>("o");
    child->AddComponent<Recorder>("child");
    TakeJournal();
    // ParentChanged reaches the whole subtree before the first OnDisable. The child gets it too,
    // though its own parent is still o.
    o->SetParent(off.Get());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // The move did not touch the objects' own active flags, so going back to the root enables both
    // again, with no second Awake.
    o->SetParent(nullptr);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 "o:ParentChanged", "child:ParentChanged", "o:OnDisable", "child:OnDisable",
                                 "o:ParentChanged", "child:ParentChanged", "o:OnEnable", "child:OnEnable"}));
}

TEST_F(SceneHierarchyTest, ObjectAttributes) {
    auto o = SceneObject::Create("o");
    EXPECT_EQ(o->Layer(), 0);
    o->SetLayer(31);
    EXPECT_EQ(o->Layer(), 31);
    EXPECT_THROW(o->SetLayer(32), ArgumentError);
    EXPECT_THROW(o->SetLayer(-1), ArgumentError);
    o->SetHideFlags(static_cast<platform::HideFlags>(61));
    EXPECT_EQ(o->GetHideFlags(), platform::HideFlags::HideAndDontSave);
    EXPECT_TRUE(platform::HasAll(o->GetHideFlags(), platform::HideFlags::HideInHierarchy));
    EXPECT_EQ(o->Tag(), "Untagged");
    o->SetTag("Player");
    EXPECT_TRUE(o->CompareTag("Player"));
    auto r = o->AddComponent<Recorder>("r");
    // The name belongs to the scene object, so renaming through one component shows on the object
    // and on its transform; instance ids stay separate.
    r->SetName("renamed");
    EXPECT_EQ(o->Name(), "renamed");
    EXPECT_EQ(o->GetTransform().Name(), "renamed");
    EXPECT_NE(o->InstanceId(), r->InstanceId());
    EXPECT_EQ(o->GetRectTransform(), nullptr);
    EXPECT_NE(SceneObject::Create("ui", platform::TransformKind::RectTransform)->GetRectTransform(), nullptr);
}

TEST_F(SceneHierarchyTest, ComponentQueries) {
    struct Base : platform::Behaviour {};
    struct Derived : Base {};
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("a", root.Get());
    auto hidden = SceneObject::Create("hidden", a.Get());
    auto b = SceneObject::Create("b", root.Get());
    hidden->SetActive(false);
    root->AddComponent<Recorder>("root");
    a->AddComponent<Recorder>("a1");
    a->AddComponent<Recorder>("a2")->SetEnabled(false);  // disabled ones are found
    hidden->AddComponent<Recorder>("hidden");
    b->AddComponent<Recorder>("b");
    auto d = b->AddComponent<Derived>();

    EXPECT_EQ(Labels(a->GetComponents<Recorder>()), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(b->GetComponent<Base>(), d);  // a subclass counts
    // The search is depth-first and starts with the object itself, so what lies under a comes
    // before b. By default inactive objects are left out, but a disabled component on an active
    // object, such as a2, is returned.
    EXPECT_EQ(Labels(root->GetComponentsInChildren<Recorder>()),
              (std::vector<std::string>{"root", "a1", "a2", "b"}));
    EXPECT_EQ(Labels(root->GetComponentsInChildren<Recorder>(true)),
              (std::vector<std::string>{"root", "a1", "a2", "hidden", "b"}));
    EXPECT_EQ(a->GetComponentInChildren<Recorder>()->Label(), "a1");
    // The search starts at the inactive object itself, so its recorder counts only when inactive
    // objects are asked for.
    EXPECT_EQ(hidden->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(hidden->GetComponentInChildren<Recorder>(true)->Label(), "hidden");
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>()->Label(), "a1");  // skips the inactive self
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>(true)->Label(), "hidden");
    EXPECT_EQ(b->GetComponentInParent<Derived>(), d);
    EXPECT_EQ(a->GetComponentInParent<Derived>(), nullptr);
    EXPECT_EQ(world().Scenes().FindObjectOfType<Derived>(), d);
    EXPECT_EQ(world().Scenes().FindObjectOfType<Recorder>()->Label(), "root");
    platform::Handle<Derived> out;
    EXPECT_FALSE(a->TryGetComponent(out));
    EXPECT_TRUE(d->TryGetComponent(out));
    // One call adds the component and the other finds it, in whichever order the arguments are
    // evaluated, so the object ends up with one Derived.
    EXPECT_EQ(a->GetOrAddComponent<Derived>(), a->GetOrAddComponent<Derived>());
    EXPECT_EQ(a->GetComponents<Derived>().size(), 1u);
    EXPECT_EQ(a->GetComponent<platform::Transform>().Get(), &a->GetTransform());
}

}  // namespace scene_hierarchy_test
}  // namespace
}  // namespace kavo::test
