/*
 * Arranges child rects in a grid of equal cells, first reporting the space needed and then sizing
 * and placing the children. Column and row counts come from the constraint or, when flexible, from
 * how many cells fit in the current rect. The vertical steps depend on the horizontal ones: a
 * flexible grid needs its final width before it can tell its number of rows. Children that no
 * longer exist are left out of both the counting and the placing, which keeps the two in
 * agreement.
 */
#include "platform/layout/grid_layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/document/field_codecs.h"

namespace kavo::platform::layout {

KAVO_ENUM(GridLayoutGroup::Constraint, Flexible, FixedColumnCount, FixedRowCount);
KAVO_ENUM(GridLayoutGroup::StartAxis, Horizontal, Vertical);

namespace {
// Rounds up: 7 children in lines of 3 give (7 + 2) / 3 = 3 lines. A divisor of zero or less gives
// 0 instead of dividing.
int CeilDiv(int a, int b) {
    return b <= 0 ? 0 : (a + b - 1) / b;
}
int LiveCount(const std::vector<Handle<RectTransform>>& children) {
    return static_cast<int>(
        std::count_if(children.begin(), children.end(), [](const auto& c) { return bool(c); }));
}
}  // namespace

void GridLayoutGroup::SetConstraintCount(int count) {
    SetProperty(m_ConstraintCount, std::max(1, count));
}

// Three cells of 100 with spacing 10 and a total padding of 20 need 20 + 300 + 20 = 340, as there
// is one gap fewer than cells.
float GridLayoutGroup::Span(Axis axis, int cells) const {
    const bool h = axis == Axis::Horizontal;
    const float padding = static_cast<float>(h ? m_Padding.Horizontal() : m_Padding.Vertical());
    if (cells <= 0) return padding;
    const float cell = h ? m_CellSize.x : m_CellSize.y;
    const float gap = h ? m_Spacing.x : m_Spacing.y;
    return padding + cell * cells + gap * (cells - 1);
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = LiveCount(RectChildren());
    int minColumns = 1, preferredColumns = 1;
    switch (m_Constraint) {
        case Constraint::FixedColumnCount:
            minColumns = preferredColumns = m_ConstraintCount;
            break;
        case Constraint::FixedRowCount:
            minColumns = preferredColumns = CeilDiv(n, m_ConstraintCount);
            break;
        case Constraint::Flexible:
            // Seven children ask for at least 1 column and prefer ceil(sqrt(7)) = 3. With no
            // children both are 0, which leaves the padding alone.
            minColumns = n > 0 ? 1 : 0;
            preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
            break;
    }
    SetLayoutInputForAxis(Span(Axis::Horizontal, minColumns), Span(Axis::Horizontal, preferredColumns), -1,
                          Axis::Horizontal);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = LiveCount(RectChildren());
    int rows = 0;
    switch (m_Constraint) {
        case Constraint::FixedColumnCount:
            rows = CeilDiv(n, m_ConstraintCount);
            break;
        case Constraint::FixedRowCount:
            rows = m_ConstraintCount;
            break;
        case Constraint::Flexible: {
            int columns = 0;
            int unused = 0;
            // Reads the rect's current width, so the horizontal size has to be applied before this
            // is called. With 7 children and room for 3 columns the result is 3 rows.
            CellCounts(columns, unused);
            rows = CeilDiv(n, columns);
            break;
        }
    }
    const float space = Span(Axis::Vertical, rows);
    SetLayoutInputForAxis(space, space, -1, Axis::Vertical);
}

void GridLayoutGroup::CellCounts(int& columns, int& rows) const {
    const int n = LiveCount(RectChildren());
    // How many cells fit along an axis (all of them when cells take no room).
    auto fit = [&](Axis axis) {
        const bool h = axis == Axis::Horizontal;
        const float step = h ? m_CellSize.x + m_Spacing.x : m_CellSize.y + m_Spacing.y;
        if (step <= 0) return std::max(1, n);
        // One extra gap is added because the last cell has none after it: 3 cells of 100 with
        // spacing 10 fill 320, and (320 + 10) / 110 gives 3, where 320 / 110 would give 2. The
        // small addition keeps an exact fit from being rounded down.
        const float room = RectSize(axis) - (h ? m_Padding.Horizontal() : m_Padding.Vertical()) +
                           (h ? m_Spacing.x : m_Spacing.y) + 0.001f;
        const double count = std::floor(room / step);
        // Kept between 1 and the child count, and compared as a double so that a huge quotient is
        // never cast to int. An empty grid still gets 1.
        return count < 1 ? 1 : count > n ? std::max(1, n) : static_cast<int>(count);
    };
    switch (m_Constraint) {
        case Constraint::FixedColumnCount:
            columns = m_ConstraintCount;
            rows = std::max(1, CeilDiv(n, columns));
            break;
        case Constraint::FixedRowCount:
            rows = m_ConstraintCount;
            columns = std::max(1, CeilDiv(n, rows));
            break;
        case Constraint::Flexible:
            columns = fit(Axis::Horizontal);
            rows = fit(Axis::Vertical);
            break;
    }
}

// The offset 0 is provisional; SetLayoutVertical sets the horizontal position again.
void GridLayoutGroup::SetLayoutHorizontal() {
    // Sizes only: the cell a child goes to is known once the height is (SetLayoutVertical places).
    for (const auto& handle : RectChildren())
        if (RectTransform* child = handle.Get()) SetChildAlongAxis(*child, Axis::Horizontal, 0, m_CellSize.x);
}

void GridLayoutGroup::SetLayoutVertical() {
    const int n = LiveCount(RectChildren());
    if (n == 0) return;
    int columns = 1, rows = 1;
    CellCounts(columns, rows);
    const bool byRow = m_StartAxis == StartAxis::Horizontal;
    // At least 1 in each case of CellCounts, given a constraint count of at least 1, so the
    // divisions and remainders below are defined.
    const int perLine = byRow ? columns : rows;
    // The block is aligned by the cells in use, not by those that would fit: 2 children in lines
    // of 5 are aligned as a block 2 cells long.
    const int usedAlong = std::min(perLine, n);
    const int usedAcross = CeilDiv(n, perLine);
    const int usedColumns = byRow ? usedAlong : usedAcross;
    const int usedRows = byRow ? usedAcross : usedAlong;
    // Span includes the padding, which is taken off again so that only the size of the cell block
    // is passed on.
    const float startX =
        GetStartOffset(Axis::Horizontal, Span(Axis::Horizontal, usedColumns) - m_Padding.Horizontal());
    const float startY =
        GetStartOffset(Axis::Vertical, Span(Axis::Vertical, usedRows) - m_Padding.Vertical());
    int i = 0;
    for (const auto& handle : RectChildren()) {
        RectTransform* child = handle.Get();
        if (!child) continue;
        // With 3 cells per line, child 5 gets along 2 and across 1: column 2, row 1 when filling
        // by rows, or column 1, row 2 when filling by columns.
        const int along = i % perLine;
        const int across = i / perLine;
        const int column = byRow ? along : across;
        const int row = byRow ? across : along;
        SetChildAlongAxis(*child, Axis::Horizontal, startX + (m_CellSize.x + m_Spacing.x) * column,
                          m_CellSize.x);
        SetChildAlongAxis(*child, Axis::Vertical, startY + (m_CellSize.y + m_Spacing.y) * row, m_CellSize.y);
        // Advances for live children only, so a vanished child leaves no empty cell.
        ++i;
    }
}

void GridLayoutGroup::DescribeFields(FieldList<GridLayoutGroup>& f) {
    using G = GridLayoutGroup;
    // Revalidate runs after loading and raises a constraint count below 1 to 1, the same limit
    // SetConstraintCount applies and the placement relies on.
    f.Field("cellSize", &G::m_CellSize)
        .Access(&G::CellSize, &G::SetCellSize)
        .Field("spacing", &G::m_Spacing)
        .Access(&G::Spacing, &G::SetSpacing)
        .Field("startAxis", &G::m_StartAxis)
        .Access(&G::GetStartAxis, &G::SetStartAxis)
        .Field("constraint", &G::m_Constraint)
        .Access(&G::GetConstraint, &G::SetConstraint)
        .Field("constraintCount", &G::m_ConstraintCount)
        .Access(&G::ConstraintCount, &G::SetConstraintCount)
        .AfterLoad(&G::Revalidate);
}

KAVO_COMPONENT(GridLayoutGroup, LayoutGroup);

}  // namespace kavo::platform::layout
