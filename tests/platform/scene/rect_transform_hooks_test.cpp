/*
 * These tests count how often a component is told that its rect changed size or that its
 * transform's children changed. The fixture builds a 200×100 parent with one child and puts a
 * counting listener on each. Each test then changes the hierarchy and reads the counters straight
 * after the call, with no world step between, so the notifications have to arrive within the call.
 * Counters only grow, so a test resets those that its own preparation has already raised.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::TransformKind;

// Counts the two hierarchy notifications.
class Listener : public platform::Behaviour {
  public:
    int resized = 0;
    int childrenChanged = 0;
    void OnRectTransformDimensionsChange() override { ++resized; }
    void OnTransformChildrenChanged() override { ++childrenChanged; }
};

class RectTransformHooksTest : public KavoTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the objects below are created in the world it
        // prepares.
        KavoTest::SetUp();
        parent = SceneObject::Create("Parent", TransformKind::RectTransform);
        // Sized before its listener is added, so the parent's resize count starts at zero.
        parent->GetRectTransform()->SetSizeDelta({200, 100});
        parentListener = parent->AddComponent<Listener>();
        // Created after the parent's listener, so this already counts as one children change on
        // the parent.
        child = SceneObject::Create("Child", parent.Get(), TransformKind::RectTransform);
        childListener = child->AddComponent<Listener>();
    }
    RectTransform& Rect(const Handle<SceneObject>& o) { return *o->GetRectTransform(); }

    Handle<SceneObject> parent, child;
    Handle<Listener> parentListener, childListener;
};

TEST_F(RectTransformHooksTest, SettersReportOnlyRealSizeChanges) {
    using Set = std::function<void(RectTransform&)>;
    // The expected number is how many resize notifications a single call to the setter sends.
    struct Case {
        const char* name;
        Set set;
        int expected;
    };
    // The cases run in order on the same child, so each starts from the state the last one left.
    // "Same size delta" writes back the 50×60 just set and must stay silent. Position and pivot
    // move the rect without changing its size.
    const std::vector<Case> cases = {
        {"size delta",
         [](RectTransform& r) {
             r.SetSizeDelta({50, 60});
         },
         1},
        {"same size delta", [](RectTransform& r) { r.SetSizeDelta(r.SizeDelta()); }, 0},
        {"stretching anchors",
         [](RectTransform& r) {
             r.SetAnchorMax({1, 0.5f});
         },
         1},
        {"offset max", [](RectTransform& r) { r.SetOffsetMax(r.OffsetMax() + Vector2(5, 0)); }, 1},
        {"offset min", [](RectTransform& r) { r.SetOffsetMin(r.OffsetMin() - Vector2(0, 5)); }, 1},
        {"size with current anchors",
         [](RectTransform& r) { r.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 7); }, 1},
        {"inset and size",
         [](RectTransform& r) { r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 3, 9); }, 1},
        {"position",
         [](RectTransform& r) {
             r.SetAnchoredPosition({40, 40});
         },
         0},
        {"pivot",
         [](RectTransform& r) {
             r.SetPivot({0, 0});
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the count covers one setter call.
        childListener->resized = 0;
        c.set(Rect(child));
        EXPECT_EQ(childListener->resized, c.expected);
        // Never reset: a child's resize must not be reported upwards in any of the cases.
        EXPECT_EQ(parentListener->resized, 0);
    }
}

TEST_F(RectTransformHooksTest, ParentResizeReachesChildrenStretchedOnThatAxis) {
    Rect(child).SetAnchorMin({0, 0.5f});
    Rect(child).SetAnchorMax({1, 0.5f});  // stretched across the width only
    auto grandchild = SceneObject::Create("Grandchild", child.Get(), TransformKind::RectTransform);
    Rect(grandchild).SetAnchorMin({0, 0});
    Rect(grandchild).SetAnchorMax({1, 1});
    // Added after the grandchild's anchors are set, so this count needs no reset.
    auto grandListener = grandchild->AddComponent<Listener>();
    auto fixed = SceneObject::Create("Fixed", parent.Get(), TransformKind::RectTransform);
    auto fixedListener = fixed->AddComponent<Listener>();
    // Stretching the anchors above has already resized the child.
    childListener->resized = 0;

    // The width goes from 200 to 300. The child spans it fully and grows by 100, and the
    // grandchild follows the child, while the fixed sibling keeps its size.
    Rect(parent).SetSizeDelta({300, 100});  // width
    EXPECT_EQ(parentListener->resized, 1);
    EXPECT_EQ(childListener->resized, 1);
    EXPECT_EQ(grandListener->resized, 1);
    EXPECT_EQ(fixedListener->resized, 0);

    Rect(parent).SetSizeDelta({300, 150});  // height: the child's own height does not follow
    EXPECT_EQ(parentListener->resized, 2);
    EXPECT_EQ(childListener->resized, 1);
    EXPECT_EQ(grandListener->resized, 1);

    child->SetActive(false);  // inactive objects and their children hear nothing
    // The width changes again, which would have raised both counts to 2 had the child been active.
    Rect(parent).SetSizeDelta({310, 150});
    EXPECT_EQ(childListener->resized, 1);
    EXPECT_EQ(grandListener->resized, 1);
}

TEST_F(RectTransformHooksTest, ParentsHearChildrenAddedMovedAndRemoved) {
    auto other = SceneObject::Create("Other", TransformKind::RectTransform);
    auto otherListener = other->AddComponent<Listener>();
    parentListener->childrenChanged = 0;  // the set-up's child
    auto second = SceneObject::Create("Second", parent.Get(), TransformKind::RectTransform);
    EXPECT_EQ(parentListener->childrenChanged, 1);

    // The second child was created after the first, so it sits at index 1 and this really moves
    // it.
    second->GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(parentListener->childrenChanged, 2);
    second->GetTransform().SetSiblingIndex(0);  // already there
    EXPECT_EQ(parentListener->childrenChanged, 2);

    // Both the old and the new parent hear about the move once. The moved child does not, as its
    // own children are unchanged.
    child->GetTransform().SetParent(&other->GetTransform());
    EXPECT_EQ(parentListener->childrenChanged, 3);
    EXPECT_EQ(otherListener->childrenChanged, 1);
    EXPECT_EQ(childListener->childrenChanged, 0);

    // Destroyed at once rather than later, so the parent's count can be checked on the next line.
    platform::DestroyImmediate(second.Get());
    EXPECT_EQ(parentListener->childrenChanged, 4);
}

}  // namespace
}  // namespace kavo::test
