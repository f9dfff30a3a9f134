// The cost of awaiting tasks that complete synchronously, next to plain calls doing the same work.
#include <benchmark/benchmark.h>

#include "platform/async/task.h"

namespace {

constexpr int kChain = 1000;

// Not inlined, so the baseline pays a real call per step, as the task pays a real coroutine per step.
[[gnu::noinline]] int Step(int value) {
    benchmark::DoNotOptimize(value);
    return value + 1;
}

[[gnu::noinline]] kavo::Task<int> StepAsync(int value) {
    benchmark::DoNotOptimize(value);
    co_return value + 1;
}

kavo::Task<int> AwaitChain(int length) {
    int value = 0;
    for (int i = 0; i < length; ++i)
        value = co_await StepAsync(value);
    co_return value;
}

void BM_AwaitCompletedChain(benchmark::State& state) {
    for (auto _ : state) {
        auto task = AwaitChain(kChain);
        benchmark::DoNotOptimize(task.Result());
    }
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_AwaitCompletedChain);

void BM_AwaitCompletedChain_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        int value = 0;
        for (int i = 0; i < kChain; ++i)
            value = Step(value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_AwaitCompletedChain_Baseline);

}  // namespace
