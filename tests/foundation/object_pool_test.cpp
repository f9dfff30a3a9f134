/*
 * Checks how recycled objects change hands between a caller and the pools and caches that keep
 * them. Get gives ownership out and a moved Release or Put gives it back, so the tests save a raw
 * pointer before the move and compare it later to prove that the same object returned. The
 * synchronous tests need no frame loop, while those for ObjAsyncCache call Frames so that a create
 * waiting for the next frame can finish. The static list of disposed ids is shared between tests,
 * so a test that reads it clears it first.
 */
#include "foundation/object_pool.h"
#include "foundation/disposer.h"

#include <gtest/gtest.h>

#include "platform/async/awaitables.h"
#include "support/kavo_test.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavo {
namespace {
namespace object_pool_test {

struct Item {
    int value = 0;
};

// Holds when Release compiles with a named handle, without std::move. The assertions below need it
// to be false, so that giving an object back visibly ends the caller's ownership.
template <class Pool, class Handle>
concept ReleaseAcceptsLvalue = requires(Pool& pool, Handle& handle) {
    pool.Release(handle);
};
template <class Cache, class Handle>
concept PutAcceptsLvalue = requires(Cache& cache, Handle& handle) {
    cache.Put(handle);
};

static_assert(!ReleaseAcceptsLvalue<ObjectPool<Item>, std::unique_ptr<Item>>);
static_assert(!PutAcceptsLvalue<ObjCache<Item>, std::unique_ptr<Item>>);
static_assert(!PutAcceptsLvalue<ObjAsyncCache<Item>, std::unique_ptr<Item>>);
// With no copies there is one holder at a time, so a list cannot be released twice through two
// handles.
static_assert(!std::is_copy_constructible_v<LinkedListPool<int>::Handle>);

TEST(ObjectPoolTest, CountsAndCallbackOrder) {
    std::vector<std::string> calls;
    ObjectPool<Item> pool([&](Item& item) { calls.push_back("get " + std::to_string(item.value)); },
                          [&](Item& item) {
                              // The value is logged before the reset: b shows "release 5", and the
                              // same item then shows "get 0" when it is handed out again.
                              calls.push_back("release " + std::to_string(item.value));
                              item.value = 0;
                          });
    auto a = pool.Get();
    auto b = pool.Get();
    auto c = pool.Get();
    // countAll covers lent and stored objects together. After one release the 3 splits into 2
    // active and 1 inactive, and reusing the stored item leaves it at 3.
    EXPECT_EQ(pool.countAll(), 3);
    EXPECT_EQ(pool.countActive(), 3);
    EXPECT_EQ(pool.countInactive(), 0);

    b->value = 5;
    auto* raw = b.get();
    pool.Release(std::move(b));
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 2);

    auto again = pool.Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(pool.countAll(), 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"get 0", "get 0", "get 0", "release 5", "get 0"}));
}

TEST(ObjectPoolTest, NullReleaseRaisesAndThrowingCallbacksPass) {
    ObjectPool<Item> plain;
    EXPECT_THROW(plain.Release(nullptr), ArgumentError);
    auto item = plain.Get();
    plain.Release(std::move(item));
    // The first release left the handle null, so this is the null case again; the inactive count
    // stays at 1.
    EXPECT_THROW(plain.Release(std::move(item)), ArgumentError);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(plain.countInactive(), 1);

    // The get callback runs after the new object has been counted, and its exception does not roll
    // the count back.
    ObjectPool<Item> throwing([](Item&) { throw std::runtime_error("get"); });
    EXPECT_THROW(throwing.Get(), std::runtime_error);
    EXPECT_EQ(throwing.countAll(), 1);  // created, then lost with the exception
}

TEST(LinkedListPoolTest, ReleaseClearsAndGetReuses) {
    // The pool is reached through static functions, so its lists outlive a test. A local element
    // type gives this test a pool of its own, with no lists left by others.
    struct Local {
        int v;
    };
    auto list = LinkedListPool<Local>::Get();
    list->push_back({1});
    list->push_back({2});
    auto* raw = list.get();
    LinkedListPool<Local>::Release(std::move(list));
    auto again = LinkedListPool<Local>::Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
    EXPECT_THROW(LinkedListPool<Local>::Release(nullptr), ArgumentError);
}

// Records ids in a static list because the elements are destroyed by the time a test looks at the
// order of disposal.
struct Disposable {
    static inline std::vector<int> disposed;
    int id = 0;
    void Dispose() { disposed.push_back(id); }
};

