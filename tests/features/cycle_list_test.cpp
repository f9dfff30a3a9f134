// The recycling list end to end: a 100 × 100 list whose own rect is the viewport, a content anchored to the
// start edge with a layout group and a fitter, items of 10 units from a recording source. Movement goes
// through scripted input and World::Step.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "features/cycle_list.h"
#include "platform/async/awaitables.h"
#include "platform/input/input.h"
#include "platform/layout/content_size_fitter.h"
#include "platform/layout/grid_layout_group.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_element.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/event_system/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::Transform;
using platform::TransformKind;
using platform::input::ScriptedInput;
namespace layout = platform::layout;

// Makes items of a fixed size, keeps returned ones under an inactive holder and reuses them; records every
// get, return and fill. With `delayFrames` a get completes that many frames later.
class RecordingSource : public CycleListTemplateAsyncSource, public CycleListDataSource {
  public:
    RecordingSource(float itemSize, bool vertical) : m_size(itemSize), m_vertical(vertical) {
        m_holder = SceneObject::Create("Holder", TransformKind::RectTransform);
        m_holder->SetActive(false);
    }

    Task<Handle<SceneObject>> GetObject(int index) override {
        ++gets;
        if (!quiet) {
            requested.push_back(index);
            if (!outstanding.insert(index).second) ++overlapping;
        }
        for (int i = 0; i < delayFrames; ++i)
            co_await NextFrame();
        if (!quiet) outstanding.erase(index);
        Handle<SceneObject> o;
        if (m_holder->GetTransform().ChildCount() > 0) {
            o = Handle<SceneObject>(m_holder->GetTransform().GetChild(0)->GetSceneObject());
        } else {
            ++creates;
            o = SceneObject::Create("Item" + std::to_string(creates), m_holder.Get(),
                                    TransformKind::RectTransform);
            auto* rt = o->GetRectTransform();
            rt->SetSizeDelta({m_size, m_size});
            auto le = o->AddComponent<layout::LayoutElement>();
            le->SetPreferredHeight(m_size);
            le->SetPreferredWidth(m_size);
            m_known.insert(o.Get());
        }
        co_return o;
    }

    void ReturnObject(Transform& trans) override {
        if (!m_known.count(trans.GetSceneObject())) return;  // not ours: left where it is
        ++returns;
        trans.SetParent(&m_holder->GetTransform(), false);
    }

    void ProvideData(Transform& trans, int idx) override {
        if (quiet) return;
        provided.push_back(idx);
        trans.GetSceneObject()->SetName("Row" + std::to_string(idx));
    }

    int gets = 0, returns = 0, creates = 0, delayFrames = 0;
    // Keeps no records (for counting allocations).
    bool quiet = false;
    // Gets of an index that was still being made.
    int overlapping = 0;
    std::set<int> outstanding;
    std::vector<int> requested, provided;

  private:
    float m_size;
    bool m_vertical;
    Handle<SceneObject> m_holder;
    std::set<SceneObject*> m_known;
};

