/*
 * Runs a scrolling list whose content holds children just for the data indices from itemTypeStart
 * up to, but excluding, itemTypeEnd. Drags, inertia, the wheel, scrollbars and ScrollToCell move
 * the content; UpdateBounds(true) then measures it against the view and UpdateItems adds or
 * removes lines at either edge. Items arrive through awaits, so m_WindowBusy reserves the window
 * for one fill or update, and m_Epoch tells a resumed one that ClearCells has run. LateUpdate
 * advances the movement and reports changes, and the layout callbacks at the end fit the view and
 * scrollbars together.
 */
#include "features/cycle_list_base.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/logger.h"
#include "foundation/ui_operation_helper.h"
#include "platform/async/awaitables.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/clock.h"
#include "platform/engine/mathf.h"
#include "platform/layout/grid_layout_group.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"
#include "platform/ui/event_system/pointer_event_data.h"
#include "platform/ui/rect_transform_utility.h"

namespace kavo {

using platform::Handle;
using platform::RectTransform;
using platform::Transform;
using platform::layout::CanvasUpdate;
using platform::layout::CanvasUpdateRegistry;
using platform::layout::DrivenTransformProperties;
using platform::layout::GridLayoutGroup;
using platform::layout::LayoutRebuilder;
using platform::ui::PointerEventData;
using platform::ui::ScrollRectUtil;

namespace {

// Compared with a squared length, so a vector shorter than about 0.00001 counts as zero.
constexpr float kZeroVectorSqr = 9.99999944e-11f;

bool IsZero(Vector2 v) {
    return v.sqrMagnitude() < kZeroVectorSqr;
}

// ceil(a / b) taken in float, as the line counts are defined; saturated into int.
int CeilDiv(int a, int b) {
    // 7 items at 3 per line give 3 lines, and a total of -1 gives 0. The divisor must not be zero,
    // which contentConstraintCount ensures by returning at least 1.
    return Mathf::SaturateToInt(std::ceil(static_cast<float>(a) / static_cast<float>(b)));
}

Vector3 To3(Vector2 v) {
    return Vector3(v.x, v.y, 0);
}

bool IsPrimary(const PointerEventData& e) {
    return e.button == platform::input::PointerButton::Left;
}

}  // namespace

// Holds the window for one update or fill and gives it back however that ends (an error of the item source
// included), unless a clear has taken it back meanwhile.
struct CycleListBase::WindowGuard {
    // Marks the window busy without testing it, so whoever builds a guard must have found the
    // window free just before.
    explicit WindowGuard(CycleListBase& list) : self(&list), epoch(list.m_Epoch) { list.m_WindowBusy = true; }
    ~WindowGuard() {
        // ClearCells raises m_Epoch and frees the window itself. A guard from before the clear
        // must then leave the flag alone, because a newer fill may already hold the window. The
        // handle covers a list destroyed during an await.
        if (CycleListBase* l = self.Get(); l && l->m_Epoch == epoch) l->m_WindowBusy = false;
    }
    // A copy would run the destructor's release a second time, perhaps when another fill holds the
    // window.
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;

    Handle<CycleListBase> self;
    uint32_t epoch;
};

CycleListBase::CycleListBase() = default;
CycleListBase::~CycleListBase() = default;

// ---------------------------------------------------------------------------------------------------------
// Derived values

float CycleListBase::contentSpacing() {
    // Reads the layout group once and serves the stored value while m_ContentSpaceInit stays set.
    // The call also fills the four padding fields, so code that uses them has to come through here
    // first, as UpdateItems does.
    if (m_ContentSpaceInit) return m_ContentSpacing;
    m_ContentSpaceInit = true;
    m_ContentSpacing = 0;
    RectTransform* c = m_Content.Get();
    if (!c) return m_ContentSpacing;
    if (auto group = c->GetComponent<platform::layout::HorizontalOrVerticalLayoutGroup>()) {
        m_ContentSpacing = group->Spacing();
        m_ContentLeftPadding = static_cast<float>(group->Padding().left);
        m_ContentRightPadding = static_cast<float>(group->Padding().right);
        m_ContentTopPadding = static_cast<float>(group->Padding().top);
        m_ContentBottomPadding = static_cast<float>(group->Padding().bottom);
    }
    if (GridLayoutGroup* grid = GridLayout()) {
        // Takes the spacing on the scroll axis without a sign: a grid spacing of (10, 20) gives 10
        // for a horizontal list and 20 for a vertical one.
        m_ContentSpacing = GetAbsDimension(grid->Spacing());
        m_ContentLeftPadding = static_cast<float>(grid->Padding().left);
        m_ContentRightPadding = static_cast<float>(grid->Padding().right);
        m_ContentTopPadding = static_cast<float>(grid->Padding().top);
        m_ContentBottomPadding = static_cast<float>(grid->Padding().bottom);
    }
    return m_ContentSpacing;
}

// Gives the number of items in one line, which is 1 without a grid. The result is stored, so the
// warning for a flexible grid appears on the first computation and not on every call.
int CycleListBase::contentConstraintCount() {
    if (m_ContentConstraintCountInit) return m_ContentConstraintCount;
    m_ContentConstraintCountInit = true;
    m_ContentConstraintCount = 1;
    if (GridLayoutGroup* grid = GridLayout()) {
        if (grid->GetConstraint() == GridLayoutGroup::Constraint::Flexible)
            Logger::LogWarning("[CycleList] Flexible not supported yet");
        // The value serves as divisor and modulus all over the window code, so it must not drop to
        // 0.
        m_ContentConstraintCount = std::max(1, grid->ConstraintCount());
    }
    return m_ContentConstraintCount;
}

// A found grid is kept in the handle, while a content without one is searched again on each call.
GridLayoutGroup* CycleListBase::GridLayout() {
    if (!m_GridLayout)
        if (RectTransform* c = m_Content.Get()) m_GridLayout = c->GetComponent<GridLayoutGroup>();
    return m_GridLayout.Get();
}

int CycleListBase::StartLine() {
    return CeilDiv(itemTypeStart, contentConstraintCount());
}

// A partly filled last line counts as a line: items 6 to 13 at 3 per line are 8 items and make 3
// lines.
int CycleListBase::CurrentLines() {
    return CeilDiv(itemTypeEnd - itemTypeStart, contentConstraintCount());
}

int CycleListBase::TotalLines() {
    return CeilDiv(totalCount, contentConstraintCount());
}

// Without a viewport the list's own rect is the view, so the object must then have a rect
// transform to dereference.
RectTransform& CycleListBase::ViewRect() const {
    if (RectTransform* v = m_Viewport.Get()) return *v;
    return *GetSceneObject()->GetRectTransform();
}

// A list that is no longer alive yields null here instead of its transform.
Transform* CycleListBase::CanvasHook::GetTransform() const {
    return m_list.IsAlive() ? &m_list.Component::GetTransform() : nullptr;
}

// Makes sure the child leaves the content. Loops over the children count on this, since a child
// that stayed would be met again. Without a templateSource the child is logged and detached too.
void CycleListBase::GiveBack(Transform& child) {
    RectTransform* c = m_Content.Get();
    if (templateSource) templateSource->ReturnObject(child);
    // By now the source may have destroyed the child or moved it under another parent; just one
    // still under the content needs detaching.
    if (c && child.IsAlive() && child.Parent() == c) {
        Logger::LogErrorContext(this, child.Name() + " was not taken back by the item source; detached");
        child.SetParent(nullptr, false);
    }
}

// Along the scroll axis values grow toward the start of the list: y for a vertical list, negated x
// for a horizontal one. A horizontal box from x 10 to x 60 has its start edge at -10 and its end
// edge at -60. This lets UpdateItems use one set of comparisons for both axes.
float CycleListBase::StartEdge(const Bounds& b) const {
    return std::max(GetDimension(Vector2(b.min().x, b.min().y)), GetDimension(Vector2(b.max().x, b.max().y)));
}

float CycleListBase::EndEdge(const Bounds& b) const {
    return std::min(GetDimension(Vector2(b.min().x, b.min().y)), GetDimension(Vector2(b.max().x, b.max().y)));
}

// ---------------------------------------------------------------------------------------------------------
// Adding and removing lines

Task<float> CycleListBase::NewItemAtEnd(bool includeSpacing) {
    // Adds one line behind the window, or completes a partial last line, and returns its largest
    // item size on the axis. A result of -1 means that the data has ended, an item did not come or
    // the list was cleared during the await. Items added before a failure stay, and itemTypeEnd
    // counts them.
    Handle<CycleListBase> self(this);
    const uint32_t epoch = m_Epoch;
    if (Bounded() && itemTypeEnd >= totalCount) co_return -1.0f;
    float size = 0;
    const int perLine = contentConstraintCount();
    const int present = m_Content->ChildCount() - deletedItemTypeStart - deletedItemTypeEnd;
    const int count = perLine - (present % perLine);
    for (int i = 0; i < count; ++i) {
        RectTransform* item = co_await GetFromTempPool(itemTypeEnd);
        // After the await the list may be gone or cleared, so this test has to come before any
        // member is used.
        if (!Current(self, epoch) || !item) co_return -1.0f;
        // Places the item behind the present ones but ahead of those parked at the back, which
        // keeps the parked run in one piece at the end.
        item->SetSiblingIndex(m_Content->ChildCount() - deletedItemTypeEnd - 1);
        size = std::max(size, GetSize(*item, includeSpacing));
        itemTypeEnd += 1;
        if (Bounded() && itemTypeEnd >= totalCount) break;
    }
    // UpdateItems removes a line once the gap past the view exceeds threshold. Keeping that at 1.5
    // times the largest line or more, 150 for a line of 100, stops a line just added from being
    // removed again by the next pass.
    threshold = std::max(threshold, size * 1.5f);
    if (size > 0) {
        // The measured boxes are stale now; EnsureLayoutHasRebuilt looks at this flag before the
        // next measurement.
        m_HasRebuiltLayout = false;
        // In reverse the content is held at its end, so a new last line pushes the others toward
        // the start. Moving the content back by the same length keeps them in place. The drag
        // start and the previous position shift with it, or an active drag would jump and
        // LateUpdate would read the shift as speed.
        if (reverseDirection) {
            const Vector2 v = GetVector(size);
            m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() - v);
            m_PrevPosition -= v;
            m_ContentStartPosition -= v;
        }
    }
    co_return size;
}

