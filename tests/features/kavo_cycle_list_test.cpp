// The list adapter: items made through the factory from a served template and pooled under "Cache", filled
// from the records, and the click selection with its rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/kavo_cycle_list.h"
#include "panels/base_component.h"
#include "panels/ui_test_kit.h"
#include "platform/layout/content_size_fitter.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_element.h"
#include "platform/scene/scene_graph.h"

namespace kavo::test {

// Named, not file-local: the library's coroutine templates keep frames over them.
namespace cycle_adapter {
// Two empty classes that differ only as types: SetUp registers a record for CycleRowPart and none
// for UnboundRowPart, so an adapter over the second has no template to find and stays unconnected.
class CycleRowPart : public BaseComponent {};
class UnboundRowPart : public BaseComponent {};
}  // namespace cycle_adapter

namespace {

using cycle_adapter::CycleRowPart;
using cycle_adapter::UnboundRowPart;
using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::TransformKind;
namespace layout = platform::layout;

// One callback call, used for fills as well as clicks. The defaulted equality lets whole vectors
// be compared, which checks the order of the calls along with their contents.
struct Pick {
    int index;
    bool select;
    friend bool operator==(const Pick&, const Pick&) = default;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Pick. A
// failed comparison then prints (3, true) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Pick& p) {
    return os << "(" << p.index << ", " << (p.select ? "true" : "false") << ")";
}

using Adapter = KAVOCycleList<std::string, CycleRowPart>;

// Builds a list with a viewport 100 high and rows 10 high, so ten rows fill it. The windows of 0
// to 10 expected throughout come from these two sizes; changing either one shifts the counts in
// the tests.
class CycleAdapterTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The pair "Lists" and "Row" must match the template node below, and "Row" is also the
        // name the template is served under. The record ties the item class to that template.
        UseRecords({KitRecord(TypeOf<CycleRowPart>(), "Lists", "Row")});
        // The row template: 10 × 10, with a parameterless "OnClick" event.
        auto row = KitTemplateNode("RowTemplate", nullptr, "Lists", "Row");
        SceneObject& o = *row->GetSceneObject();
        o.GetRectTransform()->SetSizeDelta({100, 10});
        auto events = o.AddComponent<UIBindEventTable>();
        events->m_AuthoredEvents.push_back({"OnClick", {}});
        // The table is also set on the bind node, because the click test reaches the event through
        // the node's EventTable and not through the component on the object.
        row->EventTable = events;
        auto le = o.AddComponent<layout::LayoutElement>();
        le->SetPreferredHeight(10);
        Serve("Row", row);

