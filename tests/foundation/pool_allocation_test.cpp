// Shows that a steady state of get/put allocates nothing after warm-up. The counting operator new applies to
// the whole test program but counts only while a test switches counting on.
#include <gtest/gtest.h>

#include "foundation/collection_pools.h"
#include "foundation/param_vo.h"
#include "foundation/ref_pool.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo {
namespace {

using tools::AllocationCounter;

struct Counted {
    int v = 0;
};

struct Pooled : IRefPool {
    int value = 0;
    void Recycle() override { value = 0; }
};

int* volatile g_escape = nullptr;  // keeps the compiler from eliding the probe allocation

TEST(PoolAllocationTest, CounterSeesAllocations) {
    AllocationCounter counter;
    g_escape = new int(3);
    long count = counter.Count();
    delete g_escape;
    EXPECT_EQ(count, 1);
}

TEST(PoolAllocationTest, SteadyListPoolGetPutAllocatesNothing) {
    for (int i = 0; i < 4; ++i) {  // warm-up: the store and the list's capacity
        auto list = ListPool<Counted>::Get();
        list->reserve(64);
        ListPool<Counted>::Put(std::move(list));
    }
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        auto a = ListPool<Counted>::Get();
        for (int k = 0; k < 64; ++k)
            a->push_back({k});
        ListPool<Counted>::Put(std::move(a));
    }
    EXPECT_EQ(counter.Count(), 0);
}

TEST(PoolAllocationTest, SteadyRefPoolGetPutAllocatesNothing) {
    RefPool::ClearAll();
    for (int i = 0; i < 4; ++i) {
        auto a = RefPool::Get<Pooled>();
        auto b = RefPool::Get<Pooled>();
        RefPool::Put(a);
        RefPool::Put(b);
    }
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        auto a = RefPool::Get<Pooled>();
        auto b = RefPool::Get<Pooled>();
        a->value = i;
        RefPool::Put(std::move(a));
        RefPool::Put(std::move(b));
    }
    EXPECT_EQ(counter.Count(), 0);
    RefPool::ClearAll();
}

TEST(PoolAllocationTest, SteadyParamVoGetPutAllocatesNothing) {
    RefPool::RemoveAll<ParamVo>();
    const Object list(std::vector<Object>{"12", 3});  // boxed once, shared by every holder
    for (int i = 0; i < 4; ++i) {
        auto a = ParamVo::Get(list);
        auto b = ParamVo::Get(i);
        ParamVo::Put(std::move(a));
        ParamVo::Put(std::move(b));
    }
    AllocationCounter counter;
    long sum = 0;
    for (int i = 0; i < 1000; ++i) {
        auto a = ParamVo::Get(list);
        auto b = ParamVo::Get(i);
        sum += a->Get<int>(0) + a->Get<int>(1) + b->Get<int>();
        ParamVo::Put(std::move(a));
        ParamVo::Put(std::move(b));
    }
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(sum, 1000L * 15 + 999L * 1000 / 2);
    RefPool::RemoveAll<ParamVo>();
}

}  // namespace
}  // namespace kavo