// Adds one full line ahead of the window. In a bounded list fewer than perLine earlier items count
// as none, so a window that starts on a line boundary stays on one.
Task<float> CycleListBase::NewItemAtStart(bool includeSpacing) {
    Handle<CycleListBase> self(this);
    const uint32_t epoch = m_Epoch;
    const int perLine = contentConstraintCount();
    if (Bounded() && itemTypeStart - perLine < 0) co_return -1.0f;
    float size = 0;
    for (int i = 0; i < perLine; ++i) {
        // Lowered before the await because CycleList::GetFromTempPool derives the child's slot
        // from itemTypeStart. From a start of 6 at 3 per line, items 5, 4 and 3 are fetched and
        // each is put ahead of the previous, so they end up in the order 3, 4, 5.
        itemTypeStart -= 1;
        RectTransform* item = co_await GetFromTempPool(itemTypeStart);
        // A clear has already reset the indices, so the decrement must not be undone here, unlike
        // for an item that did not come.
        if (!Current(self, epoch)) co_return -1.0f;
        if (!item) {
            itemTypeStart += 1;
            co_return -1.0f;
        }
        item->SetSiblingIndex(deletedItemTypeStart);
        size = std::max(size, GetSize(*item, includeSpacing));
    }
    threshold = std::max(threshold, size * 1.5f);
    if (size > 0) {
        m_HasRebuiltLayout = false;
        // Mirror of the shift in NewItemAtEnd: here it is the forward list whose present items
        // would be pushed along by a new first line.
        if (!reverseDirection) {
            const Vector2 v = GetVector(size);
            m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + v);
            m_PrevPosition += v;
            m_ContentStartPosition += v;
        }
    }
    co_return size;
}

// Takes one line off the front of the window and returns its size, or 0 when nothing may or can be
// removed. The callers' loops stop at 0.
float CycleListBase::DeleteItemAtStart() {
    const int perLine = contentConstraintCount();
    // During a drag or while the list still moves, the front is kept once the window's end comes
    // within one line of the end of the data. With 100 items at 3 per line this holds from an
    // itemTypeEnd of 97.
    if ((m_Dragging || !IsZero(m_Velocity)) && Bounded() && itemTypeEnd >= totalCount - perLine) return 0;
    const int children = m_Content->ChildCount();
    // The two sides are equal when every child under the content is parked, so no line is left to
    // remove.
    if (children - deletedItemTypeStart == deletedItemTypeEnd) return 0;
    float size = 0;
    for (int i = 0; i < perLine; ++i) {
        if (m_Content->ChildCount() - deletedItemTypeStart - deletedItemTypeEnd <= 0) break;
        auto* child = static_cast<RectTransform*>(m_Content->GetChild(deletedItemTypeStart));
        // Measured before the child is handed over, since a CycleListMulti returns it to the
        // source at once. A CycleList just raises the parked count, which makes this same child
        // part of the front run.
        size = std::max(size, GetSize(*child, true));
        ReturnToTempPool(true, 1);
        itemTypeStart += 1;
    }
    if (size > 0) {
        m_HasRebuiltLayout = false;
        if (!reverseDirection) {
            const Vector2 v = GetVector(size);
            m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() - v);
            m_PrevPosition -= v;
            m_ContentStartPosition -= v;
        }
    }
    return size;
}

// Counterpart of DeleteItemAtStart for the back of the window, held back during movement while
// fewer than perLine items lie before the window.
float CycleListBase::DeleteItemAtEnd() {
    const int perLine = contentConstraintCount();
    if ((m_Dragging || !IsZero(m_Velocity)) && Bounded() && itemTypeStart < perLine) return 0;
    if (m_Content->ChildCount() - deletedItemTypeStart == deletedItemTypeEnd) return 0;
    float size = 0;
    for (int i = 0; i < perLine; ++i) {
        const int present = m_Content->ChildCount() - deletedItemTypeStart - deletedItemTypeEnd;
        if (present <= 0) break;
        auto* child = static_cast<RectTransform*>(
            m_Content->GetChild(m_Content->ChildCount() - deletedItemTypeEnd - 1));
        size = std::max(size, GetSize(*child, true));
        ReturnToTempPool(false, 1);
        itemTypeEnd -= 1;
        // Stops at a line boundary, so a partial last line goes alone: with an itemTypeEnd of 8 at
        // 3 per line, items 7 and 6 are removed and the end becomes 6. The second test stops after
        // the last present item.
        if (itemTypeEnd % perLine == 0 || present == 1) break;
    }
    if (size > 0) {
        m_HasRebuiltLayout = false;
        if (reverseDirection) {
            const Vector2 v = GetVector(size);
            m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + v);
            m_PrevPosition += v;
            m_ContentStartPosition += v;
        }
    }
    return size;
}

// Fetches an item from the source and puts it, active, under the content. Callers bind its data
// and settle its place among the children. Null stands for a destroyed list, a cleared window or
// an object without a rect transform.
Task<RectTransform*> CycleListBase::TakeFromSource(int itemIdx) {
    Handle<CycleListBase> self(this);
    const uint32_t epoch = m_Epoch;
    Handle<platform::SceneObject> object = co_await templateSource->GetObject(itemIdx);
    if (!self) co_return nullptr;
    platform::SceneObject* o = object.Get();
    RectTransform* rect = o ? o->GetRectTransform() : nullptr;
    // The request belongs to a window that ClearCells has dropped. The object goes straight back
    // to the source, or it would turn up as an extra child in the next fill.
    if (epoch != m_Epoch) {
        if (rect && templateSource) templateSource->ReturnObject(*rect);
        co_return nullptr;
    }
    if (!rect) co_return nullptr;
    rect->SetParent(m_Content.Get(), false);
    // Activated after the change of parent, so whatever runs on activation finds the item already
    // under the content.
    o->SetActive(true);
    co_return rect;
}

// ---------------------------------------------------------------------------------------------------------
// Fills

Task<void> CycleListBase::WaitForWindow() {
    // Returns at once when the window is free, otherwise polls in the Update phase. It also ends
    // when the list is destroyed, so callers must test their own handle before going on.
    if (!m_WindowBusy) co_return;
    Handle<CycleListBase> self(this);
    // Built outside the co_await: GCC 12 mishandles a lambda temporary inside a co_await expression
    // (its capture is destroyed twice).
    std::function<bool()> free = [self] { return !self || !self->m_WindowBusy; };
    WaitUntilAwaitable wait(std::move(free), Phase::Update, CancellationToken());
    co_await wait;
}