TEST(ObjCacheTest, GetPopsOrCreatesWithoutStoring) {
    int created = 0;
    ObjCache<Item> cache([&] {
        ++created;
        return std::make_unique<Item>();
    });
    auto a = cache.Get();
    auto* raw = a.get();
    EXPECT_EQ(created, 1);
    cache.Put(std::move(a));
    auto popped = cache.Get();
    auto made = cache.Get();
    EXPECT_EQ(popped.get(), raw);
    EXPECT_NE(made.get(), raw);
    EXPECT_EQ(created, 2);
    EXPECT_THROW(cache.Put(nullptr), ArgumentError);

    // A null callback is accepted at construction and raises only when Get finds nothing stored
    // and has to create.
    ObjCache<Item> noCallback(nullptr);
    EXPECT_THROW(noCallback.Get(), NullReferenceError);
}

TEST(ObjCacheTest, ClearWithActionVisitsTopFirstAndNullActionEmpties) {
    int created = 0;
    ObjCache<Item> cache([&] {
        ++created;
        return std::make_unique<Item>();
    });
    for (int v : {1, 2, 3})
        cache.Put(std::make_unique<Item>(Item{v}));
    std::vector<int> seen;
    // The action receives ownership, so each item is destroyed when the lambda returns. Items put
    // as 1, 2, 3 come out as 3, 2, 1.
    cache.Clear([&](std::unique_ptr<Item> item) { seen.push_back(item->value); });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));

    for (int v : {1, 2, 3})
        cache.Put(std::make_unique<Item>(Item{v}));
    cache.Clear(nullptr);
    // The test made the stored items itself, so created is still 0 here. An item left behind would
    // be popped and keep it at 0.
    cache.Get();
    EXPECT_EQ(created, 1);  // the stack was empty
}

TEST(ObjCacheTest, ClearDisposesEachStoredElementOnceWhenAsked) {
    Disposable::disposed.clear();
    ObjCache<Disposable> cache([] { return std::make_unique<Disposable>(); }, 4);
    for (int id : {1, 2, 3})
        cache.Put(std::make_unique<Disposable>(Disposable{id}));
    cache.Clear(true);
    EXPECT_EQ(Disposable::disposed, (std::vector<int>{3, 2, 1}));

    cache.Put(std::make_unique<Disposable>(Disposable{9}));
    cache.Clear();
    EXPECT_EQ(Disposable::disposed.size(), 3u);  // without disposeItem the elements are only destroyed
}

// Elements stored through a base class are disposed by what their run-time class implements.
struct CachedBase {
    // The virtual destructor allows deletion through the base pointer and makes the class
    // polymorphic, which finding the run-time class depends on.
    virtual ~CachedBase() = default;
};
struct CachedDisposer final : CachedBase, IDisposer {
    explicit CachedDisposer(int* count) : count(count) {}
    bool Disposed() const override { return disposed; }
    bool Dispose() override {
        // Counts repeated calls too, so disposing an element twice would show in the total. The
        // counter lives outside because Clear destroys the element.
        ++*count;
        return !std::exchange(disposed, true);
    }
    int* count;
    bool disposed = false;
};

TEST(ObjCacheTest, ClearDisposesElementsWhoseRunTimeClassIsADisposer) {
    int count = 0;
    ObjCache<CachedBase> cache([] { return std::make_unique<CachedBase>(); }, 4);
    cache.Put(std::make_unique<CachedDisposer>(&count));
    cache.Put(std::make_unique<CachedBase>());
    cache.Put(std::make_unique<CachedDisposer>(&count));
    cache.Clear(true);
    // Two of the three elements are disposers; the plain CachedBase is passed over without an
    // error.
    EXPECT_EQ(count, 2);
}

TEST(SimplePoolTest, CreatesWithTheParameterlessConstructor) {
    SimplePool<Item> pool(5);
    auto a = pool.Get();
    a->value = 3;
    auto* raw = a.get();
    pool.Put(std::move(a));
    auto again = pool.Get();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->value, 3);  // a cache does not reset its elements
    EXPECT_NE(pool.Get(), nullptr);
}

// ---- ObjAsyncCache: creates that finish on a later frame need the frame loop ----

class ObjAsyncCacheTest : public test::KavoTest {};

// A create callback that finishes one frame later and counts its calls.
ObjAsyncCache<Item>::CreateCallback LaterFrameCreate(int& created, int value = 0) {
    // The captures live in the closure, not in the coroutine frame, and value is read after the
    // await. The callback must therefore stay alive until its task ends, and created must outlive
    // it as well.
    return [&created, value]() -> Task<std::unique_ptr<Item>> {
        ++created;
        co_await NextFrame();
        co_return std::make_unique<Item>(Item{value});
    };
}

