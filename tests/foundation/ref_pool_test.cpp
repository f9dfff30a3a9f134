/*
 * Tests the static object pool: one first-in-first-out queue per run-time type, refilled through
 * Put, which recycles, and emptied through Get, which creates an object when the queue has none.
 * The record types count constructions and recycles, and the tests compare object identity and
 * those counts to tell a reused object from a new one. The pool is shared by the whole process, so
 * the fixture clears it before and after each test. The last test lends objects to eight threads
 * at once.
 */
#include "foundation/ref_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/kavo_test.h"

namespace kavo {
namespace {

// Full names of these are checked: they stay in the unnamed namespace itself.
struct Record : IRefPool {
    // Counts constructions of Record and of Derived, which inherits the constructor's effect.
    // SetUp sets it back to 0.
    static inline std::atomic<int> created{0};
    Record() { ++created; }
    void Recycle() override {
        // Not reset by Recycle, so it tells how often the object was put back, while value shows
        // that its state was cleared.
        ++recycled;
        value = 0;
    }
    int value = 0;
    int recycled = 0;
};

struct Other : IRefPool {
    void Recycle() override {}
};

// The pure virtual function keeps it abstract, so the pool cannot create one although it derives
// from IRefPool.
struct AbstractRecord : IRefPool {
    virtual void Extra() = 0;
};

// Can be created but does not derive from IRefPool, which draws a different message from the one
// for abstract types.
struct NotPooled {
    int value = 0;
};

namespace ref_pool_test {

using platform::LogLevel;

// Throws from Recycle until a test sets fail to false, so one object can show a failed Put
// followed by a successful one.
struct ThrowingRecycle : IRefPool {
    void Recycle() override {
        if (fail) throw std::runtime_error("recycle failed");
    }
    bool fail = true;
};

// A type that is only ever met as an object's run-time type before it is named.
struct Derived : Record {};

class RefPoolTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        RefPool::ClearAll();
        Record::created = 0;
    }
    void TearDown() override {
        RefPool::ClearAll();
        KavoTest::TearDown();
    }
};

TEST_F(RefPoolTest, EmptyPoolCreatesDistinctObjectsAndQueueIsFirstInFirstOut) {
    auto a = RefPool::Get<Record>();
    auto b = RefPool::Get<Record>();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Record::created, 2);

    // a and b are still lent out, so the queue is empty and a third object is made. The later Gets
    // return the three in the order they were put, and created stays at 3.
    auto c = RefPool::Get<Record>();
    EXPECT_TRUE(RefPool::Put(a));
    EXPECT_TRUE(RefPool::Put(b));
    EXPECT_TRUE(RefPool::Put(c));
    EXPECT_EQ(RefPool::Get<Record>(), a);
    EXPECT_EQ(RefPool::Get<Record>(), b);
    EXPECT_EQ(RefPool::Get<Record>(), c);
    EXPECT_EQ(Record::created, 3);
}

TEST_F(RefPoolTest, PutRecyclesAndGetHandsOutUnchanged) {
    auto a = RefPool::Get<Record>();
    a->value = 7;
    RefPool::Put(a);
    EXPECT_EQ(a->recycled, 1);
    EXPECT_EQ(a->value, 0);
    a->value = 9;  // state set while queued survives the way out: Get does not recycle
    EXPECT_EQ(RefPool::Get<Record>()->value, 9);
    EXPECT_EQ(a->recycled, 1);
}

TEST_F(RefPoolTest, SameObjectPutTwiceIsQueuedOnce) {
    auto a = RefPool::Get<Record>();
    EXPECT_TRUE(RefPool::Put(a));
    EXPECT_FALSE(RefPool::Put(a));
    // Recycle runs before the check for a duplicate, so a refused Put still clears the object's
    // state.
    EXPECT_EQ(a->recycled, 2);  // recycled both times
    EXPECT_EQ(RefPool::Get<Record>(), a);
    // The first Get emptied the queue, so this one creates a new object. Had a been queued twice,
    // two users would now share it.
    EXPECT_NE(RefPool::Get<Record>(), a);  // the queue held it once
}