// Rebuilds the window around startItem: parks or returns the children, adds lines until the view
// is covered and then places the content by contentOffset. In reverse, startItem counts back from
// the end of the data, so 0 with 100 items begins at index 100 and fills toward lower indices.
Task<void> CycleListBase::RefillCells(int startItem, float contentOffset) {
    if (!UIOperationHelper::IsPlaying()) co_return;
    Handle<CycleListBase> self(this);
    co_await WaitForWindow();
    if (!self) co_return;
    WindowGuard guard(*this);
    const uint32_t epoch = m_Epoch;
    const int perLine = contentConstraintCount();
    if (Bounded()) startItem = std::clamp(startItem, 0, totalCount);
    itemTypeStart = reverseDirection ? totalCount - startItem : startItem;
    // Rounded down to the first item of its line, so that 7 at 3 per line becomes 6. A start
    // inside a line would put items into the wrong grid columns or rows.
    if (Bounded() && itemTypeStart % perLine != 0) itemTypeStart = (itemTypeStart / perLine) * perLine;
    itemTypeEnd = itemTypeStart;
    // Empties the window in one call. A CycleList can bind these children again in the loops
    // below, while a CycleListMulti has none left and asks its source.
    ReturnToTempPool(reverseDirection, m_Content->ChildCount());
    // The content is shifted by contentOffset at the end, so that much more has to be filled: a
    // view of 500 with an offset of 40 needs 540.
    const float sizeToFill = GetAbsDimension(ViewRect().GetRect().size()) + std::fabs(contentOffset);
    float sizeFilled = 0;
    bool first = true;
    // The first line is measured without spacing because nothing precedes it. Three lines of 100
    // with spacing 10 fill 100 + 110 + 110 = 320.
    while (sizeToFill > sizeFilled) {
        const float size = reverseDirection ? co_await NewItemAtStart(!first) : co_await NewItemAtEnd(!first);
        if (!Current(self, epoch) || size < 0) break;
        first = false;
        sizeFilled += size;
    }
    // The data ran out before the view was covered, as happens with a start close to the end of
    // the list. The remaining space is filled with lines from the other side.
    while (Current(self, epoch) && sizeToFill > sizeFilled) {
        const float size = reverseDirection ? co_await NewItemAtEnd(!first) : co_await NewItemAtStart(!first);
        if (!Current(self, epoch) || size < 0) break;
        first = false;
        sizeFilled += size;
    }
    if (!Current(self, epoch)) co_return;
    // The final position is set outright, which replaces the shifts made while lines were added. A
    // positive offset moves the content toward its end: down for a vertical list, right for a
    // horizontal one.
    Vector2 pos = m_Content->AnchoredPosition();
    if (direction == CycleListDirection::Vertical)
        pos.y = -contentOffset;
    else
        pos.x = contentOffset;
    m_Content->SetAnchoredPosition(pos);
    m_ContentStartPosition = pos;
    FinishFill();
}

// Fills the view from the far end. In a forward list endItem counts back from the end of the data,
// so 0 with 100 items sets both indices to 100 and lines are then added toward lower ones. In
// reverse it is a plain index.
Task<void> CycleListBase::RefillCellsFromEnd(int endItem, bool alignStart) {
    if (!UIOperationHelper::IsPlaying()) co_return;
    Handle<CycleListBase> self(this);
    co_await WaitForWindow();
    if (!self) co_return;
    WindowGuard guard(*this);
    const uint32_t epoch = m_Epoch;
    const int perLine = contentConstraintCount();
    if (Bounded()) endItem = std::clamp(endItem, 0, totalCount);
    itemTypeStart = itemTypeEnd = reverseDirection ? endItem : totalCount - endItem;
    // Only the start is rounded, and the gap this leaves marks a partial line. With 100 items at 3
    // per line the start becomes 99 while the end stays at 100.
    if (Bounded() && itemTypeStart % perLine != 0) itemTypeStart = (itemTypeStart / perLine) * perLine;
    ReturnToTempPool(!reverseDirection, m_Content->ChildCount());
    const float sizeToFill = GetAbsDimension(ViewRect().GetRect().size());
    float sizeFilled = 0;
    bool first = true;
    // Fills that partial line first. The end is pulled back to the start so that NewItemAtEnd
    // counts from an empty window; in the example above it adds item 99 and stops at the total.
    if (itemTypeStart < itemTypeEnd) {
        itemTypeEnd = itemTypeStart;
        const float size = reverseDirection ? co_await NewItemAtStart(!first) : co_await NewItemAtEnd(!first);
        if (Current(self, epoch) && size >= 0) {
            first = false;
            sizeFilled += size;
        }
    }
    while (Current(self, epoch) && sizeToFill > sizeFilled) {
        const float size = reverseDirection ? co_await NewItemAtEnd(!first) : co_await NewItemAtStart(!first);
        if (!Current(self, epoch) || size < 0) break;
        first = false;
        sizeFilled += size;
    }
    // Reached with space left when the lines before the end item did not cover the view; the other
    // side then supplies the rest.
    while (Current(self, epoch) && sizeToFill > sizeFilled) {
        const float size = reverseDirection ? co_await NewItemAtStart(!first) : co_await NewItemAtEnd(!first);
        if (!Current(self, epoch) || size < 0) break;
        first = false;
        sizeFilled += size;
    }
    if (!Current(self, epoch)) co_return;
    // Lines rarely fit the view exactly. With 560 filled in a view of 500 the content is moved by
    // 60, so the last line ends at the view's end; alignStart leaves the first line at the view's
    // start instead.
    float dist = alignStart ? 0 : std::max(0.0f, sizeFilled - sizeToFill);
    if (reverseDirection) dist = -dist;
    Vector2 pos = m_Content->AnchoredPosition();
    if (direction == CycleListDirection::Vertical)
        pos.y = dist;
    else
        pos.x = -dist;
    m_Content->SetAnchoredPosition(pos);
    m_ContentStartPosition = pos;
    FinishFill();
}

// The order matters: parked items must leave before the layout is rebuilt or they would take up
// space in it, and the boxes can be measured only after that. Stopping the movement and storing
// the previous state last keeps LateUpdate from carrying old speed into the new window or
// reporting the fill as a scroll.
void CycleListBase::FinishFill() {
    ClearTempPool();
    LayoutRebuilder::ForceRebuildLayoutImmediate(*m_Content);
    CanvasUpdateRegistry::ForceUpdateCanvases();
    UpdateBoundsSync();
    UpdateScrollbars(Vector2());
    StopMovement();
    UpdatePrevData();
}

// Binds the present children to their data again without moving the list, for changed data or a
// changed total. It takes no WindowGuard, because UpdateBounds(true) at its end needs the window
// for itself and would wait forever for one held here.
Task<void> CycleListBase::RefreshCells() {
    if (!UIOperationHelper::IsPlaying() || !IsActiveAndEnabled()) co_return;
    Handle<CycleListBase> self(this);
    co_await WaitForWindow();
    if (!self) co_return;
    RectTransform& c = *m_Content;
    // The end is counted anew from the children. With a window of 8 to 14 and a total cut to 12,
    // four children are bound again, three are given back and itemTypeEnd becomes 12.
    itemTypeEnd = itemTypeStart;
    int i = 0;
    while (i < c.ChildCount()) {
        Transform* child = c.GetChild(i);
        if (!Bounded() || itemTypeEnd < totalCount) {
            ProvideData(*child, itemTypeEnd);
            ++itemTypeEnd;
            ++i;
            continue;
        }
        // A source that kept the child (it did not know it) must not stall the walk.
        GiveBack(*child);
    }
    // Adds lines where the smaller or resized content now leaves part of the view open, and trims
    // what reaches too far.
    co_await UpdateBounds(true);
    if (!self) co_return;
    UpdateScrollbars(Vector2());
}

// Empties the list and sets totalCount to 0 as well, so the total has to be set again before a
// later fill can show anything.
void CycleListBase::ClearCells() {
    if (!UIOperationHelper::IsPlaying()) return;
    // Raised before the children go, so that any fill or update still awaiting an item finds
    // itself stale when it resumes and touches none of the new state.
    ++m_Epoch;
    itemTypeStart = itemTypeEnd = 0;
    totalCount = 0;
    // Parked children are returned along with the others below, so their counts must not survive.
    deletedItemTypeStart = deletedItemTypeEnd = 0;
    RectTransform& c = *m_Content;
    for (int i = c.ChildCount() - 1; i >= 0; --i) {
        // Returning one child can remove further ones; an index past the shrunken end is passed
        // over.
        if (i >= c.ChildCount()) continue;
        GiveBack(*c.GetChild(i));
    }
    // Whatever was waiting for the source is stale now; the next fill may start at once.
    m_WindowBusy = false;
    m_WindowRerun = false;
}

// Finds the first line that reaches into the view, using the boxes as last measured. The offset is
// negative by the length already scrolled past. With -250, a first line of 100 and later ones of
// 110 including spacing, the walk goes through -150 to -40 and stops at the third line, since 110
// - 40 is above 0.
CycleListBase::ItemAtEdge CycleListBase::GetFirstItem() {
    ItemAtEdge r;
    if (direction == CycleListDirection::Vertical)
        r.offset = m_ViewBounds.max().y - m_ContentBounds.max().y;
    else
        r.offset = m_ContentBounds.min().x - m_ViewBounds.min().x;
    int idx = 0;
    RectTransform* c = m_Content.Get();
    const int perLine = contentConstraintCount();
    if (c && itemTypeEnd > itemTypeStart && c->ChildCount() > 0) {
        float size = GetSize(*static_cast<RectTransform*>(c->GetChild(0)), false);
        // The second condition keeps the walk inside the window, so the last line is the answer
        // even when the content has left the view.
        while (size + r.offset <= 0 && itemTypeStart + idx + perLine < itemTypeEnd) {
            r.offset += size;
            idx += perLine;
            if (idx >= c->ChildCount()) break;
            size = GetSize(*static_cast<RectTransform*>(c->GetChild(idx)), true);
        }
    }
    r.index = itemTypeStart + idx;
    return r;
}

