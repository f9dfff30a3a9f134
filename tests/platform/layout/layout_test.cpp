/*
 * Checks the layout system from marked change to final rectangles. The fixture supplies a root
 * rect and helpers that build children under it; tests attach groups, fitters and elements, then
 * run a pass and compare positions and sizes. A pass comes either from stepping the world, which
 * carries out queued canvas updates, or from a forced call that finishes before returning. Two
 * small components defined here stand in for real elements: one gives preset size answers, the
 * other logs the registry's callbacks so that phase order can be compared as text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/core/member_table.h"
#include "platform/layout/canvas_update_registry.h"
#include "platform/layout/content_size_fitter.h"
#include "platform/layout/grid_layout_group.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_element.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::TransformKind;
namespace layout = platform::layout;
using Axis = RectTransform::Axis;

class LayoutTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The root has neither a group nor a fitter, so it never resizes or moves what tests place
        // under it. Several contents can therefore share it without affecting one another.
        root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({400, 800});
    }

    // The parent may be null, which makes an object at the top of its own tree. The object carries
    // no layout element, so a group sees only a bare rect of the given size.
    Handle<SceneObject> Rect(const std::string& name, SceneObject* parent, Vector2 size = {100, 100}) {
        auto o = SceneObject::Create(name, parent, TransformKind::RectTransform);
        o->GetRectTransform()->SetSizeDelta(size);
        return o;
    }
    // A child with a layout element asking for `preferred` (components below 0 left unset).
    Handle<SceneObject> Item(SceneObject* parent, Vector2 preferred, Vector2 flexible = {-1, -1}) {
        // The rect starts at 1 by 1, so a larger size seen later must come from the layout and not
        // from this setup. The name uses the child count before creation, giving Item0 for the
        // first child.
        auto o = Rect("Item" + std::to_string(parent->ChildCount()), parent, {1, 1});
        auto e = o->AddComponent<layout::LayoutElement>();
        e->SetPreferredWidth(preferred.x);
        e->SetPreferredHeight(preferred.y);
        e->SetFlexibleWidth(flexible.x);
        e->SetFlexibleHeight(flexible.y);
        return o;
    }
    // The rect of `o` as (left, top) distances from its parent's top-left corner and its size, read
    // through the world corners (bottom-left, top-left, top-right, bottom-right).
    static Vector4 Placement(SceneObject& o) {
        // The object must have a parent, and both need a rect transform, because the corners of
        // both are read. World y grows upwards, so the top distance is the parent's top minus the
        // child's top; left is the child's minus the parent's. The differences are widths and
        // heights only while neither rect is rotated.
        const auto c = o.GetRectTransform()->GetWorldCorners();
        const auto p = o.Parent()->GetRectTransform()->GetWorldCorners();
        return {c[1].x - p[1].x, p[1].y - c[1].y, c[2].x - c[1].x, c[1].y - c[0].y};
    }
    // Advances one frame of a sixtieth of a second. The queued canvas update runs inside it, so
    // changes made before the call are laid out when it returns.
    void Step() { world().Step(1.0 / 60.0); }

    Handle<SceneObject> root;
};

struct GroupCase {
    const char* name;
    enum Kind { Vertical, Horizontal, Grid } kind;
    // The order is left, right, top, bottom: {3, 7, 1, 0} puts the first child 3 from the left and
    // 1 from the top, and adds 7 after the last one.
    layout::RectOffset padding;
    float spacing;
    std::vector<Vector2> preferred;  // per child
    bool fit;                        // content size fitter, preferred size on both axes
    Vector2 groupSize;               // when not fitted
    Vector2 expectedSize;            // the group rect after the rebuild
    std::vector<Vector4> expected;   // per child: left, top, width, height
};

TEST_F(LayoutTest, GroupsPlaceChildrenAndFitterSizesContent) {
    // Along its own axis a group sums padding, preferred sizes and one spacing per gap; across it,
    // the largest child counts. The vertical case is 5 + 100 + 10 + 50 + 10 + 30 + 5 = 210 high
    // and 2 + 80 = 82 wide, with tops at 5, 115 and 175. The horizontal case is 3 + 20 + 4 + 30 +
    // 7 = 64 wide and 1 + 12 = 13 high. Without children only the padding remains, 5 + 5 = 10,
    // with no spacing. In the fixed rect the child keeps 20 by 10 instead of filling the room.
    const std::vector<GroupCase> cases = {
        {"vertical",
         GroupCase::Vertical,
         {2, 0, 5, 5},
         10,
         {{80, 100}, {80, 50}, {80, 30}},
         true,
         {},
         {82, 210},
         {{2, 5, 80, 100}, {2, 115, 80, 50}, {2, 175, 80, 30}}},
        {"horizontal",
         GroupCase::Horizontal,
         {3, 7, 1, 0},
         4,
         {{20, 10}, {30, 12}},
         true,
         {},
         {64, 13},
         {{3, 1, 20, 10}, {27, 1, 30, 12}}},
        {"vertical no children", GroupCase::Vertical, {0, 0, 5, 5}, 10, {}, true, {}, {0, 10}, {}},
        {"vertical in a fixed rect",
         GroupCase::Vertical,
         {0, 0, 0, 0},
         0,
         {{20, 10}},
         false,
         {100, 100},
         {100, 100},
         {{0, 0, 20, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = Rect(c.name, root.Get(), c.groupSize);
        // A base pointer is enough because padding and spacing are set through the shared base of
        // both group types. The object keeps the component; the pointer is used only within this
        // case.
        layout::HorizontalOrVerticalLayoutGroup* group = nullptr;
        if (c.kind == GroupCase::Vertical)
            group = content->AddComponent<layout::VerticalLayoutGroup>().Get();
        else
            group = content->AddComponent<layout::HorizontalLayoutGroup>().Get();
        group->SetPadding(c.padding);
        group->SetSpacing(c.spacing);
        if (c.fit) {
            auto fitter = content->AddComponent<layout::ContentSizeFitter>();
            fitter->SetHorizontalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
            fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
        }
        std::vector<Handle<SceneObject>> items;
        for (Vector2 p : c.preferred)
            items.push_back(Item(content.Get(), p));
        Step();
        const auto r = content->GetRectTransform()->GetRect();
        EXPECT_FLOAT_EQ(r.width, c.expectedSize.x);
        EXPECT_FLOAT_EQ(r.height, c.expectedSize.y);
        // The index pairs each item with its expected placement, so a case needs as many expected
        // entries as preferred sizes.
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            const Vector4 got = Placement(*items[i]);
            EXPECT_FLOAT_EQ(got.x, c.expected[i].x);
            EXPECT_FLOAT_EQ(got.y, c.expected[i].y);
            EXPECT_FLOAT_EQ(got.z, c.expected[i].z);
            EXPECT_FLOAT_EQ(got.w, c.expected[i].w);
            // A placed child hangs from its parent's top-left corner (the rect transform rules).
            const auto* rect = items[i]->GetRectTransform();
            EXPECT_EQ(rect->AnchorMin(), Vector2(0, 1));
            EXPECT_EQ(rect->AnchorMax(), Vector2(0, 1));
            // With both anchors on the parent's top-left corner, offsets are measured from that
            // corner and y is negative going down. A child 115 below the top thus has an upper
            // offset of -115, while its left offset stays positive.
            EXPECT_FLOAT_EQ(rect->OffsetMax().y, -c.expected[i].y);
            EXPECT_FLOAT_EQ(rect->OffsetMin().x, c.expected[i].x);
        }
        // Detaching first takes this content out of the root before the next case adds its own.
        content->GetTransform().SetParent(nullptr);
        platform::Destroy(content.Get());
    }
}

TEST_F(LayoutTest, InactiveAndIgnoringChildrenAreLeftOut) {
    auto content = Rect("Content", root.Get());
    auto group = content->AddComponent<layout::VerticalLayoutGroup>();
    group->SetSpacing(10);
    group->SetPadding({0, 0, 5, 5});
    auto fitter = content->AddComponent<layout::ContentSizeFitter>();
    fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    auto a = Item(content.Get(), {10, 100});
    auto hidden = Item(content.Get(), {10, 40});
    // Two different ways to leave a child out: this one is inactive as a whole, while the next
    // stays active but asks the group to skip it. Neither may leave a gap behind.
    hidden->SetActive(false);
    auto ignored = Item(content.Get(), {10, 40});
    ignored->GetComponent<layout::LayoutElement>()->SetIgnoreLayout(true);
    auto b = Item(content.Get(), {10, 50});
    Step();
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 5 + 100 + 10 + 50 + 5);
    // The top of b is 5 + 100 + 10 = 115, so a single spacing separates it from a although two
    // skipped children sit between them.
    EXPECT_FLOAT_EQ(Placement(*b).y, 115);
    // Showing the hidden child makes room for it on the next canvas update.
    hidden->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 5 + 100 + 10 + 40 + 10 + 50 + 5);
    // The shown child adds its 40 and one more spacing of 10, moving b from 115 to 165. The
    // ignoring child still takes no room.
    EXPECT_FLOAT_EQ(Placement(*b).y, 165);
}

TEST_F(LayoutTest, GridPlacesCellsByConstraint) {
    struct Case {
        const char* name;
        layout::GridLayoutGroup::Constraint constraint;
        layout::GridLayoutGroup::StartAxis start;
        int count, children;
        Vector2 expectedSize;
        // Only telling cells are listed, such as the last in a line and the first of the next; the
        // others are not compared.
        std::vector<std::pair<int, Vector2>> cells;  // child index → left, top
    };
    using C = layout::GridLayoutGroup::Constraint;
    using S = layout::GridLayoutGroup::StartAxis;
    // Cells are 10 by 20 with gaps of 2 and 4, so columns start every 12 and rows every 24. Seven
    // children in 3 columns need 3 rows: 3 * 10 + 2 * 2 = 34 wide and 3 * 20 + 2 * 4 = 68 high,
    // with child 6 starting the third row at 48. Five children in 2 rows need 3 columns, again 34
    // wide and 2 * 20 + 4 = 44 high. Filling by column puts child 1 below child 0 and child 2 at
    // the top of the next column.
    const std::vector<Case> cases = {
        {"3 columns, 7 children",
         C::FixedColumnCount,
         S::Horizontal,
         3,
         7,
         {34, 68},
         {{0, {0, 0}}, {2, {24, 0}}, {3, {0, 24}}, {6, {0, 48}}}},
        {"2 rows filled by column",
         C::FixedRowCount,
         S::Vertical,
         2,
         5,
         {34, 44},
         {{1, {0, 24}}, {2, {12, 0}}, {4, {24, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = Rect(c.name, root.Get());
        auto grid = content->AddComponent<layout::GridLayoutGroup>();
        grid->SetCellSize({10, 20});
        grid->SetSpacing({2, 4});
        grid->SetConstraint(c.constraint);
        grid->SetStartAxis(c.start);
        grid->SetConstraintCount(c.count);
        auto fitter = content->AddComponent<layout::ContentSizeFitter>();
        fitter->SetHorizontalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
        fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
        std::vector<Handle<SceneObject>> items;
        // The cells have no layout element and start at 1 by 1; the grid gives them its cell size
        // whatever they prefer.
        for (int i = 0; i < c.children; ++i)
            items.push_back(Rect("Cell", content.Get(), {1, 1}));
        // The rebuild is complete on return, so the sizes can be read without stepping the world.
        layout::LayoutRebuilder::ForceRebuildLayoutImmediate(*content->GetRectTransform());
        const auto r = content->GetRectTransform()->GetRect();
        EXPECT_FLOAT_EQ(r.width, c.expectedSize.x);
        EXPECT_FLOAT_EQ(r.height, c.expectedSize.y);
        for (auto [index, at] : c.cells) {
            SCOPED_TRACE(index);
            const Vector4 got = Placement(*items[index]);
            EXPECT_FLOAT_EQ(got.x, at.x);
            EXPECT_FLOAT_EQ(got.y, at.y);
            EXPECT_FLOAT_EQ(got.z, 10);
            EXPECT_FLOAT_EQ(got.w, 20);
        }
    }
}

TEST_F(LayoutTest, AlignmentAndFlexibleSharesPlaceWithinTheRoom) {
    auto box = Rect("Box", root.Get(), {100, 100});
    auto group = box->AddComponent<layout::VerticalLayoutGroup>();
    group->SetChildAlignment(layout::TextAnchor::MiddleCenter);
    auto only = Item(box.Get(), {20, 10});
    layout::LayoutRebuilder::ForceRebuildLayoutImmediate(*box->GetRectTransform());
    // Centring halves the room left on each axis: (100 - 20) / 2 = 40 from the left and (100 - 10)
    // / 2 = 45 from the top.
    EXPECT_EQ(Placement(*only), Vector4(40, 45, 20, 10));

    // A 100 wide row of two 20s: the 60 left over goes 1:3 to the flexible children.
    auto row = Rect("Row", root.Get(), {100, 30});
    row->AddComponent<layout::HorizontalLayoutGroup>();
    auto a = Item(row.Get(), {20, 30}, {1, -1});
    auto b = Item(row.Get(), {20, 30}, {3, -1});
    layout::LayoutRebuilder::ForceRebuildLayoutImmediate(*row->GetRectTransform());
    // The shares add up to 1 + 3 = 4, so one share is 60 / 4 = 15. The first child gets 20 + 15 =
    // 35 and the second 20 + 45 = 65, which fills the row exactly. The flexible height of -1 is
    // unset.
    EXPECT_EQ(Placement(*a), Vector4(0, 0, 35, 30));
    EXPECT_EQ(Placement(*b), Vector4(35, 0, 65, 30));
}

// Answers a fixed preferred height at a fixed priority.
class FixedElement : public platform::Behaviour, public layout::ILayoutElement {
  public:
    // A negative value means no answer, so a query moves on to an element of lower priority. Both
    // sizes start that way, and an element with nothing set has no say.
    float height = -1;
    float min = -1;
    int priority = 0;
    float PreferredHeight() const override { return height; }
    float MinHeight() const override { return min; }
    int LayoutPriority() const override { return priority; }
};

// Several elements on one object may answer the same question. The highest priority with an answer
// wins, ties take the largest value, and the result is raised to the minimum size: a preferred 20
// with a minimum of 60 gives 60.
TEST_F(LayoutTest, PreferredSizeRuleByPriority) {
    struct Answer {
        float height;
        int priority;
        bool enabled = true;
        float min = -1;
    };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        float expected;
    };
    const std::vector<Case> cases = {
        {"no element", {}, 0},
        {"higher priority wins", {{50, 1}, {30, 2}}, 30},
        {"order does not matter", {{30, 2}, {50, 1}}, 30},
        {"equal priority: the largest", {{50, 1}, {70, 1}}, 70},
        {"no answer passes to the next", {{-1, 2}, {40, 1}}, 40},
        {"a disabled element does not answer", {{90, 5, false}, {40, 1}}, 40},
        {"never below the min size", {{20, 1, true, 60}}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = Rect(c.name, root.Get());
        for (const Answer& a : c.answers) {
            auto e = o->AddComponent<FixedElement>();
            e->height = a.height;
            e->priority = a.priority;
            e->min = a.min;
            e->SetEnabled(a.enabled);
        }
        // The query reads the components directly, so no layout pass is needed after setting their
        // fields.
        EXPECT_FLOAT_EQ(layout::LayoutUtility::GetPreferredHeight(*o->GetRectTransform()), c.expected);
    }
}

TEST_F(LayoutTest, MarkedLayoutRebuildsOnceAtTheCanvasUpdate) {
    auto outer = Rect("Outer", root.Get());
    outer->AddComponent<layout::VerticalLayoutGroup>();
    outer->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
        layout::ContentSizeFitter::FitMode::PreferredSize);
    // The inner rect has a group but no fitter. Its group reports the leaf's height upwards and
    // the outer group sets the inner rect's size, so a leaf of 30 reaches the outer fitter through
    // two levels.
    auto inner = Rect("Inner", outer.Get());
    inner->AddComponent<layout::VerticalLayoutGroup>();
    auto leaf = Item(inner.Get(), {10, 30});
    Step();
    EXPECT_FLOAT_EQ(outer->GetRectTransform()->GetRect().height, 30);

    // A change deep inside marks the topmost group; nothing moves until the canvas update.
    auto element = leaf->GetComponent<layout::LayoutElement>();
    element->SetPreferredHeight(45);
    auto& registry = layout::CanvasUpdateRegistry::Instance();
    EXPECT_EQ(registry.LayoutQueueCount(), 1);
    // Both marks climb to the outer rect, which is already queued, so the count stays at 1 and the
    // tree is laid out once.
    layout::LayoutRebuilder::MarkLayoutForRebuild(*inner->GetRectTransform());
    layout::LayoutRebuilder::MarkLayoutForRebuild(*leaf->GetRectTransform());
    EXPECT_EQ(registry.LayoutQueueCount(), 1);
    EXPECT_FLOAT_EQ(outer->GetRectTransform()->GetRect().height, 30);
    Step();
    EXPECT_EQ(registry.LayoutQueueCount(), 0);
    EXPECT_FLOAT_EQ(outer->GetRectTransform()->GetRect().height, 45);
    EXPECT_FLOAT_EQ(inner->GetRectTransform()->GetRect().height, 45);

    // A rect with no controller and no group above has no layout to rebuild.
    auto loose = Rect("Loose", root.Get());
    layout::LayoutRebuilder::MarkLayoutForRebuild(*loose->GetRectTransform());
    EXPECT_EQ(registry.LayoutQueueCount(), 0);

    // The forced rebuild works at once, and a root destroyed while queued is simply skipped.
    element->SetPreferredHeight(60);
    layout::LayoutRebuilder::ForceRebuildLayoutImmediate(*outer->GetRectTransform());
    EXPECT_FLOAT_EQ(outer->GetRectTransform()->GetRect().height, 60);
    platform::Destroy(outer.Get());
    Step();
    Step();
    EXPECT_EQ(registry.LayoutQueueCount(), 0);
}

TEST_F(LayoutTest, TrackersRecordWhatIsDriven) {
    auto content = Rect("Content", root.Get());
    auto group = content->AddComponent<layout::VerticalLayoutGroup>();
    auto fitter = content->AddComponent<layout::ContentSizeFitter>();
    fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    auto a = Item(content.Get(), {10, 10});
    Step();
    using P = layout::DrivenTransformProperties;
    // Only the vertical fit is set, so the fitter drives just the height of its own rect. The
    // group in turn drives position, anchors and size of the child.
    EXPECT_EQ(fitter->Tracker().Properties(*content->GetRectTransform()), P::SizeDeltaY);
    EXPECT_EQ(group->Tracker().Properties(*a->GetRectTransform()),
              P::AnchoredPosition | P::Anchors | P::SizeDelta);
    group->SetEnabled(false);
    // Disabling releases the driven rects at once, without waiting for a canvas update.
    EXPECT_EQ(group->Tracker().Count(), 0);
}

// Records the registry's calls as "<name>:<call>".
class PhaseRecorder : public platform::Behaviour, public layout::ICanvasElement {
  public:
    // Must be set before the element takes part in a pass, because the callbacks write through it
    // without a check.
    std::vector<std::string>* out = nullptr;
    bool throwInLayout = false;
    PhaseRecorder* unregisterOther = nullptr;

    void Rebuild(layout::CanvasUpdate phase) override {
        // An entry reads like "top:0L": the object's name, the phase number, then L or G for the
        // kind of rebuild the registry says is running. Recording comes before unregistering and
        // throwing, so a call that throws still shows up.
        out->push_back(GetSceneObject()->Name() + ":" + std::to_string(static_cast<int>(phase)) +
                       (layout::CanvasUpdateRegistry::IsRebuildingLayout() ? "L" : "") +
                       (layout::CanvasUpdateRegistry::IsRebuildingGraphics() ? "G" : ""));
        // This runs in every phase, so the other element is unregistered again after it has
        // already left the queue.
        if (unregisterOther)
            layout::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*unregisterOther);
        if (throwInLayout && phase == layout::CanvasUpdate::Layout)
            throw std::runtime_error("rebuild failed");
    }
    platform::Transform* GetTransform() const override { return &GetSceneObject()->GetTransform(); }
    void LayoutComplete() override { out->push_back(GetSceneObject()->Name() + ":done"); }
    void GraphicUpdateComplete() override { out->push_back(GetSceneObject()->Name() + ":drawn"); }
};

TEST_F(LayoutTest, CanvasUpdateRunsPhasesParentsFirst) {
    std::vector<std::string> calls;
    // Three levels down, against an object without a parent: the difference in depth is what
    // decides the order of calls.
    auto deep = Rect("deep", Rect("mid", root.Get()).Get());
    auto top = Rect("top", nullptr);
    auto rDeep = deep->AddComponent<PhaseRecorder>();
    auto rTop = top->AddComponent<PhaseRecorder>();
    rDeep->out = rTop->out = &calls;
    rDeep->throwInLayout = true;
    using R = layout::CanvasUpdateRegistry;
    EXPECT_TRUE(R::RegisterCanvasElementForLayoutRebuild(*rDeep));
    // A second registration while still queued returns false and adds no second entry.
    EXPECT_FALSE(R::RegisterCanvasElementForLayoutRebuild(*rDeep));
    EXPECT_TRUE(R::RegisterCanvasElementForLayoutRebuild(*rTop));
    EXPECT_TRUE(R::RegisterCanvasElementForGraphicRebuild(*rTop));
    Step();
    // The deep element is registered first, yet top comes first in each phase, since fewer
    // ancestors go first. A phase finishes for both before the next starts. Phases 0 to 2 belong
    // to layout and 3 and 4 to graphics, each part ending with its completion call. Deep is not
    // registered for graphics, so it has no entry after "deep:done".
    const std::vector<std::string> expected = {"top:0L", "deep:0L", "top:1L",   "deep:1L",
                                               "top:2L", "deep:2L", "top:done", "deep:done",
                                               "top:3G", "top:4G",  "top:drawn"};
    EXPECT_EQ(calls, expected);
    // The exception is caught and logged once, and the pass goes on: top and deep still receive
    // the later phases.
    const auto errors = log().Texts(platform::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("rebuild failed"), std::string::npos);

    // Unregistered during the pass, or destroyed before it: not called again.
    calls.clear();
    rDeep->throwInLayout = false;
    rTop->unregisterOther = rDeep.Get();
    R::RegisterCanvasElementForLayoutRebuild(*rTop);
    R::RegisterCanvasElementForLayoutRebuild(*rDeep);
    // Top runs first and removes deep before its turn, so deep gets neither a phase call nor a
    // completion call. Top is registered only for layout this time, hence no graphic entries.
    R::ForceUpdateCanvases();
    EXPECT_EQ(calls, (std::vector<std::string>{"top:0L", "top:1L", "top:2L", "top:done"}));
    calls.clear();
    R::RegisterCanvasElementForLayoutRebuild(*rDeep);
    platform::DestroyImmediate(deep.Get());
    Step();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LayoutTest, SteadyRebuildAllocatesNothing) {
    auto content = Rect("Content", root.Get());
    auto group = content->AddComponent<layout::VerticalLayoutGroup>();
    group->SetSpacing(2);
    content->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
        layout::ContentSizeFitter::FitMode::PreferredSize);
    std::vector<Handle<layout::LayoutElement>> elements;
    for (int i = 0; i < 20; ++i)
        elements.push_back(Item(content.Get(), {50, 10})->GetComponent<layout::LayoutElement>());
    // Warm-up passes let buffers that are kept between rebuilds grow to their working size before
    // counting starts. Each pass sets a new height, so there is a real change to lay out.
    for (int i = 0; i < 3; ++i) {
        elements[0]->SetPreferredHeight(static_cast<float>(11 + i));
        Step();
    }
    // Created after the elements and the warm-up, so that their allocations are not counted.
    tools::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        elements[i]->SetPreferredHeight(static_cast<float>(20 + i));
        Step();
    }
    EXPECT_EQ(counter.Count(), 0);
    // The first ten heights end at 20 to 29, which sum to 245; ten more at 10 and 19 gaps of 2
    // bring the content to 383, well above the bound of 200.
    EXPECT_GT(content->GetRectTransform()->GetRect().height, 20 * 10);
}

TEST_F(LayoutTest, GroupsFollowTheirChildrenAndTheirOwnSize) {
    // A plain cell added to a grid makes room for itself at the next canvas update.
    auto content = Rect("Content", root.Get());
    auto grid = content->AddComponent<layout::GridLayoutGroup>();
    grid->SetCellSize({10, 10});
    grid->SetConstraint(layout::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(2);
    content->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
        layout::ContentSizeFitter::FitMode::PreferredSize);
    Rect("A", content.Get());
    Rect("B", content.Get());
    Step();
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 10);
    // Two columns hold A and B in one row of 10. The third cell opens a second row, giving 20, and
    // adding it is enough to mark the grid.
    auto c = Rect("C", content.Get());
    Step();
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 20);
    // Reordering siblings also marks the layout: C moves from the second row to the first cell.
    c->GetTransform().SetSiblingIndex(0);
    Step();
    EXPECT_EQ(Placement(*c), Vector4(0, 0, 10, 10));

    // A group stretched over its parent lays out again when the parent is resized.
    auto panel = Rect("Panel", root.Get(), {100, 50});
    auto column = Rect("Column", panel.Get(), {0, 0});
    // Anchors on opposite corners with a zero size delta make the column exactly as large as the
    // panel, so only the panel needs resizing below.
    column->GetRectTransform()->SetAnchorMin({0, 0});
    column->GetRectTransform()->SetAnchorMax({1, 1});
    column->AddComponent<layout::VerticalLayoutGroup>();
    // A flexible width of 1 lets the child take all the spare width, so its width shows which
    // column size the group last used.
    auto wide = Item(column.Get(), {10, 10}, {1, -1});
    Step();
    EXPECT_FLOAT_EQ(Placement(*wide).z, 100);
    panel->GetRectTransform()->SetSizeDelta({160, 50});
    Step();
    EXPECT_FLOAT_EQ(Placement(*wide).z, 160);
}

TEST_F(LayoutTest, TextAndRawImageReportTheirPreferredSizes) {
    auto content = Rect("Content", root.Get());
    content->AddComponent<layout::VerticalLayoutGroup>();
    auto fitter = content->AddComponent<layout::ContentSizeFitter>();
    fitter->SetHorizontalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    auto label = Rect("Label", content.Get());
    auto text = label->AddComponent<platform::ui::Text>();
    text->SetFontSize(10);
    // The longest line sets the width and the number of lines the height. At font size 10 the
    // expected sizes work out to 5 per character and 10 per line: 4 characters and 2 lines give 20
    // by 20.
    text->SetText("abcd\nef");
    auto picture = Rect("Picture", content.Get());
    auto raw = picture->AddComponent<platform::ui::RawImage>();
    auto texture = std::make_shared<platform::assets::Texture2D>("tex", 64, 32);
    raw->SetTexture(Handle<platform::assets::Texture2D>(texture));
    // The preferred size follows the visible part of the texture: half of 64 is 32 wide, and the
    // full 32 high.
    raw->SetUvRect({0, 0, 0.5f, 1});
    Step();
    EXPECT_EQ(Placement(*label), Vector4(0, 0, 20, 20));
    EXPECT_EQ(Placement(*picture), Vector4(0, 20, 32, 32));
    // A longer text moves what follows it at the next canvas update.
    text->SetText("abcd\nef\nghijklmn");
    Step();
    EXPECT_EQ(Placement(*label), Vector4(0, 0, 40, 30));
    EXPECT_EQ(Placement(*picture), Vector4(0, 30, 32, 32));
    // The width is now the label's 8 * 5 = 40, wider than the picture's 32, and the height is 30 +
    // 32 = 62.
    EXPECT_EQ(content->GetRectTransform()->GetRect().size(), Vector2(40, 62));
}

TEST_F(LayoutTest, ForcedCanvasUpdateAndClassTableReachTheLayout) {
    auto content = Rect("Content", root.Get());
    auto group = content->AddComponent<layout::VerticalLayoutGroup>();
    content->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
        layout::ContentSizeFitter::FitMode::PreferredSize);
    Item(content.Get(), {10, 10});
    Item(content.Get(), {10, 10});
    Step();
    // Set by name, as documents and binds do: the setter marks the layout, the forced update runs it.
    const PropertyInfo* spacing = MemberTable::FindProperty(group->GetType(), "spacing");
    // Stops the test here when the name is not found, because the next statement uses the pointer.
    ASSERT_NE(spacing, nullptr);
    spacing->SetValue(group.Get(), Object(6.0f));
    EXPECT_FLOAT_EQ(group->Spacing(), 6);
    // The value has changed but the rect has not: it stays at 10 + 10 = 20 until a pass runs, and
    // then the one gap adds 6 to make 26.
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 20);
    platform::ui::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(content->GetRectTransform()->GetRect().height, 26);
    EXPECT_NE(MemberTable::FindProperty(TypeOf<layout::GridLayoutGroup>(), "constraintCount"), nullptr);
    EXPECT_NE(MemberTable::FindProperty(TypeOf<layout::LayoutElement>(), "preferredHeight"), nullptr);
}

}  // namespace
}  // namespace kavo::test