        auto root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        auto listObj = SceneObject::Create("List", root.Get(), TransformKind::RectTransform);
        listObj->GetRectTransform()->SetSizeDelta({100, 100});
        auto contentObj = SceneObject::Create("Content", listObj.Get(), TransformKind::RectTransform);
        RectTransform& c = *contentObj->GetRectTransform();
        // Anchored across the top edge with the pivot at the top centre, so the content grows
        // downwards as the fitter raises its height from 0.
        c.SetAnchorMin({0, 1});
        c.SetAnchorMax({1, 1});
        c.SetPivot({0.5f, 1});
        c.SetSizeDelta({0, 0});
        contentObj->AddComponent<layout::VerticalLayoutGroup>();
        contentObj->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
            layout::ContentSizeFitter::FitMode::PreferredSize);
        // A child the adapter did not make, present before it connects, so that a test can see the
        // content being emptied.
        SceneObject::Create("Placeholder", contentObj.Get(), TransformKind::RectTransform);
        list = listObj->AddComponent<CycleVerticalList>();
        list->SetContent(&c);
        list->SetHorizontal(false);
        content = Handle<RectTransform>(&c);
    }

    // Returned by pointer so that a test can destroy the adapter midway with reset() while the
    // list lives on. The callback appends to fills and fillData together, so equal positions in
    // the two describe the same call.
    std::unique_ptr<Adapter> MakeAdapter() {
        return std::make_unique<Adapter>(*list,
                                         [this](int i, const std::string& d, CycleRowPart& row, bool sel) {
                                             row.OwnerSceneObject->SetName("Row" + std::to_string(i));
                                             fills.push_back({i, sel});
                                             fillData.push_back(d);
                                         });
    }
    // Record i holds the text "r" plus i, so Records(3) gives r0, r1 and r2 and a filled value
    // shows which record it came from.
    static std::shared_ptr<std::vector<std::string>> Records(int n) {
        auto v = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < n; ++i)
            v->push_back("r" + std::to_string(i));
        return v;
    }
    template <class T>
    void Wait(Task<T>&& t) {
        // Steps up to 300 frames of 1/60 s, five seconds of game time, and none for a task that
        // has already completed. The ASSERT leaves just this function, so the calling test goes on
        // after a timeout.
        for (int i = 0; i < 300 && !t.IsCompleted(); ++i)
            world().Step(1.0 / 60.0);
        ASSERT_TRUE(t.IsCompleted());
        // Rethrows an exception held by the task, so a failing fill fails the test instead of
        // passing unnoticed.
        t.Result();
    }
    Adapter::OnClickItemEvent Recorder() {
        return [this](int i, const std::string&, CycleRowPart&, bool sel) { picks.push_back({i, sel}); };
    }

    Handle<CycleVerticalList> list;
    Handle<RectTransform> content;
    std::vector<Pick> fills, picks;
    std::vector<std::string> fillData;
};

TEST_F(CycleAdapterTest, ConnectsMakesAHiddenCacheAndClearsThePlaceholders) {
    auto adapter = MakeAdapter();
    ASSERT_TRUE(adapter->Connected());
    EXPECT_EQ(list->templateSource, adapter.get());
    EXPECT_EQ(list->dataSource, adapter.get());
    ASSERT_NE(adapter->CacheRect(), nullptr);
    EXPECT_EQ(adapter->CacheRect()->GetSceneObject()->Name(), "Cache");
    EXPECT_FALSE(adapter->CacheRect()->GetSceneObject()->ActiveSelf());
    // The cache hangs from the list itself, beside the content, so the content's child count
    // covers shown items and not pooled ones.
    EXPECT_EQ(adapter->CacheRect()->Parent(), &list->GetTransform());
    EXPECT_EQ(content->ChildCount(), 0);

    // Gone again: the list no longer calls it.
    adapter.reset();
    EXPECT_EQ(list->templateSource, nullptr);
    EXPECT_EQ(list->dataSource, nullptr);
}

TEST_F(CycleAdapterTest, AnItemClassWithoutARecordLeavesTheListUnconnected) {
    // The null fill callback plays no part here: connecting fails for want of a record, and the
    // list's template source stays null.
    KAVOCycleList<int, UnboundRowPart> adapter(*list, nullptr);
    EXPECT_FALSE(adapter.Connected());
    EXPECT_EQ(list->templateSource, nullptr);
}