class CycleListTest : public KavoTest {
  protected:
    // A list of `total` rows (or columns) at screen (0..100, 0..100).
    template <class List>
    Handle<List> MakeList(int total, bool vertical, float itemSize = 10, int gridCount = 0) {
        root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({0, 0});
        auto listObj = SceneObject::Create("List", root.Get(), TransformKind::RectTransform);
        auto* lr = listObj->GetRectTransform();
        lr->SetSizeDelta({100, 100});
        lr->SetAnchoredPosition({50, 50});
        listObj->AddComponent<platform::ui::Image>();
        auto contentObj = SceneObject::Create("Content", listObj.Get(), TransformKind::RectTransform);
        auto* cr = contentObj->GetRectTransform();
        if (vertical) {
            cr->SetAnchorMin({0, 1});
            cr->SetAnchorMax({1, 1});
            cr->SetPivot({0.5f, 1});
            cr->SetSizeDelta({0, 0});
        } else {
            cr->SetAnchorMin({0, 0});
            cr->SetAnchorMax({0, 1});
            cr->SetPivot({0, 0.5f});
            cr->SetSizeDelta({0, 0});
        }
        cr->SetAnchoredPosition({0, 0});
        if (gridCount > 0) {
            auto grid = contentObj->AddComponent<layout::GridLayoutGroup>();
            grid->SetCellSize({itemSize, itemSize});
            grid->SetConstraint(vertical ? layout::GridLayoutGroup::Constraint::FixedColumnCount
                                         : layout::GridLayoutGroup::Constraint::FixedRowCount);
            grid->SetConstraintCount(gridCount);
        } else if (vertical) {
            contentObj->AddComponent<layout::VerticalLayoutGroup>();
        } else {
            contentObj->AddComponent<layout::HorizontalLayoutGroup>();
        }
        auto fitter = contentObj->AddComponent<layout::ContentSizeFitter>();
        if (vertical)
            fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
        else
            fitter->SetHorizontalFit(layout::ContentSizeFitter::FitMode::PreferredSize);

        source = std::make_unique<RecordingSource>(itemSize, vertical);
        auto list = listObj->AddComponent<List>();
        list->SetContent(cr);
        list->SetHorizontal(!vertical);
        list->SetVertical(vertical);
        list->templateSource = source.get();
        list->dataSource = source.get();
        list->totalCount = total;
        content = Handle<RectTransform>(cr);
        return list;
    }

    Handle<CycleListBase> MakeAxisList(bool vertical, int total) {
        if (vertical) return MakeList<CycleVerticalList>(total, true);
        return MakeList<CycleHorizontalList>(total, false);
    }

    // The data indexes of the content's children, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> names;
        for (int i = 0; i < content->ChildCount(); ++i)
            names.push_back(content->GetChild(i)->GetSceneObject()->Name());
        return names;
    }
    int Alive() const { return content->ChildCount(); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i)
            world().Step(1.0 / 60.0);
    }
    void RunInput() {
        while (ScriptedInput::Pending() > 0)
            Step();
    }
    template <class T>
    static void Wait(Task<T>&& t, CycleListTest& self, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !t.IsCompleted(); ++i)
            self.Step();
        ASSERT_TRUE(t.IsCompleted());
        t.Result();
    }

    Handle<SceneObject> root;
    Handle<RectTransform> content;
    std::unique_ptr<RecordingSource> source;
};

std::vector<std::string> RowNames(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i < to; ++i)
        v.push_back("Row" + std::to_string(i));
    return v;
}

TEST_F(CycleListTest, FillsCoverTheViewportFromEitherEndAndClampTheirIndexes) {
    struct Case {
        const char* name;
        int total;
        float itemSize;
        int grid;
        bool fromEnd;
        int item;
        bool alignStart;
        int start, end;
        float contentY;
    };
    const Case cases[] = {
        {"start", 100, 10, 0, false, 0, false, 0, 10, 0},
        {"middle", 100, 10, 0, false, 40, false, 40, 50, 0},
        {"near the end fills backwards", 100, 10, 0, false, 95, false, 90, 100, 0},
        {"beyond the data is clamped", 100, 10, 0, false, 500, false, 90, 100, 0},
        {"negative is clamped", 100, 10, 0, false, -7, false, 0, 10, 0},
        {"grid start rounds down to its line", 100, 10, 4, false, 5, false, 4, 44, 0},
        {"from the end", 100, 15, 0, true, 0, false, 93, 100, 5},
        {"from the end, start aligned", 100, 15, 0, true, 0, true, 93, 100, 0},
        {"from the end beyond the data", 100, 10, 0, true, 300, false, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = MakeList<CycleVerticalList>(c.total, true, c.itemSize, c.grid);
        Step();
        auto t = c.fromEnd ? list->RefillCellsFromEnd(c.item, c.alignStart) : list->RefillCells(c.item);
        Wait(std::move(t), *this);
        EXPECT_EQ(list->u_ItemStart(), c.start);
        EXPECT_EQ(list->u_ItemEnd(), c.end);
        EXPECT_EQ(Alive(), c.end - c.start);
        EXPECT_FLOAT_EQ(content->AnchoredPosition().y, c.contentY);
        EXPECT_EQ(list->DeletedItemTypeStart(), 0);
        EXPECT_EQ(list->DeletedItemTypeEnd(), 0);
        for (int idx : source->provided) {
            EXPECT_GE(idx, 0);
            EXPECT_LT(idx, c.total);
        }
        platform::DestroyImmediate(root);
        Step();
    }
}

TEST_F(CycleListTest, DraggingThirtyFiveRowsShowsRowsThirtyFiveOnWithEveryGetMatchedByAReturn) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Handle<CycleListBase> list = MakeAxisList(vertical, 1000);
        list->SetInertia(false);
        Step();
        Wait(list->RefillCells(0), *this);
        // 10 px per frame: the drag begins on the first move, so the 350 px after it move the content.
        if (vertical)
            ScriptedInput::Drag({50, 20}, {50, 380}, 36);
        else
            ScriptedInput::Drag({80, 50}, {-280, 50}, 36);
        RunInput();
        Step(10);
        const auto first = list->GetFirstItem();
        EXPECT_EQ(first.index, 35);
        EXPECT_NEAR(first.offset, 0, 0.01);
        EXPECT_LE(Alive(), 12);
        const auto rows = Rows();
        for (const std::string& r : RowNames(35, 45))
            EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r;
        EXPECT_EQ(source->gets, source->returns + Alive());
        EXPECT_LE(source->creates, 14);
        platform::DestroyImmediate(root);
        Step();
    }
}

