// A steady frame with three panels open and idle allocates nothing: opened with their tweens played, their
// views made, they cost the frame loop no heap allocation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/base_panel.h"
#include "panels/kavo_factory.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"
#include "ui_test_kit.h"

// A named namespace: the library's coroutine templates keep these classes in their frames.
namespace kavo::test::panel_allocation {

using platform::SceneObject;
namespace ui = platform::ui;

// Builds a canvas holding three panels through the real factory, opens each one and its view to
// completion, lets a few frames pass, and then counts heap allocations over a longer run of
// frames. The two records tie the package and resource names to these classes, and the served
// template supplies the view. Everything that may allocate has to happen before the counter is
// constructed.
class IdlePanel : public BasePanel {
  public:
    using BasePanel::OpenViewAsync;
};
class IdleView : public BaseView {};

class PanelAllocationTest : public UIKitTest {};

TEST_F(PanelAllocationTest, AFrameWithThreePanelsOpenAndIdleAllocatesNothing) {
    const TypeInfo& panelType = TypeOf<IdlePanel>();
    const TypeInfo& viewType = TypeOf<IdleView>();
    UseRecords({{&TypeOf<BasePanel>(), &panelType, &panelType, "Idle", "IdlePanel"},
                {&TypeOf<BaseView>(), &viewType, &viewType, "Idle", "IdleView"}});
    auto view = KitTemplateNode("IdleView", nullptr, "Idle", "IdleView");
    view->GetSceneObject()->AddComponent<ui::Image>();
    Serve("IdleView", view);

    auto canvas = SceneObject::Create("Root", platform::TransformKind::RectTransform);
    canvas->AddComponent<ui::Canvas>();
    std::vector<std::shared_ptr<IdlePanel>> panels;
    for (const char* name : {"A", "B", "C"}) {
        auto root = KitTemplateNode(name, canvas.Get(), "Idle", "IdlePanel");
        SceneObject* object = root->GetSceneObject();
        // The root starts inactive, so the ActiveSelf check after the warm-up shows that opening
        // switched it on.
        object->SetActive(false);
        object->AddComponent<ui::Image>();
        auto label = SceneObject::Create("Label", object, platform::TransformKind::RectTransform);
        label->AddComponent<ui::Text>()->SetText(name);
        auto parent = SceneObject::Create("IdleViewParent", object, platform::TransformKind::RectTransform);
        root->PanelSplitData.AllCreateView = {parent->GetRectTransform()};
        auto panel =
            std::dynamic_pointer_cast<IdlePanel>(KAVOFactory::CreateCommon("Idle", "IdlePanel", object));
        ASSERT_NE(panel, nullptr);
        // No frame runs between this open and its Result(), so the test relies on the open
        // completing at once.
        ASSERT_TRUE(panel->Open().Result());
        ASSERT_NE(panel->OpenViewAsync("IdleView").Result(), nullptr);
        // Shared ownership keeps each panel alive after its loop pass, through the measured
        // frames.
        panels.push_back(panel);
    }
    Frames(5);  // started, laid out, drawn once
    for (const auto& panel : panels)
        ASSERT_TRUE(panel->ActiveSelf());

    tools::AllocationCounter counter;
    // A single allocation per frame would count 120, and even one in the whole run fails the test.
    Frames(120);
    // The count is read before Errors() is called, so whatever that check allocates stays out of
    // it.
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace kavo::test::panel_allocation