TEST_F(CycleAdapterTest, FillsFromTheRecordsShowsTheDefaultSelectionAndPoolsUnderTheCache) {
    auto adapter = MakeAdapter();
    adapter->SetOnClickInfo("OnClick", Recorder());
    Wait(adapter->SetDataRefresh(Records(1000), 3));
    EXPECT_EQ(adapter->TotalCount(), 1000);
    EXPECT_EQ(adapter->ItemStart(), 0);
    // The end is exclusive: items 0 to 9 are shown, ten in all.
    EXPECT_EQ(adapter->ItemEnd(), 10);
    ASSERT_EQ(fills.size(), 10u);
    // The default selection is already in place when the rows are filled, so row 3 gets its flag
    // in its first and only fill.
    for (const Pick& f : fills)
        EXPECT_EQ(f.select, f.index == 3) << f.index;
    EXPECT_EQ(fillData[3], "r3");
    EXPECT_TRUE(picks.empty());  // a default selection raises no callback
    EXPECT_EQ(adapter->GetSelectIndex(), (std::vector<int>{3}));
    EXPECT_EQ(adapter->GetShowData().size(), 10u);
    auto three = adapter->GetItemByIndex(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(adapter->GetItemIndex(*three), 3);
    EXPECT_TRUE(adapter->IsSelect(*three));
    // Record 50 exists, but no item shows it while the window is 0 to 10, so the lookup gives
    // null.
    EXPECT_EQ(adapter->GetItemByIndex(50), nullptr);

    // A returned item goes under the hidden cache, shows no index, and is handed out again before a new
    // one is made.
    const size_t made = loader.asyncCalls.size() + loader.syncCalls.size();
    adapter->ReturnObject(*three->OwnerRectTransform);
    EXPECT_EQ(three->OwnerRectTransform->Parent(), adapter->CacheRect());
    EXPECT_FALSE(three->OwnerSceneObject->ActiveInHierarchy());
    EXPECT_EQ(adapter->GetItemIndex(*three), -1);
    // The request for index 7 gets the item that had shown index 3: pooled items are not tied to
    // an index. The task is complete at once, without a frame being stepped, as nothing has to be
    // loaded.
    auto again = adapter->GetObject(7);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), three->OwnerSceneObject);
    EXPECT_EQ(loader.asyncCalls.size() + loader.syncCalls.size(), made);
}