TEST_F(CycleListTest, AFarMoveJumpsOverTheLinesBetweenInBothDirections) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Handle<CycleListBase> list = MakeAxisList(vertical, 1000);
        Step();
        Wait(list->RefillCells(0), *this);
        // 350 rows forward in one move (of the 9900 units there are to scroll): the window lands on row 350
        // without making the rows between.
        source->requested.clear();
        if (vertical)
            list->SetVerticalNormalizedPosition(3500.0f / 9900);
        else
            list->SetHorizontalNormalizedPosition(3500.0f / 9900);
        Step(3);
        const auto first = list->GetFirstItem();
        EXPECT_EQ(first.index, 350);
        EXPECT_NEAR(first.offset, 0, 0.01);
        EXPECT_LE(source->requested.size(), 12u);
        for (int idx : source->requested)
            EXPECT_GE(idx, 340);
        // And back again.
        if (vertical)
            list->SetVerticalNormalizedPosition(1750.0f / 9900);
        else
            list->SetHorizontalNormalizedPosition(1750.0f / 9900);
        Step(3);
        EXPECT_EQ(list->GetFirstItem().index, 175);
        platform::DestroyImmediate(root);
        Step();
    }
}

TEST_F(CycleListTest, PullingPastTheStartStretchesByTheRubberBandAndSpringsBack) {
    auto list = MakeList<CycleVerticalList>(100, true);
    list->SetInertia(false);
    Step();
    Wait(list->RefillCells(0), *this);
    ScriptedInput::Press({50, 80});
    Step();
    for (int i = 1; i <= 5; ++i) {
        ScriptedInput::MoveTo({50, 80.0f - 10 * i});
        Step();
    }
    // 50 px of pull past the top on a 100 px view: 100 × (1 − 1 / (50 × 0.55 / 100 + 1)) ≈ 21.6 down; the
    // first 10 px went to the drag threshold, so the pull is 40.
    const float pull = 40;
    const float expected = 100 * (1 - 1 / (pull * 0.55f / 100 + 1));
    EXPECT_NEAR(content->AnchoredPosition().y, -expected, 0.05);
    ScriptedInput::Release({50, 30});
    Step(6);
    EXPECT_GT(content->AnchoredPosition().y, -expected * 0.5f);
    // Moves below 0.032 units are not made, so the spring settles within a fraction of a unit.
    Step(120);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.75);
    EXPECT_EQ(list->velocity(), Vector2());
}

