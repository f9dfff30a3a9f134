/*
 * Checks the pools for lists, stacks, sets, dictionaries and string builders, whose loans are
 * move-only handles that are given back explicitly. Get hands out an empty container, or a set
 * filled from initial data; Put consumes the handle, empties the container and keeps it for a
 * later Get. PutAndToArray and PutAndToStr also return the contents. Reuse is recognised by
 * comparing raw addresses, and the last two tests use the pools from several threads at once.
 */
#include "foundation/collection_pools.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/kavo_test.h"

namespace kavo {
namespace {

// Element types private to one test, so that each starts from an empty pool.
struct Tag {
    int thread = 0;
    int value = 0;
    bool operator==(const Tag&) const = default;
};

// A double put cannot be written: a handle has one owner and Put takes it only by rvalue.
template <class Pool, class Handle>
concept PutAcceptsLvalue = requires(Handle& handle) {
    // Holds only if Put compiles with a named handle, so the asserts below break the build if Put
    // ever accepts one without std::move.
    Pool::Put(handle);
};

// A copyable handle would give one list two owners, and both could put it back, so it could later
// be lent out twice.
static_assert(!std::is_copy_constructible_v<PooledList<int>>);
static_assert(!std::is_copy_assignable_v<PooledList<int>>);
static_assert(!PutAcceptsLvalue<ListPool<int>, PooledList<int>>);
static_assert(!PutAcceptsLvalue<HashSetPool<int>, PooledHashSet<int>>);
static_assert(!PutAcceptsLvalue<StackPool<int>, PooledStack<int>>);
static_assert(!PutAcceptsLvalue<DictionaryPool<int, int>, PooledDictionary<int, int>>);
static_assert(!PutAcceptsLvalue<SbPool, PooledSb>);

TEST(ListPoolTest, GetAfterPutReturnsTheSameListEmptyWithItsCapacity) {
    auto list = ListPool<Tag>::Get();
    list->resize(40);
    auto* raw = list.get();
    ListPool<Tag>::Put(std::move(list));
    auto again = ListPool<Tag>::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
    // Emptying the list keeps its allocation, so the room for 40 elements survives the trip
    // through the pool.
    EXPECT_GE(again->capacity(), 40u);
    // The first list is still on loan through again, so this Get has to supply a different one.
    EXPECT_NE(ListPool<Tag>::Get().get(), raw);
}

TEST(ListPoolTest, PuttingAHandleTwiceOrANullHandleRaises) {
    auto list = ListPool<Tag>::Get();
    ListPool<Tag>::Put(std::move(list));
    // The first Put left the handle empty, so the second is rejected in the same way as a null
    // handle.
    EXPECT_THROW(ListPool<Tag>::Put(std::move(list)), ArgumentError);  // NOLINT(bugprone-use-after-move)
    EXPECT_THROW(ListPool<Tag>::Put(nullptr), ArgumentError);
    EXPECT_THROW(ListPool<Tag>::PutAndToArray(nullptr), ArgumentError);
    EXPECT_THROW(StackPool<Tag>::Put(nullptr), ArgumentError);
    EXPECT_THROW(HashSetPool<int>::Put(nullptr), ArgumentError);
    EXPECT_THROW((DictionaryPool<int, Tag>::Put(nullptr)), ArgumentError);
    EXPECT_THROW(SbPool::Put(nullptr), ArgumentError);
    EXPECT_THROW(SbPool::PutAndToStr(nullptr), ArgumentError);
    // The pool held the list once: two gets give two lists.
    auto a = ListPool<Tag>::Get();
    auto b = ListPool<Tag>::Get();
    EXPECT_NE(a.get(), b.get());
}

TEST(ListPoolTest, PutAndToArrayCopiesThenPools) {
    auto list = ListPool<Tag>::Get();
    list->push_back({0, 1});
    list->push_back({0, 2});
    auto* raw = list.get();
    EXPECT_EQ(ListPool<Tag>::PutAndToArray(std::move(list)), (std::vector<Tag>{{0, 1}, {0, 2}}));
    auto again = ListPool<Tag>::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
}

TEST(StackPoolTest, PutAndToArrayIsInPopOrderAndPoolsTheEmptiedStack) {
    auto stack = StackPool<int>::Get();
    for (int v : {1, 2, 3})
        stack->push(v);
    auto* raw = stack.get();
    // Pushed as 1, 2, 3, the values come off the top as 3, 2, 1.
    EXPECT_EQ(StackPool<int>::PutAndToArray(std::move(stack)), (std::vector<int>{3, 2, 1}));
    auto again = StackPool<int>::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
}

TEST(HashSetPoolTest, GetWithInitialDataAndPutClears) {
    // The repeated 3 collapses in the set, which leaves 1 and 3.
    std::vector<int> fromList{3, 1, 3};
    std::array<int, 2> fromArray{7, 8};
    auto a = HashSetPool<int>::Get(fromList);
    EXPECT_EQ(*a, (std::unordered_set<int>{1, 3}));
    auto* raw = a.get();
    HashSetPool<int>::Put(std::move(a));
    // This fill lands in the recycled set, so a 1 or 3 left over from the first loan would show up
    // in the comparison below.
    auto b = HashSetPool<int>::Get(fromArray);
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(*b, (std::unordered_set<int>{7, 8}));
    HashSetPool<int>::Put(std::move(b));
}

TEST(DictionaryPoolTest, GetAfterPutReturnsTheSameDictionaryEmpty) {
    auto d = DictionaryPool<std::string, Tag>::Get();
    (*d)["a"] = {1, 2};
    auto* raw = d.get();
    DictionaryPool<std::string, Tag>::Put(std::move(d));
    auto again = DictionaryPool<std::string, Tag>::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
}

TEST(SbPoolTest, PutAndToStrReturnsTheTextAndPoolsTheBuilder) {
    auto sb = SbPool::Get();
    *sb += "等级 ";
    *sb += "12";
    auto* raw = sb.get();
    EXPECT_EQ(SbPool::PutAndToStr(std::move(sb)), "等级 12");
    auto again = SbPool::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
    // SbPool has no element type that could give this test a pool of its own, so the builder goes
    // back for later users.
    SbPool::Put(std::move(again));
}

TEST(ListPoolTest, ConcurrentGetPutLosesAndSharesNothing) {
    // A type local to the test gives it a private pool, so the lists counted below come from these
    // threads alone.
    struct Item {
        int thread;
        int round;
    };
    constexpr int kThreads = 8;
    constexpr int kRounds = 3000;
    std::vector<std::set<std::vector<Item>*>> seen(kThreads);
    // One slot per thread lets the workers count errors without sharing a counter; the totals are
    // read only after the joins.
    std::vector<int> mixed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes while the worker runs. The
        // rest is captured by reference and outlives the workers, which are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                auto a = ListPool<Item>::Get();
                auto b = ListPool<Item>::Get();
                if (!a->empty() || !b->empty()) ++mixed[t];
                a->push_back({t, i});
                b->push_back({t, i});
                // Lets other threads run while both lists are on loan, which makes a list shared
                // by mistake more likely to be noticed.
                std::this_thread::yield();
                // A list lent to two threads at once would show another thread's item.
                for (auto* list : {a.get(), b.get()}) {
                    if (list->size() != 1 || (*list)[0].thread != t || (*list)[0].round != i) ++mixed[t];
                    seen[t].insert(list);
                }
                ListPool<Item>::Put(std::move(a));
                ListPool<Item>::Put(std::move(b));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mixed, std::vector<int>(kThreads, 0));

