#include "foundation/async_lock_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "platform/async/task_completion_source.h"
#include "platform/core/hash.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

class AsyncLockMgrTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        RefPool::RemoveAll<AsyncLockComponent>();
        SingletonMgr::Initialize();
        mgr = AsyncLockMgr::Inst();
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override {
        mgr.reset();
        KavoTest::TearDown();
        RefPool::RemoveAll<AsyncLockComponent>();
    }
    // A wait that must be complete already.
    AsyncLockGuard Take(int64_t key, int timeout = -1) {
        Task<AsyncLockGuard> task = mgr->Wait(key, timeout);
        EXPECT_TRUE(task.IsCompleted());
        return std::move(task).Result();
    }

    std::shared_ptr<AsyncLockMgr> mgr;
};

// Holds the key until `release` completes, recording when it got in.
Task<void> Holder(AsyncLockMgr& mgr, int64_t key, std::string name, std::vector<std::string>& order,
                  Task<void> release) {
    AsyncLockGuard lock = co_await mgr.Wait(key);
    order.push_back(name);
    co_await release;
}

TEST(LockKeyTest, Fnv1aOfUtf8WidenedWithItsSign) {
    struct Case {
        const char* name;
        int64_t key;
    };
    const Case cases[] = {
        {"", -2128831035},           {"a", -468965076},       {"foobar", -1080231576},
        {"UIMainPanel", 1297766344}, {"主界面", -1404929758},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockKey(c.name), c.key) << c.name;
    static_assert(LockKey("a") == -468965076);
}

TEST_F(AsyncLockMgrTest, ASecondWaitCompletesOnlyAfterTheFirstHolderLetsGo) {
    AsyncLockGuard first = Take(7);
    ASSERT_TRUE(first.IsHeld());
    const auto record = first.Record();
    EXPECT_EQ(record->Key(), 7);
    EXPECT_EQ(mgr->GetRefCount(7), 1);

    Task<AsyncLockGuard> second = mgr->Wait(7);
    Frames(3);
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_EQ(mgr->GetRefCount(7), 2);

    first.Dispose();
    EXPECT_FALSE(second.IsCompleted());  // the next holder resumes from the frame loop, not inside Dispose
    EXPECT_EQ(mgr->GetRefCount(7), 1);
    Frames(1);
    ASSERT_TRUE(second.IsCompleted());
    AsyncLockGuard held = std::move(second).Result();
    EXPECT_EQ(held.Record(), record);

    held.Dispose();
    EXPECT_EQ(mgr->GetRefCount(7), 0);
    EXPECT_EQ(mgr->Count(), 0);
    EXPECT_EQ(record->Key(), 0);  // recycled into the pool
    EXPECT_EQ(record->CurrentCount(), 1);

    // The pooled record serves the next key.
    AsyncLockGuard next = Take(99);
    EXPECT_EQ(next.Record(), record);
    EXPECT_EQ(record->Key(), 99);
}

TEST_F(AsyncLockMgrTest, WaitersGetInOneAtATimeInTheOrderTheyCame) {
    std::vector<std::string> order;
    TaskCompletionSource<void> releaseA, releaseB, releaseC;
    Task<void> a = Holder(*mgr, 1, "a", order, releaseA.GetTask());
    Task<void> b = Holder(*mgr, 1, "b", order, releaseB.GetTask());
    Task<void> c = Holder(*mgr, 1, "c", order, releaseC.GetTask());
    AsyncLockGuard other = Take(2);  // another key never waits behind key 1
    EXPECT_TRUE(other.IsHeld());
    EXPECT_EQ(order, std::vector<std::string>{"a"});
    EXPECT_EQ(mgr->GetRefCount(1), 3);

    releaseA.SetResult();
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    releaseB.SetResult();
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    releaseC.SetResult();
    EXPECT_TRUE(a.IsCompleted() && b.IsCompleted() && c.IsCompleted());
    EXPECT_EQ(mgr->GetRefCount(1), 0);
    EXPECT_EQ(mgr->GetRefCount(2), 1);
}

TEST_F(AsyncLockMgrTest, AHolderThatThrowsStillLetsGo) {
    auto failing = [](AsyncLockMgr& m) -> Task<void> {
        AsyncLockGuard lock = co_await m.Wait(5);
        throw std::runtime_error("creation failed");
    };
    Task<void> task = failing(*mgr);
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(mgr->GetRefCount(5), 0);
    EXPECT_TRUE(Take(5).IsHeld());
}

// Disposing twice must not give back a slot the holder no longer has: a third caller must keep waiting.
TEST_F(AsyncLockMgrTest, ASecondDisposeDoesNothing) {
    AsyncLockGuard first = Take(3);
    Task<AsyncLockGuard> second = mgr->Wait(3);
    Task<AsyncLockGuard> third = mgr->Wait(3);
    first.Dispose();
    first.Dispose();
    EXPECT_FALSE(first.IsHeld());
    Frames(2);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_FALSE(third.IsCompleted());
    EXPECT_EQ(mgr->GetRefCount(3), 2);

    AsyncLockGuard moved = std::move(second).Result();
    AsyncLockGuard target;
    target = std::move(moved);  // moving hands the slot over; the moved-from guard gives nothing back
    moved.Dispose();
    Frames(1);
    EXPECT_FALSE(third.IsCompleted());
    target = AsyncLockGuard();  // assigning over a held guard lets it go
    Frames(1);
    EXPECT_TRUE(third.IsCompleted());
}

TEST_F(AsyncLockMgrTest, ATimedOutWaitGetsNoLock) {
    AsyncLockGuard holder = Take(4, 100);  // the first caller sets the record's time limit
    Task<AsyncLockGuard> late = mgr->Wait(4, -1);
    Frames(3);
    EXPECT_FALSE(late.IsCompleted());
    Frames(5);  // past 100 ms of real time
    ASSERT_TRUE(late.IsCompleted());
    AsyncLockGuard none = std::move(late).Result();
    EXPECT_FALSE(none.IsHeld());
    EXPECT_EQ(none.Record(), nullptr);
    EXPECT_EQ(mgr->GetRefCount(4), 1);

    const auto record = holder.Record();
    holder.Dispose();
    EXPECT_EQ(mgr->Count(), 0);
    EXPECT_EQ(record->CurrentCount(), 1);

    EXPECT_TRUE(mgr->Wait(4, -2).IsFaulted());
    EXPECT_EQ(mgr->Count(), 0);
}

// Locks held while the singletons shut down can still be let go; the manager that made them is gone.
TEST_F(AsyncLockMgrTest, LettingGoAfterTheRegistryIsDisposedIsSafe) {
    AsyncLockGuard holder = Take(6);
    Task<AsyncLockGuard> waiter = mgr->Wait(6);
    const auto record = holder.Record();
    std::weak_ptr<AsyncLockMgr> gone = mgr;
    mgr.reset();
    SingletonMgr::Dispose();
    EXPECT_TRUE(gone.expired());

    holder.Dispose();
    Frames(1);
    ASSERT_TRUE(waiter.IsCompleted());
    AsyncLockGuard next = std::move(waiter).Result();
    EXPECT_EQ(next.Record(), record);
    next.Dispose();
    EXPECT_EQ(record->CurrentCount(), 1);
    EXPECT_EQ(record->Key(), 6);  // dropped, not pooled: nobody is left to account for the key

    SingletonMgr::Initialize();
    auto fresh = AsyncLockMgr::Inst();
    auto task = fresh->Wait(6);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_NE(std::move(task).Result().Record(), record);
}

}  // namespace
}  // namespace kavo
