// One countdown tick with 1,000 live countdowns that all call back, next to a bare loop of as many calls.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "foundation/count_down_mgr.h"
#include "foundation/singleton_mgr.h"

namespace {

using kavo::CountDownMgr;

constexpr int kCountdowns = 1000;

void BM_CountDownTick(benchmark::State& state) {
    kavo::SingletonMgr::Initialize();
    auto mgr = CountDownMgr::Inst();
    double sum = 0;
    // Interval 0: every countdown calls back at every tick; the total is never reached.
    for (int i = 0; i < kCountdowns; ++i)
        mgr->Add(
            1e9, 0.0, [&sum](double residue, double, double) { sum += residue; }, false);
    mgr->ManagerUpdate();  // they start running
    for (auto _ : state) {
        mgr->ManagerUpdate();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCountdowns);
    mgr->Dispose();
}
BENCHMARK(BM_CountDownTick);

void BM_CountDownTick_Baseline(benchmark::State& state) {
    double sum = 0;
    std::vector<std::function<void(double, double, double)>> callbacks;
    for (int i = 0; i < kCountdowns; ++i)
        callbacks.emplace_back([&sum](double residue, double, double) { sum += residue; });
    double elapsed = 0;
    for (auto _ : state) {
        for (auto& callback : callbacks)
            callback(1e9 - elapsed, elapsed, 1e9);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(elapsed);
    }
    state.SetItemsProcessed(state.iterations() * kCountdowns);
}
BENCHMARK(BM_CountDownTick_Baseline);

}  // namespace
