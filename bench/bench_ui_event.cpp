// Raising a five-parameter event to 1,000 subscribers against a multicast delegate of the same callback
// signature.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "binding/ui_event.h"
#include "platform/core/delegate.h"

namespace {

using kavo::UIEventDelegate;
using kavo::UIEventP5;

struct Subscriber {
    int64_t sum = 0;
    // Each raise adds 50 to a subscriber's sum: 1 + 2 + 1 for true + 43 characters + 3. Reading
    // all five arguments keeps any of them from being dropped as unused.
    void OnEvent(int32_t i, float f, bool b, const std::string& s, double d) {
        sum += i + static_cast<int64_t>(f) + (b ? 1 : 0) + static_cast<int64_t>(s.size()) +
               static_cast<int64_t>(d);
    }
};

constexpr size_t kSubscribers = 1000;
// Passing this by value anywhere on the way to a subscriber would cost a heap allocation, which
// would show in the timing.
const std::string kText = "a text too long for the short-string buffer";

void BM_UIEventP5Raise1000(benchmark::State& state) {
    // Sized once and never grown: the delegates added below hold the address of each element, and
    // a reallocation would leave them dangling.
    std::vector<Subscriber> subscribers(kSubscribers);
    UIEventP5<int32_t, float, bool, std::string, double> event("OnChanged");
    for (Subscriber& s : subscribers)
        event.Add(UIEventDelegate<int32_t, float, bool, std::string, double>(&s, &Subscriber::OnEvent));
    for (auto _ : state) {
        event.Invoke(1, 2.0f, true, kText, 3.0);
        // Makes the compiler treat the sums as read here, so the writes of one raise can't be
        // merged with the next.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(subscribers.front().sum);
    // Counts callbacks, not raises, so the reported rate is per subscriber reached.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSubscribers));
}
BENCHMARK(BM_UIEventP5Raise1000);

void BM_UIEventP5Raise1000_Baseline(benchmark::State& state) {
    std::vector<Subscriber> subscribers(kSubscribers);
    kavo::MulticastDelegate<void(int32_t, float, bool, const std::string&, double)> list;
    for (Subscriber& s : subscribers)
        list.Add({&s, &Subscriber::OnEvent});
    for (auto _ : state) {
        list.InvokeSafe(1, 2.0f, true, kText, 3.0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(subscribers.front().sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSubscribers));
}
BENCHMARK(BM_UIEventP5Raise1000_Baseline);

}  // namespace