TEST_F(CycleListTest, AFlickDecaysWithInertiaAndStops) {
    auto list = MakeList<CycleVerticalList>(1000, true);
    Step();
    Wait(list->RefillCells(0), *this);
    ScriptedInput::Drag({50, 10}, {50, 90}, 4);
    RunInput();
    const float v0 = list->velocity().y;
    ASSERT_GT(v0, 100);
    Step(60);
    EXPECT_NEAR(list->velocity().y, v0 * 0.135f, v0 * 0.135f * 0.05f + 1);
    Step(60 * 20);
    EXPECT_EQ(list->velocity(), Vector2());
    const auto first = list->GetFirstItem();
    EXPECT_GT(first.index, 10);
    EXPECT_EQ(source->gets, source->returns + Alive());
}

TEST_F(CycleListTest, ScrollToCellAnimatesToTheStartEdgeAndRefusesBadIndexes) {
    auto list = MakeList<CycleVerticalList>(1000, true);
    Step();
    Wait(list->RefillCells(0), *this);

    Wait(list->ScrollToCell(1000, 100), *this);
    EXPECT_TRUE(log().Contains("invalid index 1000"));
    EXPECT_EQ(list->u_ItemStart(), 0);

    auto t = list->ScrollToCellWithinTime(900, 0.5f);
    Wait(std::move(t), *this);
    auto first = list->GetFirstItem();
    EXPECT_EQ(first.index, 900);
    EXPECT_NEAR(first.offset, 0, 0.01);

    // Speed 0 jumps by a refill.
    Wait(list->ScrollToCell(20, 0), *this);
    EXPECT_EQ(list->u_ItemStart(), 20);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0);

    // A second scroll ends the first: only the second target is reached.
    auto a = list->ScrollToCell(500, 2000);
    Step(2);
    auto b = list->ScrollToCell(30, 2000);
    Wait(std::move(b), *this);
    EXPECT_TRUE(a.IsCompleted());
    EXPECT_EQ(list->GetFirstItem().index, 30);
}

TEST_F(CycleListTest, ScrollingTowardTheLastItemStopsOnceItIsInside) {
    auto list = MakeList<CycleVerticalList>(50, true);
    Step();
    Wait(list->RefillCells(0), *this);
    Wait(list->ScrollToCell(48, 3000), *this);
    // Row 48 cannot reach the top: the list stops with its last row at the bottom edge.
    EXPECT_EQ(list->u_ItemEnd(), 50);
    const auto last = list->GetLastItem();
    EXPECT_EQ(last.index, 49);
    EXPECT_GE(last.offset, -0.01);
    EXPECT_LE(last.offset, 10.01);
}

TEST_F(CycleListTest, RefreshAfterTheDataShrankGivesTheSurplusBackAndSurvivesAForeignChild) {
    auto list = MakeList<CycleVerticalList>(100, true);
    Step();
    Wait(list->RefillCells(0), *this);
    ASSERT_EQ(Alive(), 10);
    // A child the source does not know: it must neither stall the walk nor stay in the content.
    auto stray = SceneObject::Create("Stray", content->GetSceneObject(), TransformKind::RectTransform);
    list->totalCount = 4;
    source->provided.clear();
    Wait(list->RefreshCells(), *this);
    EXPECT_EQ(Rows(), RowNames(0, 4));
    EXPECT_EQ(source->provided, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list->u_ItemEnd(), 4);
    EXPECT_NE(stray->GetTransform().Parent(), content.Get());
}

TEST_F(CycleListTest, AClearWhileTheSourceIsMakingAnItemDropsThatItem) {
    auto list = MakeList<CycleVerticalList>(100, true);
    source->delayFrames = 2;
    Step();
    auto fill = list->RefillCells(0);
    Step();
    list->ClearCells();
    Step(5);
    EXPECT_TRUE(fill.IsCompleted());
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(list->u_ItemStart(), 0);
    EXPECT_EQ(list->u_ItemEnd(), 0);
    EXPECT_EQ(source->gets, source->returns);
    // The next fill starts at once.
    list->totalCount = 100;
    Wait(list->RefillCells(0), *this);
    EXPECT_EQ(Rows(), RowNames(0, 10));
}

