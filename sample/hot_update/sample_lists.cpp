// The sample panel's section for the recycling lists: inside "ListSection" a vertical list and its
// horizontal twin, each fed by KAVOCycleList with 1000 records, their cells made from the templates
// "SampleListRow" and "SampleListColumn". While the panel is open the section drags each list by 35 cells
// with inertia off, taps row 40 and scrolls the vertical list to row 900 within half a second, then flings
// the twin by 35 columns in one frame, logging what is visible, how many cells are alive and how many the
// list took from and gave back to the adapter's pool.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/cycle_list.h"
#include "features/kavo_cycle_list.h"
#include "panels/base_component.h"
#include "panels/panel_mgr.h"
#include "platform/async/awaitables.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"
#include "platform/layout/content_size_fitter.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/text.h"
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

using platform::Handle;
using platform::Log;
using platform::RectTransform;
using platform::SceneObject;
using platform::Transform;
using platform::TransformKind;

// A list cell: a tinted back with a label, raising "OnClick" when tapped.
class SampleListCell : public BaseComponent {
  public:
    void Show(const std::string& text, bool selected) {
        if (Handle<platform::ui::Text> label = m_Label) label->SetText(text);
        if (Handle<platform::ui::Image> back = m_Back)
            back->SetColor(selected ? Color(1.0f, 0.84f, 0.4f) : Color(0.9f, 0.93f, 1.0f));
    }

  protected:
    void UIBind() override {
        m_Label = ComponentTable()->FindComponent<platform::ui::Text>("Label");
        m_Back = ComponentTable()->FindComponent<platform::ui::Image>("Back");
    }
    void UnUIBind() override {
        m_Label = {};
        m_Back = {};
    }

  private:
    Handle<platform::ui::Text> m_Label;
    Handle<platform::ui::Image> m_Back;
};

// The vertical list's rows and the horizontal twin's columns.
class SampleListRow final : public SampleListCell {};
class SampleListColumn final : public SampleListCell {};

