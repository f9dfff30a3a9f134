// Steady frames over interface objects allocate nothing: made by the factory, started, and left idle under a
// canvas, they cost the frame loop no heap allocation. The counting operator new applies to the whole test
// program but counts only while a test switches counting on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/kavo_factory.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"
#include "ui_test_kit.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
namespace ui = platform::ui;

class UIAllocationTest : public UIKitTest {};

TEST_F(UIAllocationTest, IdleFramesOverThreeInterfaceObjectsAllocateNothing) {
    UseRecords({KitRecord(TypeOf<KitShopUI>(), "Common", "Shop"),
                KitRecord(TypeOf<KitTipUI>(), "Common", "Tip"),
                KitRecord(TypeOf<KitItemPart>(), "Parts", "Item")});
    // Shop holds a nested Item; each template has a text and an image to draw.
    for (const char* res : {"Shop", "Tip"}) {
        auto root = KitTemplateNode(res, nullptr, "Common", res);
        root->GetSceneObject()->AddComponent<ui::Image>();
        auto label =
            SceneObject::Create("Label", root->GetSceneObject(), platform::TransformKind::RectTransform);
        label->AddComponent<ui::Text>()->SetText(res);
        if (std::string(res) == "Shop") KitChildNode(*root, "Item", "Parts", "Item");
        Serve(res, root);
    }
    auto canvasObject = SceneObject::Create("Root", platform::TransformKind::RectTransform);
    canvasObject->AddComponent<ui::Canvas>();
    const KAVOFactory::Parent parent = canvasObject->GetRectTransform();
    std::vector<std::shared_ptr<UIBase>> objects{KAVOFactory::Instantiate("Common", "Shop", parent),
                                                 KAVOFactory::Instantiate("Common", "Tip", parent),
                                                 KAVOFactory::Instantiate("Common", "Shop", parent)};
    for (const auto& o : objects)
        ASSERT_NE(o, nullptr);
    Frames(5);                                     // started, laid out, drawn once
    EXPECT_EQ(UIJournalOf("OnStart").size(), 5u);  // three roots, two nested items

    const size_t journalBefore = UIJournal().size();
    tools::AllocationCounter counter;
    Frames(120);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(UIJournal().size(), journalBefore);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace kavo::test
