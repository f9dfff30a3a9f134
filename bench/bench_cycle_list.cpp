// The recycling list's per-frame cost follows what is visible, not the data size.
//   BM_CycleListScroll100k            one frame of a held drag swinging back and forth over 30 rows of a
//                                     vertical list of 100,000 records (10 rows visible, 10 units a frame)
//   BM_CycleListScroll100k_Baseline   the same frame over a list of 100 records, the same swing, also
//                                     never reaching either end
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "features/cycle_list.h"
#include "platform/async/task.h"
#include "platform/input/input.h"
#include "platform/layout/content_size_fitter.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_element.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"

namespace {

using kavo::Task;
using kavo::Vector2;
using kavo::platform::Handle;
using kavo::platform::RectTransform;
using kavo::platform::SceneObject;
using kavo::platform::Transform;
using kavo::platform::TransformKind;
using kavo::platform::World;
using kavo::platform::input::ScriptedInput;
namespace layout = kavo::platform::layout;

// Rows of 10 units, kept under an inactive holder while returned.
class RowSource : public kavo::CycleListTemplateAsyncSource, public kavo::CycleListDataSource {
  public:
    RowSource() {
        m_holder = SceneObject::Create("Holder", TransformKind::RectTransform);
        m_holder->SetActive(false);
    }
    // Hands out the holder's last child, or builds a row when the holder is empty. Either way the
    // row is still under the holder when returned, so the caller has to move it out before asking
    // again, or the next call gives the same row.
    Task<Handle<SceneObject>> GetObject(int) override {
        Transform& h = m_holder->GetTransform();
        if (h.ChildCount() > 0)
            co_return Handle<SceneObject>(h.GetChild(h.ChildCount() - 1)->GetSceneObject());
        auto o = SceneObject::Create("Row", m_holder.Get(), TransformKind::RectTransform);
        o->GetRectTransform()->SetSizeDelta({100, 10});
        o->AddComponent<layout::LayoutElement>()->SetPreferredHeight(10);
        co_return o;
    }
    void ReturnObject(Transform& trans) override { trans.SetParent(&m_holder->GetTransform(), false); }
    // Just notes the index, so filling rows adds next to nothing to the frame time.
    void ProvideData(Transform&, int idx) override { m_last = idx; }

  private:
    Handle<SceneObject> m_holder;
    int m_last = 0;
};

// Builds the list, refills it, warms it up and times one frame per iteration. The inner block ends
// before the final reset, so the local handles and the row source are gone by then.
void ScrollFrames(benchmark::State& state, int records) {
    World& world = World::Reset();
    {
        auto root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({0, 0});
        auto listObj = SceneObject::Create("List", root.Get(), TransformKind::RectTransform);
        listObj->GetRectTransform()->SetSizeDelta({100, 100});
        listObj->GetRectTransform()->SetAnchoredPosition({50, 50});
        listObj->AddComponent<kavo::platform::ui::Image>();
        auto contentObj = SceneObject::Create("Content", listObj.Get(), TransformKind::RectTransform);
        RectTransform& c = *contentObj->GetRectTransform();
        // Anchored along the top edge with the pivot at the top, the content keeps its top in
        // place and grows downward as rows are added.
        c.SetAnchorMin({0, 1});
        c.SetAnchorMax({1, 1});
        c.SetPivot({0.5f, 1});
        c.SetSizeDelta({0, 0});
        contentObj->AddComponent<layout::VerticalLayoutGroup>();
        contentObj->AddComponent<layout::ContentSizeFitter>()->SetVerticalFit(
            layout::ContentSizeFitter::FitMode::PreferredSize);
        RowSource source;
        auto list = listObj->AddComponent<kavo::CycleVerticalList>();
        list->SetContent(&c);
        list->SetHorizontal(false);
        // The list gets plain pointers to this local source, so the tree has to be destroyed
        // before the source goes out of scope.
        list->templateSource = &source;
        list->dataSource = &source;
        list->totalCount = records;
        world.Step(1.0 / 60);
        // Starts a fifth of the way in: row 20 of 100, or 20,000 of 100,000. A swing of 30 rows
        // from row 20 shows up to about row 60, short of 100.
        list->RefillCells(records / 5).Forget();
        world.Step(1.0 / 60);

        const Vector2 start(50, 20);
        ScriptedInput::Press(start);
        world.Step(1.0 / 60);
        int frame = 0;
        auto next = [&] {
            const int phase = frame++ % 60;
            // A triangle wave: phases 0 to 29 give k = 1 to 30, phases 30 to 59 give 29 down to 0.
            // Neighbouring frames differ by one row of 10 units, also where the cycle wraps from 0
            // to 1, and the pointer peaks at y = 20 + 300 = 320.
            const float k = static_cast<float>(phase < 30 ? phase + 1 : 59 - phase);
            ScriptedInput::MoveTo(start + Vector2(0, 10) * k);
            world.Step(1.0 / 60);
        };
        for (int i = 0; i < 120; ++i)
            next();  // warm: the pool holds every row the swing needs
        // The 120 warm-up frames are two whole swings, so the pointer is back at its start and
        // this is the first row at the low end of the swing.
        const int first = list->u_ItemStart();
        for (auto _ : state)
            next();
        if (list->u_ItemEnd() >= records || first <= 0) state.SkipWithError("the swing reached an end");
        // Ends the held drag and runs a frame for it before the tree is destroyed.
        ScriptedInput::Release(start);
        world.Step(1.0 / 60);
        kavo::platform::DestroyImmediate(root);
    }
    World::Reset();
}

void BM_CycleListScroll100k(benchmark::State& state) {
    ScrollFrames(state, 100000);
}
BENCHMARK(BM_CycleListScroll100k);

void BM_CycleListScroll100k_Baseline(benchmark::State& state) {
    ScrollFrames(state, 100);
}
BENCHMARK(BM_CycleListScroll100k_Baseline);

}  // namespace