TEST_F(CycleAdapterTest, SelectionRulesFollowTheComponentSettings) {
    // The clicks are made in order on a fresh adapter. expectedPicks lists the callbacks in the
    // order raised, and expectedQueue the selection left at the end, oldest first.
    struct Case {
        const char* name;
        int max;
        bool autoCancel, repetitionCancel;
        std::vector<int> clicks;
        std::vector<Pick> expectedPicks;
        std::vector<int> expectedQueue;
    };
    // With a maximum of two and 1 and 2 selected, a click on 3 either reports (3, false) and
    // leaves {1, 2}, or, with autoCancel, reports (1, false) before (3, true) and leaves {2, 3}.
    // Index 500 has no item on show, so it joins the selection without a callback.
    const Case cases[] = {
        {"single, clicking again keeps it (component default)",
         1,
         true,
         false,
         {1, 2, 2},
         {{1, true}, {1, false}, {2, true}, {2, true}},
         {2}},
        {"single, clicking again deselects",
         1,
         true,
         true,
         {1, 2, 2},
         {{1, true}, {1, false}, {2, true}, {2, false}},
         {}},
        {"two at most, refusing a third",
         2,
         false,
         true,
         {1, 2, 3},
         {{1, true}, {2, true}, {3, false}},
         {1, 2}},
        {"two at most, replacing the oldest",
         2,
         true,
         true,
         {1, 2, 3},
         {{1, true}, {2, true}, {1, false}, {3, true}},
         {2, 3}},
        {"outside the window: silent", 1, true, true, {500}, {}, {500}},
        {"a maximum below 1 counts as 1", 0, true, true, {1, 2}, {{1, true}, {1, false}, {2, true}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before SetOnClickInfo, since the adapter goes by its own rules
        // until that setup. The list is shared by the cases, so each one sets all three values.
        list->u_MaxClickCount = c.max;
        list->u_AutoCancelLast = c.autoCancel;
        list->u_RepetitionCancel = c.repetitionCancel;
        auto adapter = MakeAdapter();
        adapter->SetOnClickInfo("OnClick", Recorder());
        Wait(adapter->SetDataRefresh(Records(1000)));
        picks.clear();
        for (int i : c.clicks)
            adapter->OnClickItem(i);
        EXPECT_EQ(picks, c.expectedPicks);
        EXPECT_EQ(adapter->GetSelectIndex(), c.expectedQueue);
    }
}

TEST_F(CycleAdapterTest, BeforeAnyClickSetupTheAdaptersOwnRulesApply) {
    // (1, true, true): single selection, clicking again deselects; no callback without a setup.
    auto adapter = MakeAdapter();
    // Traced: the click on 1 selects it, the click on 2 replaces it and leaves {2}, and the second
    // click on 2 leaves nothing selected.
    Wait(adapter->SetDataRefresh(Records(100)));
    adapter->OnClickItem(1);
    adapter->OnClickItem(2);
    EXPECT_EQ(adapter->GetSelectIndex(), (std::vector<int>{2}));
    adapter->OnClickItem(2);
    EXPECT_TRUE(adapter->GetSelectIndex().empty());
    EXPECT_TRUE(picks.empty());
}

TEST_F(CycleAdapterTest, AnExceptionFromTheFillCallbackReachesTheCaller) {
    Adapter adapter(*list, [](int i, const std::string&, CycleRowPart&, bool) {
        if (i == 4) throw InvalidOperationError("bad row");
    });
    // Stepped by hand and not through Wait, which would rethrow outside the EXPECT_THROW. Row 4
    // lies in the first window of ten, so the fill is sure to reach it.
    auto fill = adapter.SetDataRefresh(Records(100));
    for (int i = 0; i < 10 && !fill.IsCompleted(); ++i)
        world().Step(1.0 / 60.0);
    ASSERT_TRUE(fill.IsCompleted());
    EXPECT_THROW(fill.Result(), InvalidOperationError);
    // The list is not left holding its window: the next fill runs.
    Adapter calm(*list, nullptr);
    Wait(calm.SetDataRefresh(Records(100)));
    EXPECT_EQ(calm.ItemEnd(), 10);
}

TEST_F(CycleAdapterTest, TheItemEventDrivesTheSelectionOnceSetUp) {
    auto adapter = MakeAdapter();
    // Items made before the click setup are not wired.
    Wait(adapter->SetDataRefresh(Records(30)));
    auto early = adapter->GetItemByIndex(0);
    ASSERT_NE(early, nullptr);
    // A refused setup still returns the adapter, so calls can be chained. Neither the empty name
    // nor the null callback uses up the single setup allowed, as the valid call after them takes
    // effect.
    EXPECT_TRUE(adapter->SetOnClickInfo("", Recorder()).GetSelectIndex().empty());
    EXPECT_TRUE(log().Contains("必须有事件名称"));
    adapter->SetOnClickInfo("OnClick", nullptr);
    EXPECT_TRUE(log().Contains("必须有点击事件"));
    adapter->SetOnClickInfo("OnClick", Recorder());
    // Refused because a setup has already succeeded, so the handler for "OnClick" stays in force
    // for the items made below.
    adapter->SetOnClickInfo("Other", nullptr);
    EXPECT_TRUE(log().Contains("OnClick 相关只能初始化一次 且不能修改"));

    auto clickOf = [](const CycleRowPart& row) {
        return row.OwnerSceneObject->GetComponent<UIBindCDETable>()->EventTable->FindEvent<UIEventP0>(
            "OnClick");
    };
    clickOf(*early).Invoke();
    EXPECT_TRUE(picks.empty());

    // Items made now are wired: a fill of 50 units more than the viewport needs 5 more items.
    Wait(adapter->RefillCells(0, 50));
    ASSERT_EQ(adapter->ItemEnd(), 15);
    int wired = 0;
    // The wired rows are counted, not expected at fixed indexes, because reused items may land
    // anywhere in the window. The ten older rows stay silent, which leaves five.
    for (int i = 0; i < 15; ++i) {
        auto row = adapter->GetItemByIndex(i);
        picks.clear();
        clickOf(*row).Invoke();
        if (row == early) {
            EXPECT_TRUE(picks.empty());
        } else if (!picks.empty()) {
            EXPECT_EQ(picks.back(), (Pick{i, true}));  // after the previous one's deselection
            ++wired;
        }
    }
    EXPECT_EQ(wired, 5);

    // After the adapter has gone, the handler it put on an item does nothing.
    auto row = adapter->GetItemByIndex(14);
    adapter.reset();
    picks.clear();
    clickOf(*row).Invoke();
    EXPECT_TRUE(picks.empty());

    // An item whose event is missing is reported with its class and the event's name.
    auto other = MakeAdapter();
    other->SetOnClickInfo("Nope", Recorder());
    Wait(other->SetDataRefresh(Records(30)));
    EXPECT_TRUE(log().Contains("当前监听的事件未找到 请检查 " + std::string(TypeOf<CycleRowPart>().Name()) +
                               " 中是否有这个事件 Nope"));
}

TEST_F(CycleAdapterTest, IndexesAreClampedAndRangeCheckedAgainstTheRecords) {
    auto adapter = MakeAdapter();
    // Nothing to scroll on an empty list.
    Wait(adapter->ScrollToCell(-5, 100));
    EXPECT_EQ(adapter->ItemEnd(), 0);

    adapter->SetOnClickInfo("OnClick", Recorder());
    Wait(adapter->SetDataRefresh(Records(100), std::vector<int>{8}));
    Wait(adapter->ScrollToCell(40, 0));
    Wait(adapter->ScrollToCell(-5, 0));  // clamped to 0
    EXPECT_EQ(adapter->ItemStart(), 0);

    // Fewer records: the old selection stays, but reads of records skip what is gone.
    Wait(adapter->SetDataRefresh(Records(5)));
    // Index 8 is beyond the five records now set. The index list still reports it, while
    // GetSelectData, which has to read the record, returns nothing for it.
    EXPECT_EQ(adapter->GetSelectIndex(), (std::vector<int>{8}));
    EXPECT_TRUE(adapter->GetSelectData().empty());
    EXPECT_EQ(adapter->GetShowData().size(), 5u);
    // 5 is the first index outside five records: the upper bound in the logged range is exclusive.
    adapter->OnClickItem(5);
    EXPECT_TRUE(log().Contains("索引越界5  0 - 5"));

    // No records at all reads as an empty list.
    Wait(adapter->SetDataRefresh(nullptr));
    EXPECT_TRUE(log().Contains("当前没有设定数据 m_Data == null"));
    EXPECT_EQ(adapter->TotalCount(), 0);
    EXPECT_TRUE(adapter->GetShowData().empty());

    // A transform the adapter never made.
    auto stranger = SceneObject::Create("Stranger", TransformKind::RectTransform);
    adapter->ReturnObject(stranger->GetTransform());
    EXPECT_TRUE(log().Contains("Stranger 没找到这个关联对象 请检查错误"));
}

TEST_F(CycleAdapterTest, ShowAllMakesItemsForEveryRecordThenKeepsOnlyTheViewportsOnes) {
    auto adapter = MakeAdapter();
    Wait(adapter->SetDataRefreshShowAll(Records(30)));
    EXPECT_EQ(adapter->ItemStart(), 0);
    EXPECT_EQ(adapter->ItemEnd(), 10);
    EXPECT_EQ(content->ChildCount(), 10);
    // All 30 items are made, then the 20 beyond the viewport go to the cache: 10 shown plus 20
    // pooled.
    EXPECT_EQ(adapter->CacheRect()->ChildCount(), 20);
}

TEST_F(CycleAdapterTest, RemovingASelectionRefreshesTheItemsWithoutACallback) {
    auto adapter = MakeAdapter();
    adapter->SetOnClickInfo("OnClick", Recorder());
    Wait(adapter->SetDataRefresh(Records(50), std::vector<int>{2}));
    // Drops the ten fills of the first display, so the count below covers the refresh alone.
    fills.clear();
    Wait(adapter->RemoveSelectIndexRefresh(2));
    EXPECT_TRUE(adapter->GetSelectIndex().empty());
    EXPECT_TRUE(picks.empty());
    // The whole window is filled again, not just the row that lost its selection. Starting at
    // index 0, position 2 in fills is row 2, now passed as unselected.
    ASSERT_EQ(fills.size(), 10u);
    EXPECT_FALSE(fills[2].select);
}

}  // namespace
}  // namespace kavo::test
