// A steady change of an Int datum, fanned out to its text binds, allocates nothing. The counting operator
// new applies to the whole test program but counts only while a test switches counting on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_bind_active.h"
#include "binding/ui_data_bind_text.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo {
namespace {

using platform::SceneObject;
namespace ui = platform::ui;

class BindingAllocationTest : public test::KavoTest {};

TEST_F(BindingAllocationTest, AnIntChangeUpdatingItsTextsAllocatesNothing) {
    auto root = SceneObject::Create("tpl");
    root->SetActive(false);
    auto table = root->AddComponent<UIBindDataTable>();
    auto n = std::make_shared<UIData>("n", std::make_shared<UIDataValueInt>());
    auto max = std::make_shared<UIData>("max", std::make_shared<UIDataValueInt>());
    table->AddData(n);
    table->AddData(max);
    std::vector<ui::Text*> labels;
    for (int i = 0; i < 20; ++i) {
        auto o = SceneObject::Create("label", root.Get());
        labels.push_back(o->AddComponent<ui::Text>().Get());
        auto bind = o->AddComponent<UIDataBindText>();
        bind->SelectData("n");
        if (i % 2 == 1) {  // half of them composed "{0}/{1}"
            bind->SelectData("max");
            bind->SetFormat(UIDataText("{0}/{1}"));
        }
    }
    auto page = SceneObject::Create("page", root.Get());
    page->AddComponent<UIDataBindActive>()->SelectData("n");
    root->SetActive(true);
    UIDataHelper::Set<int32_t>(*max, 99, false);
    for (int32_t v = 0; v < 4; ++v)  // warm-up
        UIDataHelper::Set<int32_t>(*n, v, false);

    tools::AllocationCounter counter;
    for (int32_t v = 10; v < 1010; ++v)
        UIDataHelper::Set<int32_t>(*n, v, false);
    const long allocations = counter.Count();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(labels[0]->GetText(), "1009");
    EXPECT_EQ(labels[1]->GetText(), "1009/99");
}

}  // namespace
}  // namespace kavo