TEST_F(CycleListTest, WindowWorkRunsOneAtATimeWithASlowSource) {
    auto list = MakeList<CycleVerticalList>(1000, true);
    list->SetInertia(false);
    Step();
    Wait(list->RefillCells(0), *this);
    source->delayFrames = 3;
    source->requested.clear();
    ScriptedInput::Drag({50, 20}, {50, 380}, 36);
    RunInput();
    Step(60);
    // No index was asked for again while an earlier request for it was still waiting.
    EXPECT_EQ(source->overlapping, 0);
    EXPECT_EQ(list->GetFirstItem().index, 35);
    EXPECT_EQ(source->gets, source->returns + Alive());
}

TEST_F(CycleListTest, NormalizedPositionIsEstimatedFromTheItemCount) {
    auto list = MakeList<CycleVerticalList>(0, true);
    Step();
    EXPECT_EQ(list->normalizedPosition(), Vector2(0.5f, 0.5f));
    list->SetVerticalNormalizedPosition(1);
    EXPECT_EQ(content->AnchoredPosition(), Vector2());

    list->totalCount = 110;
    Wait(list->RefillCells(0), *this);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0, 1e-4);
    // 1000 units to scroll: half way is row 50 at the top.
    list->SetVerticalNormalizedPosition(0.5f);
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, 50);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.5f, 1e-3);
    // A write that moves less than 0.01 units changes nothing.
    const Vector2 before = content->AnchoredPosition();
    list->SetVerticalNormalizedPosition(0.5f + 0.005f / 1000);
    EXPECT_EQ(content->AnchoredPosition(), before);
}

TEST_F(CycleListTest, DegenerateSizesAndFrameTimesLeaveTheStateFinite) {
    // Items of no size: no far jump is measured by them.
    auto list = MakeList<CycleVerticalList>(30, true, 0);
    Step();
    Wait(list->RefillCells(0), *this);
    EXPECT_EQ(list->u_ItemEnd(), 30);
    ScriptedInput::Drag({50, 20}, {50, 380}, 6);
    RunInput();
    Step(5);
    EXPECT_TRUE(std::isfinite(content->AnchoredPosition().y));
    EXPECT_EQ(list->u_ItemStart(), 0);
    platform::DestroyImmediate(root);

    // A frame of zero time while dragging leaves the velocity as it was.
    list = MakeList<CycleVerticalList>(1000, true);
    Step();
    Wait(list->RefillCells(0), *this);
    ScriptedInput::Press({50, 20});
    Step();
    ScriptedInput::MoveTo({50, 40});
    Step();
    ScriptedInput::MoveTo({50, 60});
    world().Step(0.0);
    EXPECT_TRUE(std::isfinite(list->velocity().y));
    ScriptedInput::Release({50, 60});
    Step();

    // Scrollbars of a list without items: full size, middle value.
    auto barObj = SceneObject::Create("Bar", root.Get(), TransformKind::RectTransform);
    auto bar = barObj->AddComponent<platform::ui::Scrollbar>();
    list->SetVerticalScrollbar(bar.Get());
    list->ClearCells();
    Step(2);
    EXPECT_FLOAT_EQ(bar->Size(), 1);
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f);

    // Scrolling within a time on a list with data but no present lines refills at the index.
    list->totalCount = 100;
    Wait(list->ScrollToCellWithinTime(42, 0.5f), *this);
    EXPECT_EQ(list->u_ItemStart(), 42);
    EXPECT_TRUE(std::isfinite(content->AnchoredPosition().y));
}

TEST_F(CycleListTest, ASteadyScrollingFrameAllocatesNothingOnceThePoolIsWarm) {
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Handle<CycleListBase> list = MakeAxisList(vertical, 1000);
        source->quiet = true;
        Step();
        Wait(list->RefillCells(100), *this);
        // A held drag back and forth over 30 rows, 10 units a frame, never near either end.
        const Vector2 start(vertical ? 50 : 80, vertical ? 20 : 50);
        const Vector2 step = vertical ? Vector2(0, 10) : Vector2(-10, 0);
        ScriptedInput::Press(start);
        Step();
        auto swing = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                const int phase = i % 60;
                const float k = static_cast<float>(phase < 30 ? phase + 1 : 59 - phase);
                ScriptedInput::MoveTo(start + step * k);
                Step();
            }
        };
        swing(180);
        const int made = source->creates;
        long allocations;
        {
            tools::AllocationCounter counter;
            swing(120);
            allocations = counter.Count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(source->creates, made);
        EXPECT_GT(source->gets, 100);  // the window did move
        ScriptedInput::Release(start);
        Step();
        platform::DestroyImmediate(root);
        Step();
    }
}

