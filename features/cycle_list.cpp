/*
 * Supplies and takes back list items in two ways. The CycleList functions keep removed children
 * under the content as parked runs at its front and back, known just by two counts, and rebind
 * them before asking the source for more. The CycleListMulti functions hand removed children back
 * at once and leave both counts alone. A fill calls ReturnToTempPool, then GetFromTempPool for
 * each new item, then ClearTempPool for what is left.
 */
#include "features/cycle_list.h"

#include "foundation/logger.h"
#include "platform/document/serialized_fields.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using platform::Transform;

namespace detail {

// A cell of 80 with spacing 10 under a content scale of 0.5 counts 45, as the spacing is scaled
// along with the size.
float CycleItemSize(platform::layout::GridLayoutGroup* grid, float spacing, const RectTransform& content,
                    RectTransform& item, bool vertical) {
    float size;
    if (grid)
        size = vertical ? grid->CellSize().y : grid->CellSize().x;
    else
        size = vertical ? platform::layout::LayoutUtility::GetPreferredHeight(item)
                        : platform::layout::LayoutUtility::GetPreferredWidth(item);
    const Vector3 scale = content.LocalScale();
    return (spacing + size) * (vertical ? scale.y : scale.x);
}

void ReportWrongCycleGrid(const std::string& name, bool vertical) {
    Logger::LogError("[CycleList] " + name +
                     (vertical ? " 不支持的GridLayoutGroup约束 必须使用 FixedColumnCount"
                               : " 不支持的GridLayoutGroup约束 必须使用 FixedRowCount"));
}

}  // namespace detail

void CycleList::ProvideData(Transform& transform, int index) {
    if (dataSource) dataSource->ProvideData(transform, index);
}

Task<RectTransform*> CycleList::GetFromTempPool(int itemIdx) {
    RectTransform& c = *content();
    RectTransform* item = nullptr;
    if (deletedItemTypeStart > 0) {
        deletedItemTypeStart -= 1;
        item = static_cast<RectTransform*>(c.GetChild(0));
        // With 2 parked in front and a window of items 10 to 14, item 15 leaves 1 parked and goes
        // to slot 15 - 10 + 1 = 6, right behind the window.
        item->SetSiblingIndex(itemIdx - itemTypeStart + deletedItemTypeStart);
    } else if (deletedItemTypeEnd > 0) {
        deletedItemTypeEnd -= 1;
        item = static_cast<RectTransform*>(c.GetChild(c.ChildCount() - 1));
        item->SetSiblingIndex(itemIdx - itemTypeStart + deletedItemTypeStart);
    } else {
        Handle<CycleListBase> self(this);
        item = co_await TakeFromSource(itemIdx);
        // The await may outlast the list, so the handle is tested before ProvideData reads a
        // member.
        if (!self || !item) co_return nullptr;
    }
    ProvideData(*item, itemIdx);
    co_return item;
}

void CycleList::ReturnToTempPool(bool fromStart, int count) {
    if (fromStart)
        deletedItemTypeStart += count;
    else
        deletedItemTypeEnd += count;
}

void CycleList::ClearTempPool() {
    RectTransform& c = *content();
    // Walks from the highest index down, so a child that leaves does not shift those still to go.
    for (int i = deletedItemTypeStart - 1; i >= 0; --i)
        if (i < c.ChildCount()) GiveBack(*c.GetChild(i));
    deletedItemTypeStart = 0;
    const int children = c.ChildCount();
    for (int i = children - 1; i >= children - deletedItemTypeEnd && i >= 0; --i)
        if (i < c.ChildCount()) GiveBack(*c.GetChild(i));
    deletedItemTypeEnd = 0;
}

void CycleListMulti::ProvideData(Transform& transform, int index) {
    if (dataSource) dataSource->ProvideData(transform, index);
}

Task<RectTransform*> CycleListMulti::GetFromTempPool(int itemIdx) {
    Handle<CycleListBase> self(this);
    RectTransform* item = co_await TakeFromSource(itemIdx);
    if (!self || !item) co_return nullptr;
    ProvideData(*item, itemIdx);
    co_return item;
}

void CycleListMulti::ReturnToTempPool(bool fromStart, int count) {
    RectTransform& c = *content();
    if (fromStart) {
        for (int i = count - 1; i >= 0; --i)
            if (i < c.ChildCount()) GiveBack(*c.GetChild(i));
    } else {
        // The last child is looked up afresh each round, since the previous one has left by then.
        for (int n = 0; n < count && c.ChildCount() > 0; ++n)
            GiveBack(*c.GetChild(c.ChildCount() - 1));
    }
}

KAVO_COMPONENT(CycleList, CycleListBase);
KAVO_COMPONENT(CycleListMulti, CycleListBase);
KAVO_COMPONENT(CycleVerticalList, CycleList);
KAVO_COMPONENT(CycleHorizontalList, CycleList);
KAVO_COMPONENT(CycleVerticalListMulti, CycleListMulti);
KAVO_COMPONENT(CycleHorizontalListMulti, CycleListMulti);

}  // namespace kavo
