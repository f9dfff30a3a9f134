// The scheduler's per-frame cost and its posted-task throughput, each next to plain code doing the same
// work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/scheduler_mgr.h"
#include "foundation/singleton_mgr.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"

namespace {

using kavo::SchedulerMgr;

constexpr int kDelays = 10000;
constexpr int kLoops = 1000;
constexpr int kDrainEvery = 1024;

// The current host's scheduler, after a frame so that the clock has deltas. The frame benchmark starts a
// fresh host after each run, which ends the instance, so every run looks it up again (on the main thread).
std::shared_ptr<SchedulerMgr> Scheduler() {
    kavo::SingletonMgr::Initialize();
    auto inst = SchedulerMgr::Inst();
    kavo::platform::World::Current().Step(1.0 / 60);
    return inst;
}

// One pump with 10,000 delays still pending (half real-time, half scaled: both lists are walked) and
// 1,000 interval loops that all fall due every frame.
void BM_SchedulerFrame(benchmark::State& state) {
    const auto scheduler = Scheduler();
    int calls = 0;
    for (int i = 0; i < kDelays / 2; ++i) {
        SchedulerMgr::Delay([&calls] { ++calls; }, 1e9f);
        SchedulerMgr::DelayWithScale([&calls] { ++calls; }, 1e9f);
    }
    for (int i = 0; i < kLoops; ++i)
        SchedulerMgr::Loop([&calls] { ++calls; }, 0.0f);
    for (auto _ : state) {
        scheduler->Update();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * (kDelays + kLoops));
    // A fresh host: empty queues for the next benchmark.
    kavo::platform::Host::Shutdown();
    kavo::platform::Host::Initialize();
}
BENCHMARK(BM_SchedulerFrame);

// The least work that gives the frame's result: check 5,000 real-time due times, take the frame time off
// 5,000 scaled delays and check them (none falls due), and call the 1,000 interval loops.
void BM_SchedulerFrame_Baseline(benchmark::State& state) {
    int calls = 0;
    std::vector<float> dueTimes(kDelays / 2, 1e9f);
    std::vector<float> remaining(kDelays / 2, 1e9f);
    std::vector<std::function<void()>> loops;
    for (int i = 0; i < kLoops; ++i)
        loops.emplace_back([&calls] { ++calls; });
    const float now = static_cast<float>(kavo::platform::CurrentClock().RealtimeSinceStartup());
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        int due = 0;
        for (float time : dueTimes)
            due += time <= now;
        for (float& time : remaining) {
            time -= dt;
            due += time < 0;
        }
        for (auto& loop : loops)
            loop();
        benchmark::DoNotOptimize(due);
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * (kDelays + kLoops));
}
BENCHMARK(BM_SchedulerFrame_Baseline);

// Four threads post; the first also pumps every kDrainEvery posts of its own, so the queue stays short.
void BM_PostTask4Threads(benchmark::State& state) {
    // Thread 0 runs on the main thread; the others only post.
    const auto scheduler = state.thread_index() == 0 ? Scheduler() : nullptr;
    static std::atomic<long> ran{0};
    const SchedulerMgr::Action task = [] { ran.fetch_add(1, std::memory_order_relaxed); };
    int posted = 0;
    for (auto _ : state) {
        SchedulerMgr::PostTask(task);
        if (scheduler && ++posted % kDrainEvery == 0) scheduler->Update();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostTask4Threads)->Threads(4)->UseRealTime();

// The same with a mutex-guarded vector that the first thread swaps out and runs.
void BM_PostTask4Threads_Baseline(benchmark::State& state) {
    static std::mutex lock;
    static std::vector<SchedulerMgr::Action> queue;
    static std::atomic<long> ran{0};
    const SchedulerMgr::Action task = [] { ran.fetch_add(1, std::memory_order_relaxed); };
    std::vector<SchedulerMgr::Action> running;
    int posted = 0;
    for (auto _ : state) {
        {
            std::lock_guard guard(lock);
            queue.push_back(task);
        }
        if (state.thread_index() == 0 && ++posted % kDrainEvery == 0) {
            {
                std::lock_guard guard(lock);
                running.insert(running.end(), std::make_move_iterator(queue.begin()),
                               std::make_move_iterator(queue.end()));
                queue.clear();
            }
            for (auto& action : running)
                action();
            running.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostTask4Threads_Baseline)->Threads(4)->UseRealTime();

}  // namespace