// Mirror of GetFirstItem from the back. The index returned is that of the last item in the line
// found, not of its first.
CycleListBase::ItemAtEdge CycleListBase::GetLastItem() {
    ItemAtEdge r;
    if (direction == CycleListDirection::Vertical)
        r.offset = m_ContentBounds.min().y - m_ViewBounds.min().y;
    else
        r.offset = m_ViewBounds.max().x - m_ContentBounds.max().x;
    int idx = 0;
    RectTransform* c = m_Content.Get();
    const int perLine = contentConstraintCount();
    if (c && itemTypeEnd > itemTypeStart && c->ChildCount() > 0) {
        const int n = c->ChildCount();
        float size = GetSize(*static_cast<RectTransform*>(c->GetChild(n - 1)), false);
        while (size + r.offset <= 0 && itemTypeStart < itemTypeEnd - idx - perLine) {
            r.offset += size;
            idx += perLine;
            if (n - idx - 1 < 0) break;
            size = GetSize(*static_cast<RectTransform*>(c->GetChild(n - idx - 1)), true);
        }
    }
    r.index = itemTypeEnd - idx - 1;
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// The window update

Task<CycleListBase::UpdateItemsResult> CycleListBase::UpdateItems(Bounds viewBounds, Bounds contentBounds) {
    // Makes one pass over the window: a jump if the content lies far outside the view, then lines
    // added at the end and the start, then lines removed at the end and the start. The layout does
    // not run in between, so the loops add up sizes themselves instead of measuring again.
    Handle<CycleListBase> self(this);
    const uint32_t epoch = m_Epoch;
    UpdateItemsResult result{false, viewBounds, contentBounds};
    const int perLine = contentConstraintCount();
    // The call is needed for more than the spacing: it also loads the paddings read further down.
    const float spacing = contentSpacing();
    const float viewSize = GetAbsDimension(Vector2(viewBounds.size().x, viewBounds.size().y));
    const float viewStart = StartEdge(viewBounds), viewEnd = EndEdge(viewBounds);
    const float contentStart = StartEdge(contentBounds), contentEnd = EndEdge(contentBounds);

    // The far jumps park every item and skip whole lines arithmetically.
    const bool itemsPresent = itemTypeEnd > itemTypeStart;
    const float currentSize = GetAbsDimension(Vector2(contentBounds.size().x, contentBounds.size().y));
    const int lines = CurrentLines();
    // Average length of a line. With 5 lines in 540 and spacing 10 it is (540 - 40) / 5 = 100, and
    // the step from line to line is 110.
    const float elementSize = lines > 0 ? (currentSize - spacing * (lines - 1)) / lines : 0;
    const float step = elementSize + spacing;
    // The step is a divisor in both jumps, so a zero, negative or non-finite one rules them out
    // and leaves the work to the line-by-line loops.
    const bool canJump = itemsPresent && lines > 0 && step > 0 && std::isfinite(step);
    // The content has passed the view's start by more than a whole view. With a view of 500 and a
    // gap of 800, floor(800 / 110) skips 7 lines at once instead of fetching and dropping their
    // items.
    if (canJump && viewSize < contentEnd - viewStart) {
        // The highest start that still leaves room for as many items as are shown now: 80 for 20
        // items out of 100. An unbounded list has no such limit, marked by -1.
        const int maxStart = Bounded() ? std::max(0, totalCount - (itemTypeEnd - itemTypeStart)) : -1;
        ReturnToTempPool(true, itemTypeEnd - itemTypeStart);
        itemTypeStart = itemTypeEnd;
        int jump = Mathf::SaturateToInt(std::floor((contentEnd - viewStart) / step));
        // The product is taken in 64 bits because a saturated jump times perLine would overflow an
        // int. The replacement jump may be negative: from a start of 96 with a limit of 80 at 3
        // per line, floor(-16 / 3) = -6 leads back to 78.
        if (maxStart >= 0 &&
            static_cast<int64_t>(itemTypeStart) + static_cast<int64_t>(jump) * perLine > maxStart)
            jump = Mathf::SaturateToInt(std::floor(static_cast<float>(maxStart - itemTypeStart) / perLine));
        itemTypeStart += jump * perLine;
        if (Bounded()) itemTypeStart = std::max(0, itemTypeStart);
        itemTypeEnd = itemTypeStart;
        const float offset = jump * step;
        // The new window has to begin where the skipped lines end. In a forward list the parked
        // lines also vanish from the front of the content, so their length is added to the move.
        m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() -
                                       GetVector(offset + (reverseDirection ? 0 : currentSize)));
        // No measurement is possible before the next layout, so the box is tracked by hand: shrunk
        // to nothing and placed at the old end edge plus the skipped length. The loops below then
        // fill outward from it.
        result.contentBounds.center -= To3(GetVector(offset + currentSize / 2));
        result.contentBounds.SetSize(Vector3());
        result.changed = true;
    } else if (canJump && viewEnd - contentStart > viewSize) {
        // The same jump in the other direction, taken when the content starts more than a view
        // beyond the view's end.
        ReturnToTempPool(false, itemTypeEnd - itemTypeStart);
        itemTypeEnd = itemTypeStart;
        int jump = Mathf::SaturateToInt(std::floor((viewEnd - contentStart) / step));
        // Limits the jump to the whole lines that exist before the window, so the start does not
        // fall below 0.
        if (Bounded() && static_cast<int64_t>(itemTypeStart) - static_cast<int64_t>(jump) * perLine < 0)
            jump = itemTypeStart / perLine;
        itemTypeStart -= jump * perLine;
        if (Bounded()) itemTypeStart = std::max(0, itemTypeStart);
        itemTypeEnd = itemTypeStart;
        const float offset = jump * step;
        m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() +
                                       GetVector(offset + (reverseDirection ? currentSize : 0)));
        result.contentBounds.center += To3(GetVector(offset + currentSize / 2));
        result.contentBounds.SetSize(Vector3());
        result.changed = true;
    }

    // Steps 3 to 6 compare against the boxes as they stand after the jumps.
    const float cStart = StartEdge(result.contentBounds), cEnd = EndEdge(result.contentBounds);
    // The paddings belong to the content box but hold no items. As values grow toward the start,
    // the last item ends at cEnd + endPad and the first begins at cStart - startPad.
    const float endPad =
        direction == CycleListDirection::Vertical ? m_ContentBottomPadding : m_ContentRightPadding;
    const float startPad =
        direction == CycleListDirection::Vertical ? m_ContentTopPadding : m_ContentLeftPadding;

    // The view reaches past the last item. With the view's end at -500, the last item's at -320
    // and lines of 110, the edge moves to -430 and then -540, so two lines are added.
    if (viewEnd < cEnd + endPad) {
        float size = co_await NewItemAtEnd(true);
        // The window was cleared or the list is gone; RunWindowUpdate makes the same test and
        // drops this result.
        if (!Current(self, epoch)) co_return result;
        // A result of -1 signals a failure and must not enter the sum as a length.
        float total = std::max(0.0f, size);
        while (size > 0 && viewEnd < cEnd + endPad - total) {
            size = co_await NewItemAtEnd(true);
            if (!Current(self, epoch)) co_return result;
            if (size > 0) total += size;
        }
        if (total > 0) result.changed = true;
    }
    if (viewStart > cStart - startPad) {
        float size = co_await NewItemAtStart(true);
        if (!Current(self, epoch)) co_return result;
        float total = std::max(0.0f, size);
        while (size > 0 && viewStart > cStart - startPad + total) {
            size = co_await NewItemAtStart(true);
            if (!Current(self, epoch)) co_return result;
            if (size > 0) total += size;
        }
        if (total > 0) result.changed = true;
    }
    // The end edge lies more than threshold beyond the view, so whole lines are removed until the
    // gap is within it again. The sum stands in for the edge's movement, as in the loops that add.
    if (viewEnd > cEnd + threshold + endPad) {
        float size = DeleteItemAtEnd();
        float total = size;
        while (size > 0 && viewEnd > cEnd + threshold + endPad + total) {
            size = DeleteItemAtEnd();
            total += size;
        }
        if (total > 0) result.changed = true;
    }
    if (viewStart < cStart - threshold - startPad) {
        float size = DeleteItemAtStart();
        float total = size;
        while (size > 0 && viewStart < cStart - threshold - startPad - total) {
            size = DeleteItemAtStart();
            total += size;
        }
        if (total > 0) result.changed = true;
    }
    // The removals come after the additions, so in this pass only children parked by a jump can be
    // used again. Those still parked go back to the source now, before the layout is rebuilt.
    if (result.changed) ClearTempPool();
    co_return result;
}