TEST_F(ObjAsyncCacheTest, CreatesOnALaterFrameAndHandsOutStoredElementsAtOnce) {
    int created = 0;
    ObjAsyncCache<Item> cache(LaterFrameCreate(created, 7), 2);

    auto first = cache.Get();
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(first.IsCompleted());
    Frames(1);
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    // Taking the result from a moved task yields the unique_ptr itself, so the test owns the item
    // and can put it back.
    auto item = std::move(first).Result();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, 7);

    // The created element was not stored: it comes back only once put.
    auto* raw = item.get();
    cache.Put(std::move(item));
    auto again = cache.Get();
    ASSERT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(again.Result().get(), raw);
    EXPECT_EQ(created, 1);

    auto made = cache.Get();
    EXPECT_EQ(created, 2);
    Frames(1);
    ASSERT_TRUE(made.IsCompletedSuccessfully());
    EXPECT_NE(made.Result().get(), raw);
}

TEST_F(ObjAsyncCacheTest, AwaitingGetInsideACoroutine) {
    int created = 0;
    ObjAsyncCache<Item> cache(LaterFrameCreate(created, 3));
    // The cache is a parameter, not a capture, because this temporary closure is gone once the
    // statement ends while the coroutine is still waiting.
    auto user = [](ObjAsyncCache<Item>& c) -> Task<int> {
        auto a = co_await c.Get();
        int value = a->value;
        c.Put(std::move(a));
        auto b = co_await c.Get();  // the stored one, without waiting
        co_return value + b->value;
    }(cache);
    Frames(1);
    ASSERT_TRUE(user.IsCompletedSuccessfully());
    // Both awaits yield the same item, so the sum is 3 + 3, with one create and one frame.
    EXPECT_EQ(user.Result(), 6);
    EXPECT_EQ(created, 1);
}

TEST_F(ObjAsyncCacheTest, ACreateThatFailsFaultsTheTaskWithItsError) {
    struct Case {
        const char* name;
        ObjAsyncCache<Item>::CreateCallback create;
    };
    const Case cases[] = {
        {"throws before it returns a task",
         []() -> Task<std::unique_ptr<Item>> { throw std::runtime_error("no memory"); }},
        {"faults at once",
         []() -> Task<std::unique_ptr<Item>> {
             throw std::runtime_error("no memory");
             // Never reached, but its presence makes the lambda a coroutine, so the exception
             // lands in the task. The first case has no such keyword and throws straight at its
             // caller.
             co_return nullptr;
         }},
        {"faults on a later frame",
         []() -> Task<std::unique_ptr<Item>> {
             co_await NextFrame();
             throw std::runtime_error("no memory");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjAsyncCache<Item> cache(c.create);
        Task<std::unique_ptr<Item>> task;
        // In the first case the callback throws inside Get, which has to turn that into a faulted
        // task.
        ASSERT_NO_THROW(task = cache.Get());
        Frames(1);
        ASSERT_TRUE(task.IsFaulted());
        try {
            std::rethrow_exception(task.Exception());
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no memory");
        }
        // The cache still works for stored elements.
        cache.Put(std::make_unique<Item>(Item{1}));
        EXPECT_EQ(cache.Get().Result()->value, 1);
    }

    // Unlike ObjCache, where Get throws, the missing callback is reported through the task.
    ObjAsyncCache<Item> noCallback(nullptr);
    auto task = noCallback.Get();
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(task.Exception()), NullReferenceError);
}

TEST_F(ObjAsyncCacheTest, ACreateOutlivesItsCache) {
    int created = 0;
    Task<std::unique_ptr<Item>> task;
    {
        // The cache is destroyed while its create is still waiting. Reading 4 afterwards requires
        // the callback's captures to survive the cache.
        ObjAsyncCache<Item> cache(LaterFrameCreate(created, 4));
        task = cache.Get();
    }
    Frames(1);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result()->value, 4);
}

TEST_F(ObjAsyncCacheTest, PutAndClearAsForObjCache) {
    Disposable::disposed.clear();
    ObjAsyncCache<Disposable> cache(
        []() -> Task<std::unique_ptr<Disposable>> { co_return std::make_unique<Disposable>(); });
    EXPECT_THROW(cache.Put(nullptr), ArgumentError);
    for (int id : {1, 2})
        cache.Put(std::make_unique<Disposable>(Disposable{id}));
    cache.Clear(true);
    EXPECT_EQ(Disposable::disposed, (std::vector<int>{2, 1}));

    for (int id : {3, 4})
        cache.Put(std::make_unique<Disposable>(Disposable{id}));
    std::vector<int> seen;
    cache.Clear([&](std::unique_ptr<Disposable> d) { seen.push_back(d->id); });
    EXPECT_EQ(seen, (std::vector<int>{4, 3}));
    // This create never suspends, so the result is ready without a frame. The default id 0 tells
    // the new element from the cleared 3 and 4.
    EXPECT_EQ(cache.Get().Result()->id, 0);  // empty again: a new one
}

}  // namespace object_pool_test
}  // namespace
}  // namespace kavo
