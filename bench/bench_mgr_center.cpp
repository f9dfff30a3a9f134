// Cost of MgrCenter forwarding one frame's update to its managers against a bare loop of the same
// virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/mgr_center.h"
#include "foundation/mgr_singleton.h"
#include "foundation/singleton_mgr.h"
#include "platform/engine/log.h"
#include "platform/runtime/world.h"

namespace {

using namespace kavo;

// Two kinds of manager, alternating, as a real centre holds several: with a single implementation in
// sight the compiler would turn the baseline's virtual call into an inlined increment.
struct TickMgr : MgrSingleton<TickMgr>, IManagerUpdate {
    void ManagerUpdate() override { ++ticks; }
    long ticks = 0;
};
struct CountMgr : MgrSingleton<CountMgr>, IManagerUpdate {
    void ManagerUpdate() override { count += 2; }
    long count = 0;
};

class NullSink final : public platform::LogSink {
  public:
    void Write(const platform::LogEntry&) override {}
};

struct Fixture {
    explicit Fixture(int count) {
        platform::Log::SetSink(std::make_shared<NullSink>());
        SingletonMgr::Initialize();
        center = MgrCenter::Inst();
        // Plain instances: the centre does not need them to be the singletons.
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                Add(std::make_shared<TickMgr>());
            } else {
                Add(std::make_shared<CountMgr>());
            }
        }
    }
    template <class M>
    void Add(std::shared_ptr<M> manager) {
        manager->SetEnabled(true);
        center->Register(manager).Forget();
        calls.push_back(manager.get());
        managers.push_back(std::move(manager));
    }
    ~Fixture() {
        MgrCenter::DisposeInst();
        platform::World::Current().Step(1.0 /
                                        60.0);  // the disposed centre's object goes at the end of a frame
        platform::Log::SetSink(nullptr);
    }
    std::shared_ptr<MgrCenter> center;
    std::vector<std::shared_ptr<IManagerUpdate>> managers;
    std::vector<IManagerUpdate*> calls;
};

void BM_MgrCenterUpdate(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    if (!fixture.center->GetMgrCore() || fixture.center->GetMgrCore()->UpdateCount() != state.range(0)) {
        state.SkipWithError("the managers did not register");
        return;
    }
    for (auto _ : state)
        fixture.center->Update();
    benchmark::DoNotOptimize(fixture.managers.front().get());
}
BENCHMARK(BM_MgrCenterUpdate)->Arg(1000);

void BM_MgrCenterUpdate_Baseline(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (IManagerUpdate* manager : fixture.calls)
            manager->ManagerUpdate();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fixture.managers.front().get());
}
BENCHMARK(BM_MgrCenterUpdate_Baseline)->Arg(1000);

}  // namespace
