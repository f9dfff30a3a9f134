// Invoking a multicast list of member callbacks against a bare loop over std::function.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/core/delegate.h"

namespace {

struct Subscriber {
    int64_t count = 0;
    void OnEvent() { ++count; }
};

void BM_MulticastInvoke(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    // Sized once and never grown: the callbacks keep pointers to the elements, which a
    // reallocation would leave dangling.
    std::vector<Subscriber> subscribers(n);
    kavo::MulticastDelegate<void()> list;
    for (Subscriber& s : subscribers)
        list.Add(kavo::Delegate<void()>(&s, &Subscriber::OnEvent));
    for (auto _ : state) {
        list.Invoke();
        // Makes the compiler treat the counters as read after each pass, so it cannot merge many
        // passes into one addition.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(subscribers.front().count);
    // One item is one callback, so 1,000 subscribers count 1,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_MulticastInvoke)->Arg(1000);

void BM_MulticastInvoke_Baseline(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<Subscriber> subscribers(n);
    std::vector<std::function<void()>> list;
    // Each closure holds just a reference to its subscriber, the counterpart of the object pointer
    // given to the delegate.
    for (Subscriber& s : subscribers)
        list.emplace_back([&s] { s.OnEvent(); });
    for (auto _ : state) {
        for (const auto& f : list)
            f();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(subscribers.front().count);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_MulticastInvoke_Baseline)->Arg(1000);

}  // namespace