    std::set<std::vector<Item>*> all;
    for (auto& s : seen)
        all.insert(s.begin(), s.end());
    // A thread holds at most two lists at a time, so 8 threads need no more than 16 distinct ones
    // when returned lists are reused.
    EXPECT_LE(all.size(), static_cast<size_t>(2 * kThreads));
    // Keeping the handles stops a drained list from being lent again. Draining as many lists as
    // were seen must then give exactly those addresses: a missing one was lost, and a repeated one
    // was pooled twice.
    std::vector<PooledList<Item>> drained;
    std::set<std::vector<Item>*> back;
    for (size_t i = 0; i < all.size(); ++i) {
        drained.push_back(ListPool<Item>::Get());
        back.insert(drained.back().get());
    }
    EXPECT_EQ(back, all);
}

TEST(SbPoolTest, ConcurrentBuildersStayPrivate) {
    constexpr int kThreads = 6;
    std::vector<int> mixed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread writes its own letter, so thread 0 expects eight times a and thread 5
            // eight times f; text from another thread would break the match.
            std::string want(8, static_cast<char>('a' + t));
            for (int i = 0; i < 2000; ++i) {
                auto sb = SbPool::Get();
                if (!sb->empty()) ++mixed[t];
                for (int k = 0; k < 8; ++k)
                    sb->push_back(static_cast<char>('a' + t));
                // Only the returned string is compared, since the builder may already be on loan
                // to another thread by now.
                if (SbPool::PutAndToStr(std::move(sb)) != want) ++mixed[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mixed, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace kavo
