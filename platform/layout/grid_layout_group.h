// A grid of equal cells (cellSize, `spacing` apart), filled along startAxis first (rows by default).
//
// constraint fixes the number of columns (FixedColumnCount) or rows (FixedRowCount) to constraintCount;
// Flexible fits as many columns as the width allows (asking for a square-ish grid as its preferred width).
// The grid needs padding + its cells and spacing on each axis (min = preferred; flexible -1). Every child
// is sized to the cell; the block of cells is placed by childAlignment.
#pragma once

#include "platform/engine/vector.h"
#include "platform/layout/layout_group.h"

namespace kavo::platform::layout {

class GridLayoutGroup final : public LayoutGroup {
  public:
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    enum class StartAxis { Horizontal = 0, Vertical = 1 };

    GridLayoutGroup() = default;

    Vector2 CellSize() const { return m_CellSize; }
    void SetCellSize(Vector2 size) { SetProperty(m_CellSize, size); }
    Vector2 Spacing() const { return m_Spacing; }
    void SetSpacing(Vector2 spacing) { SetProperty(m_Spacing, spacing); }
    StartAxis GetStartAxis() const { return m_StartAxis; }
    void SetStartAxis(StartAxis axis) { SetProperty(m_StartAxis, axis); }
    Constraint GetConstraint() const { return m_Constraint; }
    void SetConstraint(Constraint constraint) { SetProperty(m_Constraint, constraint); }
    int ConstraintCount() const { return m_ConstraintCount; }
    // At least 1.
    void SetConstraintCount(int count);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    static void DescribeFields(FieldList<GridLayoutGroup>& f);

  private:
    // Padding + `cells` cells with spacing between them along `axis` (padding alone for none).
    float Span(Axis axis, int cells) const;
    // Columns and rows the children are placed in.
    void CellCounts(int& columns, int& rows) const;
    void Revalidate() { m_ConstraintCount = m_ConstraintCount < 1 ? 1 : m_ConstraintCount; }

    Vector2 m_CellSize{100, 100};
    Vector2 m_Spacing{0, 0};
    StartAxis m_StartAxis = StartAxis::Horizontal;
    Constraint m_Constraint = Constraint::Flexible;
    int m_ConstraintCount = 2;
};

}  // namespace kavo::platform::layout
