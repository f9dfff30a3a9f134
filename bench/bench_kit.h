// What the interface benchmarks share: a host that logs nowhere, and the 200-object tree (a root, ten rows
// under it and the items spread over the rows, each with its own rect transform position and size).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace kavo::bench {

class QuietSink final : public platform::LogSink {
  public:
    void Write(const platform::LogEntry&) override {}
};

// A fresh host with a silent log and the singletons up; Host::Shutdown() ends it.
inline void StartQuietHost() {
    platform::HostConfig config;
    config.logSink = std::make_shared<QuietSink>();
    platform::Host::Initialize(config);
    SingletonMgr::Initialize();
}

constexpr int kTreeObjects = 200;  // the root included
constexpr int kTreeRows = 10;

// Adds the rows and items under `root`; `row` and `item` (callables taking a SceneObject&) dress each.
template <class Row, class Item>
void AddRowsAndItems(platform::SceneObject& root, Row row, Item item) {
    std::vector<platform::SceneObject*> rows;
    for (int i = 1; i < kTreeObjects; ++i) {
        const bool isRow = i <= kTreeRows;
        platform::SceneObject* parent = isRow ? &root : rows[static_cast<size_t>(i % kTreeRows)];
        auto o = platform::SceneObject::Create(isRow ? "Row" : "Item", parent,
                                               platform::TransformKind::RectTransform);
        o->GetRectTransform()->SetAnchoredPosition({static_cast<float>(i), -20});
        o->GetRectTransform()->SetSizeDelta({120, 30});
        if (isRow) {
            rows.push_back(o.Get());
            row(*o);
        } else {
            item(*o);
        }
    }
}

// A loaded interface template: the root named `res` with its binding component for ("Bench", res), items
// with an image and a text.
inline platform::Handle<platform::SceneObject> BuildBoundTemplate(const std::string& res) {
    auto root = platform::CurrentScenes().CreateDetachedObject(res, platform::TransformKind::RectTransform);
    auto cde = root->AddComponent<UIBindCDETable>();
    cde->PkgName = "Bench";
    cde->ResName = res;
    AddRowsAndItems(
        *root, [](platform::SceneObject&) {},
        [](platform::SceneObject& o) {
            o.AddComponent<platform::ui::Image>()->SetColor({0.2f, 0.4f, 0.6f, 1});
            o.AddComponent<platform::ui::Text>()->SetText("Item label");
        });
    return root;
}

}  // namespace kavo::bench