TEST_F(RefPoolTest, PutNullLogsAndReturnsFalse) {
    EXPECT_FALSE(RefPool::Put(nullptr));
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"refType == null 无效 请检查"});
    EXPECT_EQ(RefPool::Count(), 0);
}

TEST_F(RefPoolTest, InvalidTypesAreLoggedAndCreateNoCollection) {
    struct Case {
        const RefPoolType* type;
        std::string log;
    };
    const Case cases[] = {
        {nullptr, "refType == null 无效 请检查"},
        {RefPool::TypeOf<AbstractRecord>(), "引用类型不是非抽象类类型"},
        {RefPool::TypeOf<int>(), "引用类型不是非抽象类类型"},
        {RefPool::TypeOf<NotPooled>(), "引用类型'kavo::(anonymous namespace)::NotPooled'无效。"},
    };
    for (const auto& c : cases) {
        log().Clear();
        EXPECT_EQ(RefPool::Get(c.type), nullptr) << c.log;
        RefPool::Add(c.type, 2);
        // One line from Get and one from Add: both check the type before they touch a collection.
        EXPECT_EQ(log().Texts(LogLevel::Error), (std::vector<std::string>{c.log, c.log}));
        EXPECT_EQ(RefPool::Count(), 0) << c.log;
    }
}

TEST_F(RefPoolTest, CountIsTheNumberOfCollections) {
    RefPool::Get<Record>();
    RefPool::Get<Record>();
    RefPool::Put(RefPool::Get<Other>());
    // Two types were used, so there are two collections. Record's exists although nothing was ever
    // put into it.
    EXPECT_EQ(RefPool::Count(), 2);
}

TEST_F(RefPoolTest, AddPreCreatesAndRemoveDropsFromTheFront) {
    RefPool::Add<Record>(3);
    EXPECT_EQ(Record::created, 3);
    // Asking for more than is queued removes what is there; the next Get therefore has to
    // construct the fourth object.
    RefPool::Remove<Record>(10);  // removes the 3 queued
    auto fresh = RefPool::Get<Record>();
    EXPECT_EQ(Record::created, 4);

    auto a = RefPool::Get<Record>();
    auto b = RefPool::Get<Record>();
    RefPool::Put(a);
    RefPool::Put(b);
    // a went in first, so it is the one dropped, and b is next out.
    RefPool::Remove<Record>(1);
    EXPECT_EQ(RefPool::Get<Record>(), b);
    // A removed object is no longer known to the queue, so it can be put again.
    RefPool::Put(a);
    RefPool::RemoveAll<Record>();
    EXPECT_NE(RefPool::Get<Record>(), a);
}

TEST_F(RefPoolTest, RemoveOnATypeWithoutCollectionChangesNothing) {
    RefPool::Remove<Other>(3);
    RefPool::RemoveAll<Other>();
    // Unlike Get and Add, the removing forms accept an unsuitable or null type without a log line,
    // since there is no collection to change.
    RefPool::Remove(RefPool::TypeOf<NotPooled>(), 1);
    RefPool::RemoveAll(nullptr);
    EXPECT_EQ(RefPool::Count(), 0);
    EXPECT_TRUE(log().Entries().empty());
}

TEST_F(RefPoolTest, ClearAllEmptiesEverything) {
    auto a = RefPool::Get<Record>();
    RefPool::Put(a);
    RefPool::Put(RefPool::Get<Other>());
    RefPool::ClearAll();
    EXPECT_EQ(RefPool::Count(), 0);
    EXPECT_NE(RefPool::Get<Record>(), a);
    // The collection that ClearAll dropped is made again by the Get above.
    EXPECT_EQ(RefPool::Count(), 1);
}

TEST_F(RefPoolTest, UntypedFormsUseTheDescriptor) {
    auto type = RefPool::TypeOf<Record>();
    // The descriptor is one object per type, so pointers can be compared.
    EXPECT_EQ(type, RefPool::TypeOf<Record>());
    EXPECT_EQ(type->FullName(), "kavo::(anonymous namespace)::Record");
    auto a = RefPool::Get(type);
    ASSERT_NE(std::dynamic_pointer_cast<Record>(a), nullptr);
    RefPool::Put(a);
    EXPECT_EQ(RefPool::Get(type), a);
}

