/*
 * Computes a size from the children and both reports it to the layout system and applies it to the
 * object's own rect. All four layout callbacks run the same AutoSize, which sets every fitted axis
 * from Preferred, the single place where the size is worked out. The layout group found in Awake
 * feeds into that calculation, and enabling or disabling asks for a new layout pass.
 */
#include "features/content_size_filter_by_children.h"

#include <algorithm>

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

using platform::RectTransform;
using platform::layout::LayoutUtility;

KAVO_ENUM(ContentSizeFilterByChildren::FitMode, Width, Height, Both);
KAVO_ENUM(ContentSizeFilterByChildren::SizeMode, Add, Max);

// Looked up on first use and kept; the field is mutable because the const size getters come
// through here.
RectTransform* ContentSizeFilterByChildren::Rect() const {
    if (!m_Rect) m_Rect = platform::Handle<RectTransform>(GetSceneObject()->GetRectTransform());
    return m_Rect.Get();
}

// Example in Add mode: padding 10 + 10, spacing 5 and children of 100, 50 and 80 give 20 + 100 + 5
// + 50 + 5 + 80 = 260. In Max mode the same children give 20 + 100 = 120.
float ContentSizeFilterByChildren::Preferred(bool horizontal) const {
    const FitMode axisFit = horizontal ? FitMode::Width : FitMode::Height;
    if (m_Fit != axisFit && m_Fit != FitMode::Both) return -1;
    RectTransform* rect = Rect();
    float gap = m_Space;
    float sum = 0;
    if (const auto* group = m_LayoutGroup.Get()) {
        const auto& padding = group->Padding();
        sum = static_cast<float>(horizontal ? padding.left + padding.right : padding.top + padding.bottom);
        // True when the group runs along the axis being measured: a vertical group for the height,
        // a horizontal one for the width. Across it, m_Space stays in force.
        if (group->IsVertical() != horizontal) gap = group->Spacing();
    }
    // Max mode: the largest child plus the padding, and the padding alone when no child counts.
    float largest = sum;
    bool first = true;
    if (rect) {
        for (int i = 0; i < rect->ChildCount(); ++i) {
            auto* child = dynamic_cast<RectTransform*>(rect->GetChild(i));
            if (!child || !child->GetSceneObject()->ActiveSelf() || LayoutUtility::IsIgnored(*child))
                continue;
            const float pref = horizontal ? LayoutUtility::GetPreferredWidth(*child)
                                          : LayoutUtility::GetPreferredHeight(*child);
            if (m_Size == SizeMode::Max) {
                // In this mode sum is never added to, so it is still the padding alone. A negative
                // preferred size cannot win, as largest starts at that padding.
                largest = std::max(largest, sum + pref);
            } else {
                // The gap goes before every counted child but the first, so three children get two
                // gaps and skipped ones get none.
                if (!first) sum += gap;
                // A child with a negative preferred size adds nothing itself, but still brings its
                // gap.
                sum += std::max(0.0f, pref);
            }
            first = false;
        }
    }
    // The floor is applied after the cap and so wins: a maximum of 100 with a minimum of 120 gives
    // 120.
    float result = std::min(m_MaxSize, m_Size == SizeMode::Max ? largest : sum);
    const float floor = horizontal ? m_minWidth : m_minHeight;
    if (floor > 0) result = std::max(result, floor);
    return result;
}

float ContentSizeFilterByChildren::PreferredWidth() const {
    return Preferred(true);
}

float ContentSizeFilterByChildren::PreferredHeight() const {
    return Preferred(false);
}

void ContentSizeFilterByChildren::AutoSize() {
    RectTransform* rect = Rect();
    if (!rect) return;
    // The fit test keeps the -1 of an unfitted axis from being set as a size.
    if (m_Fit == FitMode::Width || m_Fit == FitMode::Both)
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, PreferredWidth());
    if (m_Fit == FitMode::Height || m_Fit == FitMode::Both)
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, PreferredHeight());
}

void ContentSizeFilterByChildren::Awake() {
    // Taken once: a group added later is not noticed, and without one there is no padding and
    // m_Space is the gap.
    m_LayoutGroup = GetComponent<platform::layout::HorizontalOrVerticalLayoutGroup>();
}

void ContentSizeFilterByChildren::OnEnable() {
    if (RectTransform* rect = Rect()) platform::layout::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void ContentSizeFilterByChildren::OnDisable() {
    // The size reported here no longer counts once disabled, so the layout has to be worked out
    // again.
    if (RectTransform* rect = Rect()) platform::layout::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void ContentSizeFilterByChildren::DescribeFields(platform::FieldList<ContentSizeFilterByChildren>& f) {
    f.Field("m_Size", &ContentSizeFilterByChildren::m_Size)
        .Field("m_Fit", &ContentSizeFilterByChildren::m_Fit)
        .Field("m_MaxSize", &ContentSizeFilterByChildren::m_MaxSize)
        .Field("m_layoutPriority", &ContentSizeFilterByChildren::m_layoutPriority)
        .Field("m_minWidth", &ContentSizeFilterByChildren::m_minWidth)
        .Field("m_minHeight", &ContentSizeFilterByChildren::m_minHeight)
        .Field("m_Space", &ContentSizeFilterByChildren::m_Space);
}

KAVO_COMPONENT(ContentSizeFilterByChildren, platform::Behaviour, platform::layout::ILayoutElement,
               platform::layout::ILayoutController);

}  // namespace kavo
