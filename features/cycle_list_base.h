// The recycling scroll list: a scroll view over a content rect inside a viewport that keeps alive only the
// items whose data indexes lie in the window [itemTypeStart, itemTypeEnd) near the viewport.
//
// Items come from an asynchronous item source (CycleListTemplateAsyncSource) and go back to it; every step
// that may create an item is a Task. The content's children are, in order: the items parked at the front
// (deletedItemTypeStart of them), the items of the window, the items parked at the back
// (deletedItemTypeEnd). Parking is the single-template pool of CycleList (cycle_list.h); the parked items
// go back to the source at the end of each window update or fill.
//
// Window work runs one at a time per list: a move that asks for a window update while one is waiting for
// the item source is folded into one more pass of the running update; fills and awaited updates wait for
// the running one to finish. ClearCells starts a new epoch: an update still waiting for the source hands
// the object it gets back to the source and stops.
//
// Movement (drag, wheel, inertia, elastic or clamped edges) is applied by the late step; every move ends in
// SetContentAnchoredPosition, which starts the window update without waiting for it. The normalized
// position and the scrollbars are estimated from the present items and the item count; the normalized
// position is 0 at the list's start edge (the top of a vertical list) and 1 at its end. Because the content
// holds only the window, an edge pulls back (or rubber-bands) only where no data lies beyond it, and the
// need to scroll along the axis is judged by the estimated whole list.
//
// Guards: fills clamp their start to the data of a bounded list; zero-sized lines skip the far jump; an
// empty window gives full-size scrollbars at 0.5; a zero frame time skips the velocity blend; a child the
// source does not take back is detached from the content.
//
// Every continuation after an await checks that the list is still alive; a list destroyed meanwhile stops
// there. Main thread only.
#pragma once

#include <cstdint>
#include <tuple>

#include "platform/async/task.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/engine/rect.h"
#include "platform/engine/vector.h"
#include "platform/layout/canvas_update_registry.h"
#include "platform/layout/driven_rect_transform_tracker.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/event_system/event_handlers.h"
#include "platform/ui/scroll_rect_util.h"
#include "platform/ui/scrollbar.h"

namespace kavo {

namespace platform::layout {
class GridLayoutGroup;
}

// Where items come from. ReturnObject must take the object out of the list's content.
class CycleListTemplateAsyncSource {
  public:
    virtual ~CycleListTemplateAsyncSource() = default;
    virtual Task<platform::Handle<platform::SceneObject>> GetObject(int index) = 0;
    virtual void ReturnObject(platform::Transform& trans) = 0;
};

class CycleListDataSource {
  public:
    virtual ~CycleListDataSource() = default;
    virtual void ProvideData(platform::Transform& trans, int idx) = 0;
};

class CycleListMultiDataSource {
  public:
    virtual ~CycleListMultiDataSource() = default;
    virtual void ProvideData(platform::Transform& trans, int index) = 0;
};

// Exact sizes for the position estimates: the size of the first `itemsCount` lines (or items, for
// ScrollToCellWithinTime).
class CycleListSizeHelper {
  public:
    virtual ~CycleListSizeHelper() = default;
    virtual Vector2 GetItemsSize(int itemsCount) = 0;
};

class CycleListBase : public platform::Behaviour,
                      public platform::ui::IInitializePotentialDragHandler,
                      public platform::ui::IBeginDragHandler,
                      public platform::ui::IDragHandler,
                      public platform::ui::IEndDragHandler,
                      public platform::ui::IScrollHandler,
                      public platform::layout::ILayoutElement,
                      public platform::layout::ILayoutGroup {
  public:
    enum class CycleListDirection { Vertical = 0, Horizontal = 1 };
    using MovementType = platform::ui::ScrollMovementType;
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };
    // Raised with the normalized position when the list's position changes.
    using ScrollRectEvent = MulticastDelegate<void(Vector2)>;

    // The result of GetFirstItem / GetLastItem: the index and how far that item sticks out of the edge.
    struct ItemAtEdge {
        int index = 0;
        float offset = 0;
    };
    struct OffsetAndSize {
        float totalSize = 0;
        float offset = 0;
    };
    struct UpdateItemsResult {
        bool changed = false;
        Bounds viewBounds;
        Bounds contentBounds;
    };

    ~CycleListBase() override;

    CycleListTemplateAsyncSource* templateSource = nullptr;
    // Negative: an endless list (indexes without an upper bound; negative indexes reach the data source).
    int totalCount = 0;
    CycleListSizeHelper* sizeHelper = nullptr;
    float threshold = 0;
    bool reverseDirection = false;

    // ---- window (item window and fill) ----
    // Rebuild the items so that `startItem` is the first line (clamped to the data of a bounded list).
    Task<void> RefillCells(int startItem = 0, float contentOffset = 0);
    // Rebuild the items so that the list ends `endItem` items before its end.
    Task<void> RefillCellsFromEnd(int endItem = 0, bool alignStart = false);
    // Fresh data for every present item, without moving anything.
    Task<void> RefreshCells();
    // Every item back to the source; the list is empty (totalCount 0).
    void ClearCells();
    ItemAtEdge GetFirstItem();
    ItemAtEdge GetLastItem();

