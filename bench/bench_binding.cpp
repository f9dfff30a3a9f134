// The data binding's per-change costs, each next to the same work done the plain way.
//   BM_DataFanout1000            one Int datum changed, fanned out to 1,000 text binds that show it
//   BM_DataFanout1000_Baseline   a bare loop formatting the Int and setting the same 1,000 texts
// Both sides format the Int once per label: each bind builds its own text, as the bare loop does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_text.h"
#include "platform/core/format.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace {

using kavo::UIData;
using kavo::UIDataHelper;
using kavo::platform::SceneObject;
using kavo::platform::World;
namespace ui = kavo::platform::ui;

constexpr int kBinds = 1000;

// A template of 1,000 labels under one data table holding the Int "n"; with `bound`, each label has a
// text bind showing "n".
std::vector<ui::Text*> Labels(bool bound, std::shared_ptr<UIData>& n) {
    auto root = SceneObject::Create("tpl");
    root->SetActive(false);
    auto table = root->AddComponent<kavo::UIBindDataTable>();
    n = std::make_shared<UIData>("n", std::make_shared<kavo::UIDataValueInt>());
    table->AddData(n);
    std::vector<ui::Text*> labels;
    labels.reserve(kBinds);
    for (int i = 0; i < kBinds; ++i) {
        auto o = SceneObject::Create("label", root.Get());
        labels.push_back(o->AddComponent<ui::Text>().Get());
        if (bound) o->AddComponent<kavo::UIDataBindText>()->SelectData("n");
    }
    root->SetActive(true);
    return labels;
}

void BM_DataFanout1000(benchmark::State& state) {
    World::Reset();
    std::shared_ptr<UIData> n;
    const std::vector<ui::Text*> labels = Labels(true, n);
    int32_t v = 0;
    for (auto _ : state)
        UIDataHelper::Set<int32_t>(*n, ++v, false);
    if (labels.back()->GetText() != std::to_string(v)) state.SkipWithError("the labels did not follow");
    World::Reset();
}
BENCHMARK(BM_DataFanout1000);

void BM_DataFanout1000_Baseline(benchmark::State& state) {
    World::Reset();
    std::shared_ptr<UIData> n;
    const std::vector<ui::Text*> labels = Labels(false, n);
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        for (ui::Text* label : labels)
            label->SetText(std::to_string(v));
    }
    benchmark::DoNotOptimize(labels.back()->GetText());
    World::Reset();
}
BENCHMARK(BM_DataFanout1000_Baseline);

}  // namespace
