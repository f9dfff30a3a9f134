/*
 * Checks two pools that take their loans back without a return call. AutoListPool lends lists by
 * reference until RecycleAll clears them, after which the same lists are handed out again from the
 * first one on. AutoRecycleObjPool lends objects until its clock has moved on by one unit, and
 * sweeps expired loans from both Get and Update. The list pool is static state shared between
 * tests, so each of its tests begins by recycling whatever was lent before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/auto_list_pool.h"
#include "foundation/auto_recycle_obj_pool.h"

namespace kavo {
namespace {

struct FrameItem {
    int v = 0;
};

TEST(AutoListPoolTest, ListsLastOneFrameAndAreReusedTheNext) {
    AutoListPool::RecycleAll();
    auto& a = AutoListPool::Get<FrameItem>();
    auto& b = AutoListPool::Get<FrameItem>();
    EXPECT_NE(&a, &b);
    a.push_back({1});
    b.push_back({2});

    AutoListPool::RecycleAll();  // the late update
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());

    // The hand-out position is back at the first list, so the same two addresses return in the
    // same order.
    EXPECT_EQ(&AutoListPool::Get<FrameItem>(), &a);
    EXPECT_EQ(&AutoListPool::Get<FrameItem>(), &b);
    AutoListPool::RecycleAll();
}

TEST(AutoListPoolTest, ListsKeepTheirAddressWhileTheStoreGrows) {
    struct Local {
        int v;
    };
    AutoListPool::RecycleAll();
    // Holds raw addresses across twelve loans; a store that moved its lists while growing would
    // leave the earlier ones dangling.
    std::vector<std::vector<Local>*> lists;
    for (int i = 0; i < 12; ++i) {
        auto& list = AutoListPool::Get<Local>();
        list.push_back({i});
        lists.push_back(&list);
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lists[i]->at(0).v, i);  // earlier lists did not move
    AutoListPool::RecycleAll();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(&AutoListPool::Get<Local>(), lists[i]);
    AutoListPool::RecycleAll();
}

TEST(AutoListPoolTest, RecyclesEveryTypeThatHandedOutAList) {
    // Types local to this test, so no other test can have made their pools dirty.
    struct A {};
    struct B {};
    AutoListPool::RecycleAll();
    auto& a = AutoListPool::Get<A>();
    a.resize(3);
    AutoListPool::RecycleAll();
    auto& b = AutoListPool::Get<B>();
    b.resize(2);
    a.resize(1);  // A is not dirty this frame: its list is not cleared again
    AutoListPool::RecycleAll();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a.size(), 1u);
}

// Moves only when a test assigns now, so expiry never depends on real time.
class FakeClock : public ITimeProvider {
  public:
    int Time() const override { return now; }
    int now = 0;
};

struct Loan {
    int id = 0;
    int cleared = 0;
};

class AutoRecycleObjPoolTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int created = 0;
    std::vector<int> clearedIds;
    // Must stay below clock: members are initialised in declaration order, and the pool rejects a
    // null clock. The factory numbers loans from 1, and the clear callback records the order in
    // which they expire.
    AutoRecycleObjPool<Loan> pool{clock, [this] { return Loan{++created}; },
                                  [this](Loan& loan) {
                                      ++loan.cleared;
                                      clearedIds.push_back(loan.id);
                                  }};
};

TEST_F(AutoRecycleObjPoolTest, LoansExpireOneClockUnitLaterAndTheLastFreedIsReused) {
    clock->now = 5;
    Loan& first = pool.Get();
    EXPECT_EQ(first.id, 1);
    Loan& second = pool.Get();  // clock still at 5: the first is still on loan
    EXPECT_EQ(second.id, 2);
    EXPECT_TRUE(clearedIds.empty());

    clock->now = 6;
    Loan& third = pool.Get();  // expires both, then reuses the last freed
    // Loans are cleared in the order they were lent, 1 then 2, while reuse starts from the last
    // one freed, which is 2.
    EXPECT_EQ(clearedIds, (std::vector<int>{1, 2}));
    EXPECT_EQ(third.id, 2);
    EXPECT_EQ(&third, &second);
    EXPECT_EQ(created, 2);
}

TEST_F(AutoRecycleObjPoolTest, SweepsRunOncePerDistinctClockValue) {
    clock->now = 1;
    pool.Get();
    clock->now = 2;
    pool.Update();
    EXPECT_EQ(clearedIds.size(), 1u);
    pool.Get();  // loan until 3
    clock->now = 3;
    pool.Update();
    pool.Update();
    // One clear came from the sweep at 2 and one from the sweep at 3; the repeated Update at 3
    // adds none.
    EXPECT_EQ(clearedIds.size(), 2u);

    // The last sweep time starts at 0, so at clock 0 no sweep runs.
    auto other = std::make_shared<FakeClock>();
    int cleared = 0;
    AutoRecycleObjPool<int> zero(
        other, [] { return 0; }, [&](int&) { ++cleared; });
    // A loan taken at -1 is due at 0, but the sweep at 0 is skipped, so it stays out until the
    // clock reads 1.
    other->now = -1;
    zero.Get();
    other->now = 0;
    zero.Update();
    EXPECT_EQ(cleared, 0);
    other->now = 1;
    zero.Update();
    EXPECT_EQ(cleared, 1);
}

TEST_F(AutoRecycleObjPoolTest, ClockAtItsMaximumWraps) {
    clock->now = INT_MAX;
    // Adding one to INT_MAX as a plain int is undefined behaviour, so the expiry has to be
    // computed in a way that wraps.
    pool.Get();  // expires at INT_MIN: the next distinct clock value frees it
    clock->now = INT_MIN;
    pool.Update();
    EXPECT_EQ(clearedIds, std::vector<int>{1});
}

TEST(AutoRecycleObjPoolRulesTest, AllThreeArgumentsAreRequired) {
    auto clock = std::make_shared<FakeClock>();
    auto make = [] { return 0; };
    auto clear = [](int&) {};
    EXPECT_THROW(AutoRecycleObjPool<int>(nullptr, make, clear), ArgumentError);
    EXPECT_THROW(AutoRecycleObjPool<int>(clock, nullptr, clear), ArgumentError);
    EXPECT_THROW(AutoRecycleObjPool<int>(clock, make, nullptr), ArgumentError);
}

TEST(AutoRecycleObjPoolRulesTest, AThrowingClearCallbackLosesNoElement) {
    auto clock = std::make_shared<FakeClock>();
    int created = 0;
    bool fail = true;
    AutoRecycleObjPool<int> pool(
        clock, [&] { return ++created; },
        [&](int&) {
            if (fail) throw std::runtime_error("clear");
        });
    clock->now = 1;
    pool.Get();
    clock->now = 2;
    // Get sweeps before it lends, so the callback's exception escapes through Get and this call
    // hands out nothing.
    EXPECT_THROW(pool.Get(), std::runtime_error);
    fail = false;
    EXPECT_EQ(pool.Get(), 1);  // the expired element was freed before its callback ran
    // The retry reused the freed element, so the factory was not called a second time.
    EXPECT_EQ(created, 1);
}

}  // namespace
}  // namespace kavo