    // ---- movement and position ----
    platform::RectTransform* content() const { return m_Content.Get(); }
    void SetContent(platform::RectTransform* rect) {
        m_Content = platform::Handle<platform::RectTransform>(rect);
    }
    bool horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool v) { m_Horizontal = v; }
    bool vertical() const { return m_Vertical; }
    void SetVertical(bool v) { m_Vertical = v; }
    MovementType movementType() const { return m_MovementType; }
    void SetMovementType(MovementType v) { m_MovementType = v; }
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float v) { m_Elasticity = v; }
    bool inertia() const { return m_Inertia; }
    void SetInertia(bool v) { m_Inertia = v; }
    float decelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float v) { m_DecelerationRate = v; }
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float v) { m_ScrollSensitivity = v; }
    // Unset: the list's own rect is the viewport.
    platform::RectTransform* viewport() const { return m_Viewport.Get(); }
    void SetViewport(platform::RectTransform* rect);
    platform::ui::Scrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.Get(); }
    void SetHorizontalScrollbar(platform::ui::Scrollbar* bar);
    platform::ui::Scrollbar* verticalScrollbar() const { return m_VerticalScrollbar.Get(); }
    void SetVerticalScrollbar(platform::ui::Scrollbar* bar);
    ScrollbarVisibility horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility v);
    ScrollbarVisibility verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility v);
    float horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float v);
    float verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float v);
    ScrollRectEvent& onValueChanged() { return m_OnValueChanged; }
    Vector2 velocity() const { return m_Velocity; }
    void SetVelocity(Vector2 v) { m_Velocity = v; }
    Vector2 normalizedPosition();
    void SetNormalizedPositionXY(Vector2 value);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    bool Dragging() const { return m_Dragging; }

    // Animate until item `index` is at the start edge (the end edge in a reversed list), at `speed` units
    // per second of scaled time; `speed` <= 0 refills at `index`. A newer call ends a running one.
    Task<void> ScrollToCell(int index, float speed);
    // The same with the speed chosen so that the move takes about `time` seconds.
    Task<void> ScrollToCellWithinTime(int index, float time);
    void SrollToCell(int index, float speed) { ScrollToCell(index, speed).Forget(); }
    void SrollToCellWithinTime(int index, float time) { ScrollToCellWithinTime(index, time).Forget(); }
    void StopMovement() { m_Velocity = Vector2(); }
    OffsetAndSize GetHorizonalOffsetAndSize();
    OffsetAndSize GetVerticalOffsetAndSize();

    // ---- toolkit hooks ----
    void OnInitializePotentialDrag(platform::ui::PointerEventData& eventData) override;
    void OnBeginDrag(platform::ui::PointerEventData& eventData) override;
    void OnDrag(platform::ui::PointerEventData& eventData) override;
    void OnEndDrag(platform::ui::PointerEventData& eventData) override;
    void OnScroll(platform::ui::PointerEventData& data) override;

    // The canvas rebuild: cached layout data before the layout, the bounds and scrollbars after it.
    void Rebuild(platform::layout::CanvasUpdate executing);

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float MinWidth() const override { return -1; }
    float PreferredWidth() const override { return -1; }
    float FlexibleWidth() const override { return -1; }
    float MinHeight() const override { return -1; }
    float PreferredHeight() const override { return -1; }
    float FlexibleHeight() const override { return -1; }
    int LayoutPriority() const override { return -1; }
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // Read-only state, for tests and inspection.
    Bounds ViewBoundsNow() const { return m_ViewBounds; }
    Bounds ContentBoundsNow() const { return m_ContentBounds; }
    int DeletedItemTypeStart() const { return deletedItemTypeStart; }
    int DeletedItemTypeEnd() const { return deletedItemTypeEnd; }
    CycleListDirection Direction() const { return direction; }

  protected:
    CycleListBase();

    // ---- per direction (cycle_list.h) ----
    virtual float GetSize(platform::RectTransform& item, bool includeSpacing) = 0;
    virtual float GetDimension(Vector2 vector) const = 0;
    virtual float GetAbsDimension(Vector2 vector) const = 0;
    virtual Vector2 GetVector(float value) const = 0;
    // The window update (both directions share the steps, along GetDimension).
    virtual Task<UpdateItemsResult> UpdateItems(Bounds viewBounds, Bounds contentBounds);
    // ---- per template mode (cycle_list.h) ----
    virtual void ProvideData(platform::Transform& transform, int index) = 0;
    // Null when the list went away or was cleared while the source was making the object.
    virtual Task<platform::RectTransform*> GetFromTempPool(int itemIdx) = 0;
    virtual void ReturnToTempPool(bool fromStart, int count) = 0;
    virtual void ClearTempPool() = 0;

    // Gives a child of the content back to the source; one the source leaves in the content is detached
    // (with an error), so that the walks over the children always advance.
    void GiveBack(platform::Transform& child);
    // A new object from the source for `itemIdx`, parented to the content and shown; null when the list
    // went away, or was cleared meanwhile (then the object goes straight back).
    Task<platform::RectTransform*> TakeFromSource(int itemIdx);

    virtual void SetContentAnchoredPosition(Vector2 position);
    virtual void SetNormalizedPosition(float value, int axis);

    Task<float> NewItemAtStart(bool includeSpacing);
    Task<float> NewItemAtEnd(bool includeSpacing);
    float DeleteItemAtStart();
    float DeleteItemAtEnd();
    // The bounds update that may run the window update (waits for a running one).
    Task<void> UpdateBounds(bool updateItems);
    // The bounds only.
    void UpdateBounds();
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void SetDirty();
    void SetDirtyCaching();
    Vector2 CalculateOffset(Vector2 delta) const;
    Bounds GetBounds4Item(int index) const;
    void EnsureLayoutHasRebuilt();

    float contentSpacing();
    int contentConstraintCount();
    int StartLine();
    int CurrentLines();
    int TotalLines();
    float ContentTopPadding() {
        contentSpacing();
        return m_ContentTopPadding;
    }
    bool Bounded() const { return totalCount >= 0; }
    platform::RectTransform& ViewRect() const;
    platform::layout::GridLayoutGroup* GridLayout();
    // The list is still alive and the window has not been cleared since `epoch`.
    bool Current(const platform::Handle<CycleListBase>& self, uint32_t epoch) const {
        return self && epoch == m_Epoch;
    }

    int itemTypeStart = 0;
    int itemTypeEnd = 0;
    CycleListDirection direction = CycleListDirection::Horizontal;
    int deletedItemTypeStart = 0;
    int deletedItemTypeEnd = 0;
    uint32_t m_Epoch = 0;

  private:
    struct WindowGuard;
    // The list's entry in the canvas-update registry (a separate object, so that the component keeps its
    // own GetTransform()).
    class CanvasHook final : public platform::layout::ICanvasElement {
      public:
        explicit CanvasHook(CycleListBase& list) : m_list(list) {}
        void Rebuild(platform::layout::CanvasUpdate executing) override { m_list.Rebuild(executing); }
        platform::Transform* GetTransform() const override;
        bool IsDestroyed() const override { return !m_list.IsAlive(); }

      private:
        CycleListBase& m_list;
    };

    Task<void> RunWindowUpdate();
    Task<void> WaitForWindow();
    Task<void> ScrollToCellRoutine(int index, float speed, uint32_t generation);
    void UpdateBoundsSync();
    void UpdateCachedData();
    void UpdateScrollbarVisibility();
    bool HScrollingNeeded();
    bool VScrollingNeeded();
    void OnScrollbarValue(int axis, float value);
    // (Re)subscribes to the axis's scrollbar while the list is active and enabled.
    void ListenToScrollbar(int axis);
    void FinishFill();
    // Scroll-axis coordinates (GetDimension): the larger one is the start edge.
    float StartEdge(const Bounds& b) const;
    float EndEdge(const Bounds& b) const;

    bool m_ContentSpaceInit = false;
    float m_ContentSpacing = 0;
    float m_ContentLeftPadding = 0;
    float m_ContentRightPadding = 0;
    float m_ContentTopPadding = 0;
    float m_ContentBottomPadding = 0;
    platform::Handle<platform::layout::GridLayoutGroup> m_GridLayout;
    bool m_ContentConstraintCountInit = false;
    int m_ContentConstraintCount = 1;

    platform::Handle<platform::RectTransform> m_Content;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1.0f;
    platform::Handle<platform::RectTransform> m_Viewport;
    platform::Handle<platform::ui::Scrollbar> m_HorizontalScrollbar;
    platform::Handle<platform::ui::Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_HorizontalScrollbarSpacing = 0;
    float m_VerticalScrollbarSpacing = 0;
    ScrollRectEvent m_OnValueChanged;

    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging = false;
    bool m_Scrolling = false;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout = false;
    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    float m_HSliderHeight = 0;
    float m_VSliderWidth = 0;
    platform::Handle<platform::RectTransform> m_HorizontalScrollbarRect;
    platform::Handle<platform::RectTransform> m_VerticalScrollbarRect;
    platform::layout::DrivenRectTransformTracker m_Tracker;
    Subscription m_HorizontalListener;
    Subscription m_VerticalListener;

    // One window update or fill at a time; a request during one asks it for another pass.
    CanvasHook m_CanvasHook{*this};
    bool m_WindowBusy = false;
    bool m_WindowRerun = false;
    uint32_t m_ScrollGeneration = 0;
};

}  // namespace kavo