// Refreshes both boxes and, when asked to, lets the window follow them. Without content it stops
// after the view box, and outside play mode it measures without touching the items.
Task<void> CycleListBase::UpdateBounds(bool updateItems) {
    RectTransform* c = m_Content.Get();
    m_ViewBounds = ScrollRectUtil::ViewBounds(ViewRect());
    if (!c) co_return;
    m_ContentBounds = ScrollRectUtil::ContentBoundsIn(ViewRect(), *c);
    if (updateItems && UIOperationHelper::IsPlaying()) {
        if (m_WindowBusy) {
            // The running update takes one more pass at the position as it is then.
            m_WindowRerun = true;
            co_await WaitForWindow();
            co_return;
        }
        co_await RunWindowUpdate();
        co_return;
    }
    UpdateBoundsSync();
}

// Holds the window for as many passes as are asked for and measures afresh for each, since the
// content may have moved while items were awaited.
Task<void> CycleListBase::RunWindowUpdate() {
    Handle<CycleListBase> self(this);
    WindowGuard guard(*this);
    const uint32_t epoch = m_Epoch;
    do {
        // Reset before measuring, so a request that comes in during this pass's awaits is still
        // seen by the loop condition.
        m_WindowRerun = false;
        m_ViewBounds = ScrollRectUtil::ViewBounds(ViewRect());
        m_ContentBounds = ScrollRectUtil::ContentBoundsIn(ViewRect(), *m_Content);
        UpdateItemsResult r = co_await UpdateItems(m_ViewBounds, m_ContentBounds);
        if (!self) co_return;
        if (epoch != m_Epoch) co_return;  // cleared meanwhile: the clear has released the window
        m_ViewBounds = r.viewBounds;
        m_ContentBounds = r.contentBounds;
        // The box carried through UpdateItems does not know the lines added there. The layout is
        // brought up to date first and the content measured again.
        if (r.changed) {
            EnsureLayoutHasRebuilt();
            m_ContentBounds = ScrollRectUtil::ContentBoundsIn(ViewRect(), *m_Content);
        }
        UpdateBoundsSync();
    } while (m_WindowRerun);
}

// Measures and corrects the boxes but starts no window update, so it can be called from layout
// callbacks and position getters.
void CycleListBase::UpdateBounds() {
    m_ViewBounds = ScrollRectUtil::ViewBounds(ViewRect());
    if (!m_Content) return;
    m_ContentBounds = ScrollRectUtil::ContentBoundsIn(ViewRect(), *m_Content);
    UpdateBoundsSync();
}

// Works on the boxes as they stand, without measuring: adjusts the content box to the view by the
// content's pivot and, for a clamped list, moves content that has left its limits back.
void CycleListBase::UpdateBoundsSync() {
    RectTransform* c = m_Content.Get();
    if (!c) return;
    Vector3 contentSize = m_ContentBounds.size();
    Vector3 contentPos = m_ContentBounds.center;
    const Vector2 pivot = c->Pivot();
    ScrollRectUtil::AdjustBounds(m_ViewBounds, pivot, contentSize, contentPos);
    m_ContentBounds.SetSize(contentSize);
    m_ContentBounds.center = contentPos;
    if (m_MovementType == MovementType::Clamped) {
        const Vector2 delta = ScrollRectUtil::ClampCorrection(m_ViewBounds, m_ContentBounds);
        // A negligible correction is dropped, so the position is not written again for rounding
        // noise.
        if (delta.sqrMagnitude() > Mathf::Epsilon) {
            Vector2 pos = c->AnchoredPosition();
            Vector3 moved = contentPos;
            if (m_Horizontal) {
                pos.x += delta.x;
                moved.x += delta.x;
            }
            if (m_Vertical) {
                pos.y += delta.y;
                moved.y += delta.y;
            }
            c->SetAnchoredPosition(pos);
            // The box must follow the content's move, so it is adjusted once more around the moved
            // centre; otherwise the stored bounds would disagree with the anchored position.
            contentSize = m_ContentBounds.size();
            ScrollRectUtil::AdjustBounds(m_ViewBounds, pivot, contentSize, moved);
            m_ContentBounds.SetSize(contentSize);
            m_ContentBounds.center = moved;
        }
    }
}

// Forces a canvas update if lines changed since the last one. During a running rebuild it does
// nothing, because the forced update would start inside itself. Rebuild sets the flag again after
// layout.
void CycleListBase::EnsureLayoutHasRebuilt() {
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        CanvasUpdateRegistry::ForceUpdateCanvases();
}

// ---------------------------------------------------------------------------------------------------------
// Movement

void CycleListBase::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = m_Content.Get();
    if (!c) return;
    const Vector2 current = c->AnchoredPosition();
    // An axis that may not scroll keeps its current position, whatever the caller computed for it.
    if (!m_Horizontal) position.x = current.x;
    if (!m_Vertical) position.y = current.y;
    // The limit applies to the squared distance, so moves up to about 0.03 are ignored and start
    // no window update.
    if ((position - current).sqrMagnitude() > 0.001f) {
        c->SetAnchoredPosition(position);
        // Not awaited: the content moves at once, and missing items follow when the source
        // delivers them.
        UpdateBounds(true).Forget();
    }
}

// Pressing on a gliding list stops it, even when no drag follows.
void CycleListBase::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (!IsPrimary(eventData)) return;
    m_Velocity = Vector2();
}

// Records where the pointer and the content are at the start. OnDrag works from these two points
// and not from the previous event, so rounding does not add up.
void CycleListBase::OnBeginDrag(PointerEventData& eventData) {
    if (!IsPrimary(eventData) || !IsActiveAndEnabled() || !m_Content) return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2();
    platform::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        ViewRect(), eventData.position, eventData.pressEventCamera, m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->AnchoredPosition();
    m_Dragging = true;
}

// The velocity gathered during the drag is left in place, and LateUpdate goes on from it as
// inertia.
void CycleListBase::OnEndDrag(PointerEventData& eventData) {
    if (!IsPrimary(eventData)) return;
    m_Dragging = false;
}

void CycleListBase::OnDrag(PointerEventData& eventData) {
    if (!m_Dragging || !IsPrimary(eventData) || !IsActiveAndEnabled() || !m_Content) return;
    Vector2 localCursor;
    if (!platform::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            ViewRect(), eventData.position, eventData.pressEventCamera, localCursor))
        return;
    UpdateBounds();
    // A content that started at 100 and a pointer that went from 20 to 50 give 130. Lines added or
    // removed meanwhile have shifted m_ContentStartPosition, so the sum still holds.
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    const Vector2 offset = CalculateOffset(position - m_Content->AnchoredPosition());
    // First pulls the content back fully to its limit. An elastic list then gets part of the
    // overshoot back through RubberDelta, so it yields but lags behind the pointer.
    position += offset;
    if (m_MovementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= ScrollRectUtil::RubberDelta(offset.x, m_ViewBounds.size().x);
        if (offset.y != 0) position.y -= ScrollRectUtil::RubberDelta(offset.y, m_ViewBounds.size().y);
    }
    SetContentAnchoredPosition(position);
}

