// Cost of borrowing a list from the pool against making a fresh one of the same capacity (a `new` vector,
// reserved, then `delete`d, as a pool miss would).
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/collection_pools.h"

namespace {

void BM_ListPoolGetPut(benchmark::State& state) {
    const auto capacity = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        auto list = kavo::ListPool<int>::Get();
        list->reserve(capacity);
        list->push_back(1);
        benchmark::DoNotOptimize(list->data());
        kavo::ListPool<int>::Put(std::move(list));
    }
}
BENCHMARK(BM_ListPoolGetPut)->Arg(64)->Arg(1024);

void BM_ListPoolGetPut_Baseline(benchmark::State& state) {
    const auto capacity = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        auto* list = new std::vector<int>();
        list->reserve(capacity);
        list->push_back(1);
        benchmark::DoNotOptimize(list->data());
        delete list;
    }
}
BENCHMARK(BM_ListPoolGetPut_Baseline)->Arg(64)->Arg(1024);

}  // namespace