namespace {

constexpr int kRecords = 1000;
constexpr int kDragCells = 35;
constexpr int kTapRow = 40;
constexpr int kScrollRow = 900;
constexpr float kScrollTime = 0.5f;

// Where a list sits in the band: its top edge below the band's top, and its size (ten cells of its
// template along the scroll axis).
struct ListShape {
    const char* name;
    bool vertical;
    float top;
    Vector2 size;
};
constexpr ListShape kVerticalShape{"SampleListVertical", true, 20, {1000, 400}};
constexpr ListShape kHorizontalShape{"SampleListHorizontal", false, 440, {1000, 80}};

// The first object named `name` at or below `root`, depth first.
SceneObject* FindNamed(SceneObject& root, std::string_view name) {
    if (root.Name() == name) return &root;
    for (int i = 0; i < root.ChildCount(); ++i)
        if (SceneObject* found = FindNamed(*root.GetChild(i), name)) return found;
    return nullptr;
}

platform::render::Camera* EventCamera() {
    auto mgr = PanelMgr::Exist() ? PanelMgr::Inst() : nullptr;
    return mgr && mgr->UICanvas ? mgr->UICanvas->EventCamera() : nullptr;
}

// A rect's screen extent: bottom-left and top-right corners, in pixels.
struct ScreenBox {
    Vector2 min, max;
    float Along(bool vertical) const { return vertical ? max.y - min.y : max.x - min.x; }
};
ScreenBox ScreenBoxOf(const RectTransform& rect) {
    const auto corners = rect.GetWorldCorners();
    const platform::render::Camera* camera = EventCamera();
    return {platform::ui::RectTransformUtility::WorldToScreenPoint(camera, corners[0]),
            platform::ui::RectTransformUtility::WorldToScreenPoint(camera, corners[2])};
}

// How far `cell` overlaps `view` along the scroll axis, in pixels.
float OverlapAlong(const ScreenBox& view, const ScreenBox& cell, bool vertical) {
    return vertical ? std::min(view.max.y, cell.max.y) - std::max(view.min.y, cell.min.y)
                    : std::min(view.max.x, cell.max.x) - std::max(view.min.x, cell.min.x);
}

// The records: "Row 0" ... for the rows, "Col 0" ... for the columns.
std::shared_ptr<std::vector<std::string>> Records(const char* prefix) {
    auto records = std::make_shared<std::vector<std::string>>();
    records->reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        records->push_back(Format("{0} {1}", prefix, i));
    return records;
}

// The list's object (its own rect is the drag surface), a viewport filling it and the content the cells
// go in, laid out along the axis and sized to them.
CycleList& MakeList(SceneObject& band, const ListShape& shape) {
    auto object = SceneObject::Create(shape.name, &band, TransformKind::RectTransform);
    RectTransform& rect = *object->GetRectTransform();
    rect.SetAnchorMin({0.5f, 1});
    rect.SetAnchorMax({0.5f, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetSizeDelta(shape.size);
    rect.SetAnchoredPosition({0, -shape.top});
    object->AddComponent<platform::ui::Image>()->SetColor(Color(0.75f, 0.78f, 0.85f));

    auto viewportObject = SceneObject::Create("Viewport", object.Get(), TransformKind::RectTransform);
    RectTransform& viewport = *viewportObject->GetRectTransform();
    viewport.SetAnchorMin({0, 0});
    viewport.SetAnchorMax({1, 1});
    viewport.SetSizeDelta({0, 0});

    auto contentObject = SceneObject::Create("Content", viewportObject.Get(), TransformKind::RectTransform);
    RectTransform& content = *contentObject->GetRectTransform();
    namespace layout = platform::layout;
    auto fitter = contentObject->AddComponent<layout::ContentSizeFitter>();
    if (shape.vertical) {
        content.SetAnchorMin({0, 1});
        content.SetAnchorMax({1, 1});
        content.SetPivot({0.5f, 1});
        contentObject->AddComponent<layout::VerticalLayoutGroup>();
        fitter->SetVerticalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    } else {
        content.SetAnchorMin({0, 0});
        content.SetAnchorMax({0, 1});
        content.SetPivot({0, 0.5f});
        contentObject->AddComponent<layout::HorizontalLayoutGroup>();
        fitter->SetHorizontalFit(layout::ContentSizeFitter::FitMode::PreferredSize);
    }
    content.SetSizeDelta({0, 0});
    content.SetAnchoredPosition({0, 0});

    CycleList* list = shape.vertical
                          ? static_cast<CycleList*>(object->AddComponent<CycleVerticalList>().Get())
                          : object->AddComponent<CycleHorizontalList>().Get();
    list->SetContent(&content);
    list->SetViewport(&viewport);
    list->SetHorizontal(!shape.vertical);
    list->SetVertical(shape.vertical);
    list->SetInertia(false);
    return *list;
}

// Waits until the scripted input has been played, then lets the list's window updates settle.
Task<void> PlayInput() {
    while (platform::input::ScriptedInput::Pending() > 0)
        co_await NextFrame();
    for (int i = 0; i < 3; ++i)
        co_await NextFrame();
}

// One list of the section and its adapter. The list takes its cells through this object, which counts
// them on their way to and from the adapter's pool.
template <class TCell>
class SampleListView final : public CycleListTemplateAsyncSource {
  public:
    using Adapter = KAVOCycleList<std::string, TCell>;

    SampleListView(SceneObject& band, const ListShape& shape)
        : m_shape(shape), m_list(&MakeList(band, shape)) {
        CycleList& list = *m_list;
        m_viewport = Handle<RectTransform>(list.viewport());
        m_adapter = std::make_unique<Adapter>(list, [](int, const std::string& record, TCell& cell,
                                                       bool selected) { cell.Show(record, selected); });
        if (!m_adapter->Connected()) return;  // the cell class has no record: the registry has logged it
        m_adapter->SetOnClickInfo("OnClick",
                                  [this](int index, const std::string& record, TCell& cell, bool selected) {
                                      cell.Show(record, selected);
                                      Log::Info(Format("sample module: {0} {1} {2} reports selected {3}",
                                                       m_shape.name, Cell(), index, selected));
                                  });
        list.templateSource = this;
    }
    ~SampleListView() override {
        if (CycleList* list = m_list.Get(); list && list->templateSource == this)
            list->templateSource = nullptr;
    }
    SampleListView(const SampleListView&) = delete;
    SampleListView& operator=(const SampleListView&) = delete;

    bool Alive() const { return static_cast<bool>(m_list) && m_adapter->Connected(); }

    Task<platform::Handle<SceneObject>> GetObject(int index) override {
        ++m_gets;
        return m_adapter->GetObject(index);
    }
    void ReturnObject(Transform& trans) override {
        ++m_returns;
        m_adapter->ReturnObject(trans);
    }

    Task<void> Fill() {
        if (!Alive()) co_return;
        co_await m_adapter->SetDataRefresh(Records(m_shape.vertical ? "Row" : "Col"));
        if (!Alive()) co_return;
        Log::Info(Format("sample module: {0} fed by KAVOCycleList with {1} records, {2} {3} visible",
                         m_shape.name, m_adapter->TotalCount(), Cells(), VisibleRange()));
    }

    // A held drag of exactly `cells` cells toward the list's end: pressed, the first step of a cell
    // begins the drag, then `cells` more cells move the content, a cell a frame or (`oneFrame`, a fling)
    // all in one frame, and the pointer is released where it stopped.
    Task<void> Drag(int cells, bool oneFrame) {
        if (!Alive()) co_return;
        const float cellPx = CellPixels();
        const ScreenBox view = ScreenBoxOf(*m_viewport);
        const Vector2 from = m_shape.vertical
                                 ? Vector2((view.min.x + view.max.x) / 2, view.min.y + cellPx / 2)
                                 : Vector2(view.max.x - cellPx / 2, (view.min.y + view.max.y) / 2);
        const Vector2 cell = m_shape.vertical ? Vector2(0, cellPx) : Vector2(-cellPx, 0);
        using platform::input::ScriptedInput;
        ScriptedInput::Press(from);
        ScriptedInput::MoveTo(from + cell);
        for (int moved = 0; moved < cells;) {
            moved = oneFrame ? cells : moved + 1;
            ScriptedInput::MoveTo(from + cell * static_cast<float>(moved + 1));
        }
        ScriptedInput::Release(from + cell * static_cast<float>(cells + 1));
        co_await PlayInput();
        if (!Alive()) co_return;
        const CycleListBase::ItemAtEdge first = m_list->GetFirstItem();
        Log::Info(
            Format("sample module: {0} {1} {2} {3}{4} with inertia {5}: visible {3} {6}, first {7} {8} at "
                   "{9:F1} from the {10} edge",
                   m_shape.name, oneFrame ? "flung" : "dragged", cells, Cells(),
                   oneFrame ? " in one frame" : "", m_list->inertia() ? "on" : "off", VisibleRange(), Cell(),
                   first.index, Shown(first.offset), Edge()));
        LogPool();
    }

    // A tap on the middle of cell `index`, which must be in the window.
    Task<void> Tap(int index) {
        if (!Alive()) co_return;
        auto cell = m_adapter->GetItemByIndex(index, false);
        if (!cell || !cell->OwnerRectTransform) {
            Log::Error(
                Format("sample module: {0} {1} {2} is not shown; not tapped", m_shape.name, Cell(), index));
            co_return;
        }
        const Vector2 point = ScreenPointOf(*cell->OwnerRectTransform, EventCamera());
        Log::Info(Format("sample module: {0} tapping {1} {2} at ({3:F0}, {4:F0})", m_shape.name, Cell(),
                         index, point.x, point.y));
        co_await TapAndSettle(point);
        if (!Alive()) co_return;
        std::string selection;
        for (int selected : m_adapter->GetSelectIndex())
            selection += (selection.empty() ? "" : ", ") + Format("{0}", selected);
        Log::Info(Format("sample module: {0} selection after the tap: [{1}]", m_shape.name, selection));
    }

    Task<void> ScrollToCellWithinTime(int index, float time) {
        if (!Alive()) co_return;
        const double start = platform::CurrentClock().Time();
        co_await m_adapter->ScrollToCellWithinTime(index, time);
        if (!Alive()) co_return;
        const double took = platform::CurrentClock().Time() - start;
        co_await NextFrame();
        if (!Alive()) co_return;
        const CycleListBase::ItemAtEdge first = m_list->GetFirstItem();
        Log::Info(
            Format("sample module: {0} ScrollToCellWithinTime({1}, {2}) ended after {3:F2} s: first visible "
                   "{4} {5} at {6:F1} from the {7} edge, visible {8} {9}",
                   m_shape.name, index, time, took, Cell(), first.index, Shown(first.offset), Edge(), Cells(),
                   VisibleRange()));
        LogPool();
    }

    void LogPosition(const char* when) {
        if (!Alive()) return;
        Log::Info(
            Format("sample module: {0} {1}: visible {2} {3}", m_shape.name, when, Cells(), VisibleRange()));
    }

  private:
    const char* Cell() const { return m_shape.vertical ? "row" : "column"; }
    const char* Cells() const { return m_shape.vertical ? "rows" : "columns"; }
    const char* Edge() const { return m_shape.vertical ? "top" : "left"; }
    // A rounding error's worth from the edge reads as on it.
    static float Shown(float offset) { return std::fabs(offset) < 0.05f ? 0.0f : offset; }

    // The first cell's length along the axis, in pixels.
    float CellPixels() const {
        auto cell = m_adapter->GetItemByIndex(m_adapter->ItemStart(), false);
        return cell && cell->OwnerRectTransform
                   ? ScreenBoxOf(*cell->OwnerRectTransform).Along(m_shape.vertical)
                   : 0;
    }

    // The cells of the window that overlap the viewport by more than a pixel: "first-last".
    std::string VisibleRange() const {
        const ScreenBox view = ScreenBoxOf(*m_viewport);
        int first = -1, last = -1;
        for (int i = m_adapter->ItemStart(); i < m_adapter->ItemEnd(); ++i) {
            auto cell = m_adapter->GetItemByIndex(i, false);
            if (!cell || !cell->OwnerRectTransform) continue;
            if (OverlapAlong(view, ScreenBoxOf(*cell->OwnerRectTransform), m_shape.vertical) <= 1) continue;
            if (first < 0) first = i;
            last = i;
        }
        return first < 0 ? std::string("none") : Format("{0}-{1}", first, last);
    }

    // The cells alive in the content, against the viewport's count plus the two the window may hold
    // beyond it; every get from the pool is matched by a return or by a cell still shown.
    void LogPool() {
        const int alive = m_adapter->Content() ? m_adapter->Content()->ChildCount() : 0;
        const float cellPx = CellPixels();
        const int inView =
            cellPx > 0
                ? static_cast<int>(std::lround(ScreenBoxOf(*m_viewport).Along(m_shape.vertical) / cellPx))
                : 0;
        Log::Info(
            Format("sample module: {0} pool: {1} {2} alive (viewport {3} + 2 at most), {4} gets, {5} returns "
                   "to the pool",
                   m_shape.name, alive, Cells(), inView, m_gets, m_returns));
    }

    ListShape m_shape;
    Handle<CycleList> m_list;
    Handle<RectTransform> m_viewport;
    std::unique_ptr<Adapter> m_adapter;
    int m_gets = 0;
    int m_returns = 0;
};

// The two lists of one "SamplePanel" object.
struct SampleLists {
    explicit SampleLists(SceneObject& band)
        : vertical(band, kVerticalShape), horizontal(band, kHorizontalShape) {}
    SampleListView<SampleListRow> vertical;
    SampleListView<SampleListColumn> horizontal;
};

class ListSection final : public SampleSection {
  public:
    void AddBindRecords(std::vector<UIBindVo>& records) const override {
        records.push_back({&TypeOf<BaseComponent>(), &TypeOf<SampleListRow>(), &TypeOf<SampleListRow>(),
                           "Common", "SampleListRow"});
        records.push_back({&TypeOf<BaseComponent>(), &TypeOf<SampleListColumn>(), &TypeOf<SampleListColumn>(),
                           "Common", "SampleListColumn"});
    }

    Task<void> OnPanelCreated(BasePanel& panel) override {
        m_lists.reset();  // the lists of an earlier panel object went with it
        SceneObject* root = panel.OwnerSceneObject.Get();
        SceneObject* band = root ? FindNamed(*root, "ListSection") : nullptr;
        if (!band) {
            Log::Error("sample module: SamplePanel has no ListSection; the lists are not shown");
            co_return;
        }
        m_lists = std::make_unique<SampleLists>(*band);
        co_await m_lists->vertical.Fill();
        co_await m_lists->horizontal.Fill();
    }

    Task<void> WhileOpen(BasePanel& panel) override {
        (void)panel;
        if (!m_lists || !m_lists->vertical.Alive() || !m_lists->horizontal.Alive()) co_return;
        co_await m_lists->vertical.Drag(kDragCells, false);
        co_await m_lists->vertical.Tap(kTapRow);
        co_await m_lists->vertical.ScrollToCellWithinTime(kScrollRow, kScrollTime);
        // The twin: the same drag, then as far again in one frame (the window jumps over the lines between).
        co_await m_lists->horizontal.Drag(kDragCells, false);
        co_await m_lists->horizontal.Drag(kDragCells, true);
    }

    Task<void> AfterReopen(BasePanel& panel) override {
        (void)panel;
        if (!m_lists) co_return;
        co_await NextFrame();
        m_lists->vertical.LogPosition("after the reopen");
        m_lists->horizontal.LogPosition("after the reopen");
    }

    Task<void> AfterDestroy() override {
        m_lists.reset();
        co_return;
    }

  private:
    // The lists of the panel object now open. The road runs the hooks one after another, so they stay
    // while a hook runs; each view step checks that its list is still there after every wait.
    std::unique_ptr<SampleLists> m_lists;
};

}  // namespace

std::unique_ptr<SampleSection> MakeListSection() {
    return std::make_unique<ListSection>();
}

}  // namespace kavo::sample

KAVO_TYPE(kavo::sample::SampleListCell, kavo::BaseComponent);
KAVO_TYPE(kavo::sample::SampleListRow, kavo::sample::SampleListCell);
KAVO_TYPE(kavo::sample::SampleListColumn, kavo::sample::SampleListCell);
