// The recycling list's two template modes and its four components.
//
//   CycleList       one item template; data through CycleListDataSource. Items removed during a window
//                   update or fill are parked inside the content (at the front or the back) and reused by
//                   the next items it adds; what is still parked at the end goes back to the source.
//   CycleListMulti  the source picks the item kind per index; data through CycleListMultiDataSource; a
//                   removed item goes back to the source at once.
//
// CycleVerticalList / CycleHorizontalList (and their Multi twins) give the axis: a vertical list moves its
// content up (+y) to show later items, a horizontal list moves it left (-x). At wake a content grid must use
// a fixed column count (vertical) or a fixed row count (horizontal); another constraint is logged.
#pragma once

#include <algorithm>
#include <string>

#include "features/cycle_list_base.h"
#include "platform/layout/grid_layout_group.h"

namespace kavo {

class CycleList : public CycleListBase {
  public:
    // The hidden parent the adapter moves returned items into (made by the adapter when unset).
    platform::Handle<platform::RectTransform> u_CacheRect;
    // Selection settings read once by the adapter's click setup.
    int u_MaxClickCount = 1;
    bool u_AutoCancelLast = true;
    bool u_RepetitionCancel = false;
    CycleListDataSource* dataSource = nullptr;

    int u_StartLine() { return StartLine(); }
    int u_CurrentLines() { return CurrentLines(); }
    int u_TotalLines() { return TotalLines(); }
    int u_EndLine() { return std::min(StartLine() + CurrentLines(), TotalLines()); }
    int u_ContentConstraintCount() { return contentConstraintCount(); }
    float u_ContentSpacing() { return contentSpacing(); }
    int u_ItemStart() const { return itemTypeStart; }
    int u_ItemEnd() const { return itemTypeEnd; }

  protected:
    CycleList() = default;

    void ProvideData(platform::Transform& transform, int index) override;
    Task<platform::RectTransform*> GetFromTempPool(int itemIdx) override;
    void ReturnToTempPool(bool fromStart, int count) override;
    void ClearTempPool() override;
};

class CycleListMulti : public CycleListBase {
  public:
    CycleListMultiDataSource* dataSource = nullptr;

  protected:
    CycleListMulti() = default;

    void ProvideData(platform::Transform& transform, int index) override;
    Task<platform::RectTransform*> GetFromTempPool(int itemIdx) override;
    void ReturnToTempPool(bool fromStart, int count) override;
    void ClearTempPool() override {}
};

namespace detail {

// An item's size along the axis: the grid's cell size when the content has a grid, else the item's
// preferred size, plus `spacing`, times the content's scale on the axis.
float CycleItemSize(platform::layout::GridLayoutGroup* grid, float spacing,
                    const platform::RectTransform& content, platform::RectTransform& item, bool vertical);
void ReportWrongCycleGrid(const std::string& name, bool vertical);

// The axis operations of one direction on top of a template mode.
template <class Pool, bool Vertical>
class CycleAxisList : public Pool {
  public:
    void Awake() override {
        platform::RectTransform* c = this->content();
        if (!c) return;
        auto grid = c->template GetComponent<platform::layout::GridLayoutGroup>();
        if (!grid) return;
        using Constraint = platform::layout::GridLayoutGroup::Constraint;
        const Constraint needed = Vertical ? Constraint::FixedColumnCount : Constraint::FixedRowCount;
        if (grid->GetConstraint() != needed) ReportWrongCycleGrid(this->GetSceneObject()->Name(), Vertical);
    }

  protected:
    CycleAxisList() {
        this->direction = Vertical ? CycleListBase::CycleListDirection::Vertical
                                   : CycleListBase::CycleListDirection::Horizontal;
    }

    float GetSize(platform::RectTransform& item, bool includeSpacing) override {
        return CycleItemSize(this->GridLayout(), includeSpacing ? this->contentSpacing() : 0,
                             *this->content(), item, Vertical);
    }
    float GetDimension(Vector2 v) const override { return Vertical ? v.y : -v.x; }
    float GetAbsDimension(Vector2 v) const override { return Vertical ? v.y : v.x; }
    Vector2 GetVector(float value) const override {
        return Vertical ? Vector2(0, value) : Vector2(-value, 0);
    }
};

}  // namespace detail

class CycleVerticalList final : public detail::CycleAxisList<CycleList, true> {
  public:
    CycleVerticalList() = default;
};

class CycleHorizontalList final : public detail::CycleAxisList<CycleList, false> {
  public:
    CycleHorizontalList() = default;
};

class CycleVerticalListMulti final : public detail::CycleAxisList<CycleListMulti, true> {
  public:
    CycleVerticalListMulti() = default;
};

class CycleHorizontalListMulti final : public detail::CycleAxisList<CycleListMulti, false> {
  public:
    CycleHorizontalListMulti() = default;
};

}  // namespace kavo