TEST_F(CycleListTest, ScrollbarsFollowTheEstimatedPositionAndMoveTheList) {
    auto list = MakeList<CycleVerticalList>(110, true);
    auto barObj = SceneObject::Create("Bar", root.Get(), TransformKind::RectTransform);
    auto bar = barObj->AddComponent<platform::ui::Scrollbar>();
    list->SetVerticalScrollbar(bar.Get());
    list->SetVerticalScrollbarVisibility(CycleListBase::ScrollbarVisibility::AutoHide);
    Step();
    Wait(list->RefillCells(0), *this);
    Step();
    // 100 of an estimated 1100 units are in view.
    EXPECT_NEAR(bar->Size(), 100.0f / 1100, 1e-4);
    EXPECT_NEAR(bar->Value(), 0, 1e-4);
    EXPECT_TRUE(barObj->ActiveSelf());

    // Moving the bar moves the list: half way is row 50 at the top.
    bar->SetValue(0.5f);
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, 50);

    // Disabled, the list stops listening and forgets its velocity.
    list->SetVelocity({0, 500});
    list->SetEnabled(false);
    EXPECT_EQ(list->velocity(), Vector2());
    bar->SetValue(0);
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, 50);
    list->SetEnabled(true);
    bar->SetValue(0.1f);
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, 10);

    // A list whose rows all fit hides an auto-hiding bar.
    list->totalCount = 5;
    Wait(list->RefillCells(0), *this);
    Step();
    EXPECT_FALSE(barObj->ActiveSelf());
}

TEST_F(CycleListTest, TheWheelMovesAVerticalOnlyListAlongItsAxis) {
    auto list = MakeList<CycleVerticalList>(1000, true);
    Step();
    Wait(list->RefillCells(100), *this);
    const int before = list->GetFirstItem().index;
    // A sideways wheel turn on a vertical-only list scrolls it vertically; turning up shows earlier rows.
    ScriptedInput::Scroll({50, 50}, {-30, 0});
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, before - 3);
    ScriptedInput::Scroll({50, 50}, {0, 20});
    Step(3);
    EXPECT_EQ(list->GetFirstItem().index, before - 5);
}

TEST_F(CycleListTest, AGridLineIsCompletedBeforeWholeLinesAreAdded) {
    auto list = MakeList<CycleVerticalList>(20, true, 10, 3);
    Step();
    Wait(list->RefillCells(0), *this);
    // 10 lines of 3 fill the 100 units: 20 items, the last line partial.
    EXPECT_EQ(list->u_ItemStart(), 0);
    EXPECT_EQ(list->u_ItemEnd(), 20);
    EXPECT_EQ(list->u_CurrentLines(), 7);
    EXPECT_EQ(list->u_TotalLines(), 7);
}

TEST_F(CycleListTest, AVerticalListOnARowGridLogsTheConstraintAtWake) {
    root = SceneObject::Create("Canvas", TransformKind::RectTransform);
    auto listObj = SceneObject::Create("Bad", root.Get(), TransformKind::RectTransform);
    listObj->SetActive(false);
    auto contentObj = SceneObject::Create("Content", listObj.Get(), TransformKind::RectTransform);
    auto grid = contentObj->AddComponent<layout::GridLayoutGroup>();
    grid->SetConstraint(layout::GridLayoutGroup::Constraint::FixedRowCount);
    auto list = listObj->AddComponent<CycleVerticalList>();
    list->SetContent(contentObj->GetRectTransform());
    listObj->SetActive(true);
    EXPECT_TRUE(log().Contains("[CycleList] Bad 不支持的GridLayoutGroup约束 必须使用 FixedColumnCount"));
}

}  // namespace
}  // namespace kavo::test