TEST_F(RefPoolTest, PutUsesTheRunTimeTypeEvenBeforeItIsNamed) {
    // Built outside the pool and held through its base type, so Put has to find out by itself that
    // this is a Derived.
    std::shared_ptr<Record> derived = std::make_shared<Derived>();
    EXPECT_TRUE(RefPool::Put(derived));
    // The Record queue is empty, so this is a new Record. Had Put gone by the static type, derived
    // would come out here.
    EXPECT_NE(RefPool::Get<Record>(), derived);  // not in the base type's queue
    EXPECT_EQ(RefPool::Get<Derived>(), derived);
    // The queue is empty again, so this result has to be constructed.
    EXPECT_NE(RefPool::Get<Derived>(), nullptr);  // and the pool can now create Derived too
}

TEST_F(RefPoolTest, ThrowingRecyclePassesToTheCallerAndReleasesLocks) {
    auto a = RefPool::Get<ThrowingRecycle>();
    EXPECT_THROW(RefPool::Put(a), std::runtime_error);
    a->fail = false;
    // Would hang or be refused if the failed Put had kept a lock or queued the object before
    // Recycle threw.
    EXPECT_TRUE(RefPool::Put(a));
    EXPECT_EQ(RefPool::Get<ThrowingRecycle>(), a);
    EXPECT_EQ(RefPool::Count(), 1);
}

TEST_F(RefPoolTest, CollectionTypedFormsRejectAnotherType) {
    // A collection built directly, outside the pool's own table, to reach the typed forms whose
    // type can disagree with the collection's.
    RefPool::RefCollection collection(RefPool::TypeOf<Record>());
    try {
        collection.Get<Other>();
        // Reached only when nothing was thrown; FAIL leaves the test at once. The try block is
        // used because the message is checked too, and the two messages differ in their final full
        // stop.
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "类型无效");
    }
    try {
        collection.Add<Other>(1);
        FAIL();
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "类型无效。");
    }
    collection.Add<Record>(2);
    EXPECT_EQ(collection.Count(), 2);
    EXPECT_NE(collection.Get<Record>(), nullptr);
}

TEST_F(RefPoolTest, ConcurrentGetPutNeverLendsOneObjectTwice) {
    struct Lent : IRefPool {
        std::atomic<bool> inUse{false};
        void Recycle() override {}
    };
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> duplicates{0};
    // Each lent object is put back once, so a refused Put would mean the pool believed it was
    // already queued.
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    // One set per thread, sized before the threads start, so recording needs no lock.
    std::vector<std::set<Lent*>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                auto a = RefPool::Get<Lent>();
                auto b = RefPool::Get<Lent>();
                for (auto* x : {a.get(), b.get()}) {
                    // exchange returns the previous flag: true means another borrower holds this
                    // object right now.
                    if (x->inUse.exchange(true)) ++duplicates;
                    seen[t].insert(x);
                }
                // Cleared before Put, because once queued the object may be lent to another
                // thread, which would take a flag still set for a double loan.
                a->inUse = false;
                b->inUse = false;
                if (!RefPool::Put(a)) ++refused;
                if (!RefPool::Put(b)) ++refused;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(refused, 0);

    // Nothing lost: every object ever lent is queued again, once.
    std::set<Lent*> all;
    for (auto& s : seen)
        all.insert(s.begin(), s.end());
    // Eight threads hold at most two objects each, so the pool never has reason to create more
    // than 16.
    EXPECT_LE(all.size(), static_cast<size_t>(2 * kThreads));
    // Keeps the drained objects alive. Otherwise one could be freed and a new one appear at the
    // same address, hiding a loss.
    std::vector<std::shared_ptr<Lent>> drained;
    std::set<Lent*> back;
    for (size_t i = 0; i < all.size(); ++i) {
        drained.push_back(RefPool::Get<Lent>());
        back.insert(drained.back().get());
    }
    // A lost object would be replaced by a newly created one, and the sets would differ.
    EXPECT_EQ(back, all);
}

}  // namespace ref_pool_test
}  // namespace
}  // namespace kavo
