// Cost of one leaf count and the flush that applies it, with 10,000 registered keys, against the same with
// only the 100-node tree the leaf is in: the cost must follow the changed branch, not the number of keys.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "features/red_dot_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/singleton_mgr.h"
#include "platform/async/task.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"

namespace {

using namespace kavo;

class NullSink final : public platform::LogSink {
  public:
    void Write(const platform::LogEntry&) override {}
};

constexpr int kTreeSize = 100;  // a root, 9 children, 90 grandchildren

ERedDotKeyType Key(int v) {
    return static_cast<ERedDotKeyType>(v);
}

// `trees` trees of kTreeSize keys each, keys from 1; the leaf changed is the last grandchild of tree 0.
struct Fixture {
    explicit Fixture(int trees) {
        platform::HostConfig config;
        config.logSink = std::make_shared<NullSink>();
        platform::Host::Initialize(config);
        SingletonMgr::Initialize();
        auto asset = std::make_shared<RedDotConfigAsset>();
        for (int t = 0; t < trees; ++t) {
            const int base = 1 + t * kTreeSize;
            for (int i = 0; i < kTreeSize; ++i) {
                const int key = base + i;
                RedDotKeyRegistry::Register(Key(key), "K" + std::to_string(key));
                std::vector<ERedDotKeyType> parents;
                if (i >= 1 && i <= 9) parents.push_back(Key(base));
                if (i >= 10) parents.push_back(Key(base + 1 + (i - 10) / 10));
                asset->AddConfigData(RedDotConfigData(Key(key), std::move(parents), true));
            }
        }
        KAVOLoadDI::SetLoadAssetAsyncFunc([asset](std::string_view, std::string_view, const TypeInfo&) {
            return Task<LoadAssetResult>::FromResult(LoadAssetResult{asset, 1});
        });
        KAVOLoadDI::SetReleaseAction([](int) {});
        mgr = RedDotMgr::Inst();
        ok = mgr->ManagerAsyncInit().Result() &&
             static_cast<int>(mgr->AllRedDotData().size()) == trees * kTreeSize + 1;
        mgr->AddChanged(Key(1), [this](int count) { seen += count; });
    }
    ~Fixture() {
        mgr.reset();
        platform::Host::Shutdown();
    }

    void Run(benchmark::State& state) {
        if (!ok) {
            state.SkipWithError("the red-dot manager did not initialise");
            return;
        }
        const ERedDotKeyType leaf = Key(kTreeSize);
        int count = 0;
        for (auto _ : state) {
            count = count == 1 ? 2 : 1;
            mgr->SetCount(leaf, count);
            mgr->RedDotUpdateRefresh();
        }
        if (mgr->GetCount(Key(1), true) != count) state.SkipWithError("the root did not follow the leaf");
        benchmark::DoNotOptimize(seen);
    }

    std::shared_ptr<RedDotMgr> mgr;
    long seen = 0;
    bool ok = false;
};

void BM_RedDotSetCount10000(benchmark::State& state) {
    Fixture fixture(10000 / kTreeSize);
    fixture.Run(state);
}
BENCHMARK(BM_RedDotSetCount10000);

void BM_RedDotSetCount10000_Baseline(benchmark::State& state) {
    Fixture fixture(1);
    fixture.Run(state);
}
BENCHMARK(BM_RedDotSetCount10000_Baseline);

}  // namespace