void CycleListBase::OnScroll(PointerEventData& data) {
    if (!IsActiveAndEnabled() || !m_Content) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data.scrollDelta;
    // A positive wheel value must lower the content's y, which brings earlier items into a
    // vertical list.
    delta.y *= -1;
    if (m_Vertical && !m_Horizontal) {
        // A list that scrolls on one axis takes the stronger of the two wheel values, so a delta
        // of (3, 1) moves a vertical list by 3.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Stays set until the end of the next LateUpdate, where it makes the elastic return three
    // times slower.
    if (data.IsScrolling()) m_Scrolling = true;
    const Vector2 anchored = m_Content->AnchoredPosition();
    Vector2 position = anchored + delta * m_ScrollSensitivity;
    // An elastic list may go past its limit here; LateUpdate brings it back.
    if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - anchored);
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

Vector2 CycleListBase::CalculateOffset(Vector2 delta) const {
    Vector2 offset = ScrollRectUtil::CalculateOffset(m_ViewBounds, m_ContentBounds, m_Horizontal, m_Vertical,
                                                     m_MovementType, delta);
    // The content holds only the window: an edge is the list's edge only where no further data lies
    // beyond it. Elsewhere the window update brings the next items in, and pulling back (or rubber-banding)
    // there would make the content lag behind the pointer.
    const float along = GetDimension(offset);
    // A positive value means a gap at the start side. With a window of 20 to 39 out of 100 such a
    // gap is no limit, as 20 items lie before it, and the correction is dropped. With a start of 0
    // it stays.
    if (along != 0 && itemTypeEnd > itemTypeStart) {
        const bool startSide = along > 0;
        const bool moreBeyond = !Bounded() || (startSide ? itemTypeStart > 0 : itemTypeEnd < totalCount);
        if (moreBeyond) {
            // Just the scroll axis is cleared; a correction across it has nothing to do with
            // further items.
            if (direction == CycleListDirection::Vertical)
                offset.y = 0;
            else
                offset.x = 0;
        }
    }
    return offset;
}

// Advances inertia and spring-back for one frame, derives velocity from a running drag and passes
// changes on to the scrollbars and listeners. The layout is settled and measured first, because
// the offset depends on current boxes.
void CycleListBase::LateUpdate() {
    RectTransform* c = m_Content.Get();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps the list moving while the game's time is slowed or paused.
    const float dt = platform::CurrentClock().UnscaledDeltaTime();
    const Vector2 offset = CalculateOffset(Vector2());
    if (!m_Dragging && (!IsZero(offset) || !IsZero(m_Velocity))) {
        const Vector2 anchored = c->AnchoredPosition();
        Vector2 position = anchored;
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? position.x : position.y;
            float& v = axis == 0 ? m_Velocity.x : m_Velocity.y;
            const float o = axis == 0 ? offset.x : offset.y;
            if (m_MovementType == MovementType::Elastic && o != 0) {
                float speed = v;
                float smoothTime = m_Elasticity;
                if (m_Scrolling) smoothTime *= 3.0f;
                // Eases toward the limit, which lies at p + o, and carries the speed from frame to
                // frame. A speed below 1 is cut to 0 so the movement comes to rest.
                p = Mathf::SmoothDamp(p, p + o, speed, smoothTime, Mathf::Infinity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                v = speed;
            } else if (m_Inertia) {
                // Raising the rate to the power of dt makes the slowdown independent of the frame
                // rate: a rate of 0.1 leaves a tenth of the speed after one second, however many
                // frames that took.
                v *= std::pow(m_DecelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - anchored);
        SetContentAnchoredPosition(position);
    }
    // Blends the measured speed in gradually: a frame of 0.02 s gives the new value a weight of
    // 0.2. Shifts for added or removed lines are already in m_PrevPosition, so they do not count
    // as movement. The test on dt guards the division.
    if (m_Dragging && m_Inertia && dt > 0) {
        const Vector2 newVelocity = (c->AnchoredPosition() - m_PrevPosition) / dt;
        m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, dt * 10);
    }
    // Listeners hear of a change in view, content box or position, not of every frame.
    if (!(m_ViewBounds == m_PrevViewBounds) || !(m_ContentBounds == m_PrevContentBounds) ||
        !(c->AnchoredPosition() == m_PrevPosition)) {
        UpdateScrollbars(offset);
        m_OnValueChanged.Invoke(normalizedPosition());
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    m_Scrolling = false;
}

void CycleListBase::UpdatePrevData() {
    m_PrevPosition = m_Content ? m_Content->AnchoredPosition() : Vector2();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// ---------------------------------------------------------------------------------------------------------
// Position estimates and the normalized position

CycleListBase::OffsetAndSize CycleListBase::GetVerticalOffsetAndSize() {
    // Estimates the whole list from the lines present: its total height, and the y its top would
    // have in view space. Lines of 100 with spacing 10, 50 in total and 10 before the window, give
    // 50 * 100 + 49 * 10 = 5490 and a top 1100 above the content's.
    OffsetAndSize r;
    const int perLine = contentConstraintCount();
    const float spacing = contentSpacing();
    const int totalLines = CeilDiv(totalCount, perLine);
    const int startLines = CeilDiv(itemTypeStart, perLine);
    // A size helper supplies summed line sizes, so lines of unequal height need no average.
    if (sizeHelper) {
        r.totalSize = sizeHelper->GetItemsSize(totalLines).y + spacing * (totalLines - 1);
        r.offset = m_ContentBounds.max().y + sizeHelper->GetItemsSize(startLines).y + spacing * startLines;
        return r;
    }
    const int lines = CeilDiv(itemTypeEnd - itemTypeStart, perLine);
    // Without lines there is no average to take, and r goes back as it was created. Callers test
    // the total before they divide by it.
    if (lines <= 0) return r;
    const float elementSize = (m_ContentBounds.size().y - spacing * (lines - 1)) / lines;
    r.totalSize = elementSize * totalLines + spacing * (totalLines - 1);
    r.offset = m_ContentBounds.max().y + elementSize * startLines + spacing * startLines;
    return r;
}

// The same estimate for x. Earlier items lie to the left, so the lengths before the window are
// subtracted.
CycleListBase::OffsetAndSize CycleListBase::GetHorizonalOffsetAndSize() {
    OffsetAndSize r;
    const int perLine = contentConstraintCount();
    const float spacing = contentSpacing();
    const int totalLines = CeilDiv(totalCount, perLine);
    const int startLines = CeilDiv(itemTypeStart, perLine);
    if (sizeHelper) {
        r.totalSize = sizeHelper->GetItemsSize(totalLines).x + spacing * (totalLines - 1);
        r.offset = m_ContentBounds.min().x - sizeHelper->GetItemsSize(startLines).x - spacing * startLines;
        return r;
    }
    const int lines = CeilDiv(itemTypeEnd - itemTypeStart, perLine);
    if (lines <= 0) return r;
    const float elementSize = (m_ContentBounds.size().x - spacing * (lines - 1)) / lines;
    r.totalSize = elementSize * totalLines + spacing * (totalLines - 1);
    r.offset = m_ContentBounds.min().x - elementSize * startLines - spacing * startLines;
    return r;
}

float CycleListBase::horizontalNormalizedPosition() {
    UpdateBounds();
    // Returns the middle when no position can be told, because the total is not positive or no
    // item is present.
    if (totalCount <= 0 || itemTypeEnd <= itemTypeStart) return 0.5f;
    const OffsetAndSize e = GetHorizonalOffsetAndSize();
    // Written as a negation so that a NaN total is caught along with zero and negative ones.
    if (!(e.totalSize > 0)) return 0.5f;
    const float viewMin = m_ViewBounds.min().x;
    const float viewSize = m_ViewBounds.size().x;
    if (e.totalSize <= viewSize) return viewMin > e.offset ? 1.0f : 0.0f;
    // Length scrolled over length that can be scrolled: with a total of 5490, a view of 490 and
    // the list's start 1250 left of the view, 1250 / 5000 = 0.25. The first item is at 0.
    return (viewMin - e.offset) / (e.totalSize - viewSize);
}

float CycleListBase::verticalNormalizedPosition() {
    UpdateBounds();
    if (totalCount <= 0 || itemTypeEnd <= itemTypeStart) return 0.5f;
    const OffsetAndSize e = GetVerticalOffsetAndSize();
    if (!(e.totalSize > 0)) return 0.5f;
    const float viewMax = m_ViewBounds.max().y;
    const float viewSize = m_ViewBounds.size().y;
    if (e.totalSize <= viewSize) return e.offset > viewMax ? 1.0f : 0.0f;
    // Here too 0 means the first item, at the top, because the list's top rises above the view's
    // as later items come in.
    return (e.offset - viewMax) / (e.totalSize - viewSize);
}

Vector2 CycleListBase::normalizedPosition() {
    return Vector2(horizontalNormalizedPosition(), verticalNormalizedPosition());
}

void CycleListBase::SetNormalizedPositionXY(Vector2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// Inverse of the two getters: works out where the list's start should lie for the value and moves
// the content by the difference. Without items or a positive total there is nothing to measure by,
// and the call does nothing.
void CycleListBase::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = m_Content.Get();
    if (!c || totalCount <= 0 || itemTypeEnd <= itemTypeStart) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 anchored = c->AnchoredPosition();
    float p = axis == 0 ? anchored.x : anchored.y;
    const float current = p;
    if (axis == 0) {
        const OffsetAndSize e = GetHorizonalOffsetAndSize();
        const float viewSize = m_ViewBounds.size().x;
        // For a value of 0.5 over a scrollable 5000 with the view starting at 0, the list should
        // start at -2500. If it starts at -1250 now, p falls by 1250.
        if (e.totalSize >= viewSize) p += m_ViewBounds.min().x - value * (e.totalSize - viewSize) - e.offset;
    } else {
        const OffsetAndSize e = GetVerticalOffsetAndSize();
        const float viewSize = m_ViewBounds.size().y;
        if (e.totalSize >= viewSize) p -= e.offset - value * (e.totalSize - viewSize) - m_ViewBounds.max().y;
    }
    // A value that asks for the place already held changes nothing and leaves the velocity alone.
    // A real move ends the inertia on that axis, which would otherwise carry the content off
    // again.
    if (std::fabs(p - current) > 0.01f) {
        if (axis == 0) {
            anchored.x = p;
            m_Velocity.x = 0;
        } else {
            anchored.y = p;
            m_Velocity.y = 0;
        }
        c->SetAnchoredPosition(anchored);
        UpdateBounds(true).Forget();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Scrollbars and layout

void CycleListBase::UpdateScrollbars(Vector2 offset) {
    // Sets each bar's length to the visible share of the estimated list. An overshoot shortens it:
    // a view of 500 pulled 50 too far in a list of 4500 gives 450 / 4500 = 0.1. Without items the
    // bar fills its track.
    const bool hasItems = itemTypeEnd > itemTypeStart;
    if (platform::ui::Scrollbar* bar = m_HorizontalScrollbar.Get()) {
        const OffsetAndSize e = GetHorizonalOffsetAndSize();
        if (m_ContentBounds.size().x > 0 && totalCount > 0 && hasItems && e.totalSize > 0)
            bar->SetSize(Mathf::Clamp01((m_ViewBounds.size().x - std::fabs(offset.x)) / e.totalSize));
        else
            bar->SetSize(1);
        bar->SetValue(horizontalNormalizedPosition());
    }
    if (platform::ui::Scrollbar* bar = m_VerticalScrollbar.Get()) {
        const OffsetAndSize e = GetVerticalOffsetAndSize();
        if (m_ContentBounds.size().y > 0 && totalCount > 0 && hasItems && e.totalSize > 0)
            bar->SetSize(Mathf::Clamp01((m_ViewBounds.size().y - std::fabs(offset.y)) / e.totalSize));
        else
            bar->SetSize(1);
        bar->SetValue(verticalNormalizedPosition());
    }
}

// The content holds only the window: along the scroll axis the estimated whole list is what may need
// scrolling, or a list filled to just its viewport would hide its scrollbar.
bool CycleListBase::HScrollingNeeded() {
    if (!UIOperationHelper::IsPlaying()) return true;
    float size = m_ContentBounds.size().x;
    if (direction == CycleListDirection::Horizontal && itemTypeEnd > itemTypeStart)
        size = std::max(size, GetHorizonalOffsetAndSize().totalSize);
    // The small margin keeps rounding from switching the scrollbar on and off.
    return size > m_ViewBounds.size().x + 0.01f;
}

bool CycleListBase::VScrollingNeeded() {
    if (!UIOperationHelper::IsPlaying()) return true;
    float size = m_ContentBounds.size().y;
    if (direction == CycleListDirection::Vertical && itemTypeEnd > itemTypeStart)
        size = std::max(size, GetVerticalOffsetAndSize().totalSize);
    return size > m_ViewBounds.size().y + 0.01f;
}

void CycleListBase::UpdateScrollbarVisibility() {
    auto apply = [](platform::ui::Scrollbar* bar, ScrollbarVisibility vis, bool needed, bool movable) {
        if (!bar || vis == ScrollbarVisibility::Permanent) return;
        const bool active = needed && movable;
        // LateUpdate comes here every frame, so the object is switched only when its state
        // differs.
        if (bar->GetSceneObject()->ActiveSelf() != active) bar->GetSceneObject()->SetActive(active);
    };
    apply(m_HorizontalScrollbar.Get(), m_HorizontalScrollbarVisibility, HScrollingNeeded(), m_Horizontal);
    apply(m_VerticalScrollbar.Get(), m_VerticalScrollbarVisibility, VScrollingNeeded(), m_Vertical);
}

// Collects what the two layout callbacks need. Rebuild calls it before layout, so a changed bar or
// viewport takes effect with the next rebuild.
void CycleListBase::UpdateCachedData() {
    Transform& own = Component::GetTransform();
    m_HorizontalScrollbarRect =
        m_HorizontalScrollbar
            ? Handle<RectTransform>(m_HorizontalScrollbar->GetSceneObject()->GetRectTransform())
            : Handle<RectTransform>();
    m_VerticalScrollbarRect =
        m_VerticalScrollbar ? Handle<RectTransform>(m_VerticalScrollbar->GetSceneObject()->GetRectTransform())
                            : Handle<RectTransform>();
    // Expanding the view works by anchors relative to this object, so view and bars must be its
    // direct children. A missing bar does not stand in the way, but a missing viewport does, since
    // the list's own rect is not its own child.
    const bool viewIsChild = ViewRect().Parent() == &own;
    const bool hIsChild = !m_HorizontalScrollbarRect || m_HorizontalScrollbarRect->Parent() == &own;
    const bool vIsChild = !m_VerticalScrollbarRect || m_VerticalScrollbarRect->Parent() == &own;
    const bool allAreChildren = viewIsChild && hIsChild && vIsChild;
    m_HSliderExpand = allAreChildren && m_HorizontalScrollbarRect &&
                      m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && m_VerticalScrollbarRect &&
                      m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HSliderHeight = m_HorizontalScrollbarRect ? m_HorizontalScrollbarRect->GetRect().height : 0;
    m_VSliderWidth = m_VerticalScrollbarRect ? m_VerticalScrollbarRect->GetRect().width : 0;
}

// Fits the view around auto-hiding bars. The view is stretched over the whole list first and then
// reduced for each bar that proves necessary, with fresh measurements in between, because each bar
// takes space from the other axis.
void CycleListBase::SetLayoutHorizontal() {
    m_Tracker.Clear();
    RectTransform& view = ViewRect();
    if (m_HSliderExpand || m_VSliderExpand) {
        m_Tracker.Add(this, view,
                      DrivenTransformProperties::Anchors | DrivenTransformProperties::SizeDelta |
                          DrivenTransformProperties::AnchoredPosition);
        view.SetAnchorMin(Vector2(0, 0));
        view.SetAnchorMax(Vector2(1, 1));
        view.SetSizeDelta(Vector2());
        view.SetAnchoredPosition(Vector2());
        if (m_Content) LayoutRebuilder::ForceRebuildLayoutImmediate(*m_Content);
        UpdateBounds();
    }
    if (m_VSliderExpand && VScrollingNeeded()) {
        // A bar 20 wide with a spacing of 5 makes the view 25 narrower. The content may reflow at
        // that width, so it is rebuilt before the horizontal check.
        view.SetSizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view.SizeDelta().y));
        if (m_Content) LayoutRebuilder::ForceRebuildLayoutImmediate(*m_Content);
        UpdateBounds();
    }
    if (m_HSliderExpand && HScrollingNeeded()) {
        view.SetSizeDelta(Vector2(view.SizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)));
        UpdateBounds();
    }
    // The horizontal bar has just cost height, which may make vertical scrolling necessary after
    // all. The test on the size finds the case where the width has not been reduced yet.
    if (m_VSliderExpand && VScrollingNeeded() && view.SizeDelta().x == 0 && view.SizeDelta().y < 0) {
        view.SetSizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view.SizeDelta().y));
    }
}

// Stretches each expanding bar along its side and shortens it where the other one is shown, so the
// two do not overlap in the corner. It relies on the view size that SetLayoutHorizontal has set.
void CycleListBase::SetLayoutVertical() {
    if (RectTransform* h = m_HorizontalScrollbarRect.Get(); h && m_HSliderExpand) {
        m_Tracker.Add(this, *h,
                      DrivenTransformProperties::AnchorMinX | DrivenTransformProperties::AnchorMaxX |
                          DrivenTransformProperties::SizeDeltaX |
                          DrivenTransformProperties::AnchoredPositionX);
        h->SetAnchorMin(Vector2(0, h->AnchorMin().y));
        h->SetAnchorMax(Vector2(1, h->AnchorMax().y));
        h->SetAnchoredPosition(Vector2(0, h->AnchoredPosition().y));
        const bool vShown = m_VSliderExpand && VScrollingNeeded();
        h->SetSizeDelta(
            Vector2(vShown ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0, h->SizeDelta().y));
    }
    if (RectTransform* v = m_VerticalScrollbarRect.Get(); v && m_VSliderExpand) {
        m_Tracker.Add(this, *v,
                      DrivenTransformProperties::AnchorMinY | DrivenTransformProperties::AnchorMaxY |
                          DrivenTransformProperties::SizeDeltaY |
                          DrivenTransformProperties::AnchoredPositionY);
        v->SetAnchorMin(Vector2(v->AnchorMin().x, 0));
        v->SetAnchorMax(Vector2(v->AnchorMax().x, 1));
        v->SetAnchoredPosition(Vector2(v->AnchoredPosition().x, 0));
        const bool hShown = m_HSliderExpand && HScrollingNeeded();
        v->SetSizeDelta(
            Vector2(v->SizeDelta().x, hShown ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0));
    }
    UpdateBounds();
}

// Brings the stored state in line with the layout: the bar data before it, boxes and scrollbars
// after it. Storing the previous state keeps LateUpdate from reporting the layout's own changes as
// a scroll.
void CycleListBase::Rebuild(CanvasUpdate executing) {
    if (executing == CanvasUpdate::Prelayout) UpdateCachedData();
    if (executing == CanvasUpdate::PostLayout) {
        UpdateBounds();
        UpdateScrollbars(Vector2());
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

// Marks just the layout, which is enough for a spacing change, as the layout callbacks read the
// spacing directly.
void CycleListBase::SetDirty() {
    if (!IsActiveAndEnabled()) return;
    if (RectTransform* r = GetSceneObject()->GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

// Registers the hook too, so that Rebuild refreshes the stored bar data. Setters that change what
// UpdateCachedData looks at need this one. An inactive list skips both steps and catches up in
// OnEnable.
void CycleListBase::SetDirtyCaching() {
    if (!IsActiveAndEnabled()) return;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(m_CanvasHook);
    SetDirty();
}

void CycleListBase::OnScrollbarValue(int axis, float value) {
    SetNormalizedPosition(value, axis);
}

void CycleListBase::SetViewport(RectTransform* rect) {
    m_Viewport = Handle<RectTransform>(rect);
    SetDirtyCaching();
}

void CycleListBase::ListenToScrollbar(int axis) {
    Subscription& listener = axis == 0 ? m_HorizontalListener : m_VerticalListener;
    // The old subscription is dropped first, even if no bar follows, so a replaced bar can no
    // longer move the list. A disabled list does not subscribe; OnEnable calls this again for both
    // axes.
    listener = Subscription();
    platform::ui::Scrollbar* bar = (axis == 0 ? m_HorizontalScrollbar : m_VerticalScrollbar).Get();
    if (bar && IsActiveAndEnabled())
        listener = bar->onValueChanged.Subscribe([this, axis](float v) { OnScrollbarValue(axis, v); });
}

void CycleListBase::SetHorizontalScrollbar(platform::ui::Scrollbar* bar) {
    m_HorizontalScrollbar = Handle<platform::ui::Scrollbar>(bar);
    ListenToScrollbar(0);
    SetDirtyCaching();
}

void CycleListBase::SetVerticalScrollbar(platform::ui::Scrollbar* bar) {
    m_VerticalScrollbar = Handle<platform::ui::Scrollbar>(bar);
    ListenToScrollbar(1);
    SetDirtyCaching();
}

void CycleListBase::SetHorizontalScrollbarVisibility(ScrollbarVisibility v) {
    m_HorizontalScrollbarVisibility = v;
    SetDirtyCaching();
}

void CycleListBase::SetVerticalScrollbarVisibility(ScrollbarVisibility v) {
    m_VerticalScrollbarVisibility = v;
    SetDirtyCaching();
}

void CycleListBase::SetHorizontalScrollbarSpacing(float v) {
    m_HorizontalScrollbarSpacing = v;
    SetDirty();
}

void CycleListBase::SetVerticalScrollbarSpacing(float v) {
    m_VerticalScrollbarSpacing = v;
    SetDirty();
}

void CycleListBase::OnEnable() {
    ListenToScrollbar(0);
    ListenToScrollbar(1);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(m_CanvasHook);
    SetDirty();
}

// Undoes OnEnable and ends drag and inertia, so that the list does not resume them when enabled
// again. The items stay in place.
void CycleListBase::OnDisable() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(m_CanvasHook);
    m_HorizontalListener = Subscription();
    m_VerticalListener = Subscription();
    m_Dragging = false;
    m_Scrolling = false;
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = Vector2();
    // Marked directly, because SetDirty returns without effect for a list that is not active and
    // enabled.
    if (RectTransform* r = GetSceneObject()->GetRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

// ---------------------------------------------------------------------------------------------------------
// Scroll to a cell

Bounds CycleListBase::GetBounds4Item(int index) const {
    // Item 23 with a window starting at 20 is child 3. This holds while no children are parked in
    // front. An index outside the window yields an empty box.
    RectTransform* c = m_Content.Get();
    if (!c) return Bounds();
    const int pos = index - itemTypeStart;
    if (pos < 0 || pos >= c->ChildCount()) return Bounds();
    return ScrollRectUtil::ContentBoundsIn(ViewRect(), *static_cast<RectTransform*>(c->GetChild(pos)));
}

Task<void> CycleListBase::ScrollToCell(int index, float speed) {
    if (Bounded() && (index < 0 || index >= totalCount)) {
        Logger::LogError("invalid index {0}", index);
        co_return;
    }
    // A new number ends any earlier scroll, which compares its own after each wait. An invalid
    // index returns before this and leaves a running scroll alone.
    const uint32_t generation = ++m_ScrollGeneration;
    // Without a positive speed the list jumps by a refill instead of moving there.
    if (speed <= 0) {
        co_await RefillCells(index, 0);
        co_return;
    }
    co_await ScrollToCellRoutine(index, speed, generation);
}

// Turns a time into a speed by estimating the distance from the line now at the view's edge, then
// scrolls as ScrollToCell does.
Task<void> CycleListBase::ScrollToCellWithinTime(int index, float time) {
    if (Bounded() && (index < 0 || index >= totalCount)) {
        Logger::LogError("invalid index {0}", index);
        co_return;
    }
    const uint32_t generation = ++m_ScrollGeneration;
    // Without present lines there is nothing to measure the distance by.
    if (time <= 0 || CurrentLines() <= 0) {
        co_await RefillCells(index, 0);
        co_return;
    }
    const ItemAtEdge current = reverseDirection ? GetLastItem() : GetFirstItem();
    const int perLine = contentConstraintCount();
    const int targetLine = index / perLine;
    const int currentLine = current.index / perLine;
    const float spacing = contentSpacing();
    float dist;
    if (targetLine == currentLine) {
        dist = current.offset;
    } else if (sizeHelper) {
        dist = GetDimension(sizeHelper->GetItemsSize(current.index) - sizeHelper->GetItemsSize(index)) +
               spacing * (currentLine - targetLine - 1) + current.offset;
    } else {
        const int lines = CurrentLines();
        const float elementSize =
            (GetAbsDimension(Vector2(m_ContentBounds.size().x, m_ContentBounds.size().y)) -
             spacing * (lines - 1)) /
            lines;
        dist = elementSize * (currentLine - targetLine) + spacing * (currentLine - targetLine - 1) -
               current.offset;
    }
    // The sign is dropped because the routine picks the direction anew each frame. A distance of
    // 1000 in 2 seconds gives a speed of 500.
    const float speed = std::fabs(dist) / time;
    // A zero speed would make no progress and a non-finite one no sensible step, so the list is
    // refilled at the target.
    if (speed == 0 || !std::isfinite(speed)) {
        co_await RefillCells(index, 0);
        co_return;
    }
    co_await ScrollToCellRoutine(index, speed, generation);
}

// Moves the content a little each frame until the item's leading edge meets the view's, or the
// trailing edges meet in reverse. A newer scroll or the end of the list stops it silently.
Task<void> CycleListBase::ScrollToCellRoutine(int index, float speed, uint32_t generation) {
    Handle<CycleListBase> self(this);
    for (;;) {
        co_await NextFrame();
        if (!self || generation != m_ScrollGeneration) co_return;
        // A drag pauses the scroll but does not cancel it.
        if (m_Dragging) continue;
        const float frameMove = platform::CurrentClock().DeltaTime() * speed;
        float move = 0;
        bool last = false;
        // An item outside the window has no box to measure, so the list moves at full speed toward
        // it until the window includes it.
        if (index < itemTypeStart) {
            move = -frameMove;
        } else if (index >= itemTypeEnd) {
            move = frameMove;
        } else {
            m_ViewBounds = ScrollRectUtil::ViewBounds(ViewRect());
            const Bounds item = GetBounds4Item(index);
            float offset;
            // The signed distance still to go, positive toward later items: with the view's top at
            // 0 and the item's at -300 it is 300.
            if (direction == CycleListDirection::Vertical)
                offset = reverseDirection ? m_ViewBounds.min().y - item.min().y
                                          : m_ViewBounds.max().y - item.max().y;
            else
                offset = reverseDirection ? item.max().x - m_ViewBounds.max().x
                                          : item.min().x - m_ViewBounds.min().x;
            if (Bounded()) {
                // No data follows and the last item is fully in view, so the target cannot come
                // closer to the edge without opening a gap behind the list. The scroll ends where
                // it is.
                if (offset > 0 && itemTypeEnd == totalCount && !reverseDirection) {
                    const Bounds lastBox = GetBounds4Item(itemTypeEnd - 1);
                    const bool inside = direction == CycleListDirection::Vertical
                                            ? lastBox.min().y >= m_ViewBounds.min().y
                                            : lastBox.max().x <= m_ViewBounds.max().x;
                    if (inside) break;
                } else if (offset < 0 && itemTypeStart == 0 && reverseDirection) {
                    const Bounds firstBox = GetBounds4Item(0);
                    const bool inside = direction == CycleListDirection::Vertical
                                            ? firstBox.max().y <= m_ViewBounds.max().y
                                            : firstBox.min().x >= m_ViewBounds.min().x;
                    if (inside) break;
                }
            }
            // The last step covers just the remaining distance, so the item is not overshot and
            // then approached from the other side.
            if (std::fabs(offset) < frameMove) {
                move = offset;
                last = true;
            } else {
                move = Mathf::Sign(offset) * frameMove;
            }
        }
        if (move != 0) {
            const Vector2 d = GetVector(move);
            m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + d);
            // The remembered positions move along, so a drag that begins or goes on later does not
            // take this move for its own.
            m_PrevPosition += d;
            m_ContentStartPosition += d;
            // Awaited, unlike after a drag, so the next step sees the items this move has brought
            // into the window.
            co_await UpdateBounds(true);
            if (!self || generation != m_ScrollGeneration) co_return;
        }
        if (last) break;
    }
    // Reached on arrival alone. A scroll replaced by a newer one returns earlier, so it does not
    // stop the movement of its successor.
    StopMovement();
    UpdatePrevData();
}

KAVO_COMPONENT(CycleListBase, platform::Behaviour);

}  // namespace kavo
