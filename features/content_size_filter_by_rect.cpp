/*
 * Answers layout queries with the live size of the object's own rect. Both axes share one rect
 * handle, looked up on first need and again whenever it tests false, and enabling or disabling
 * asks for a layout rebuild because these answers then join or leave the layout.
 */
#include "features/content_size_filter_by_rect.h"

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

using platform::RectTransform;

KAVO_ENUM(ContentSizeFilterByRect::FitMode, Width, Height, Both);

RectTransform* ContentSizeFilterByRect::Rect() const {
    if (!m_Rect) m_Rect = platform::Handle<RectTransform>(GetSceneObject()->GetRectTransform());
    return m_Rect.Get();
}

// With m_Fit at Height and a rect of 200 by 50 this gives -1 while PreferredHeight gives 50.
float ContentSizeFilterByRect::PreferredWidth() const {
    if (m_Fit != FitMode::Width && m_Fit != FitMode::Both) return -1;
    const RectTransform* rect = Rect();
    return rect ? rect->GetRect().width : -1;
}

float ContentSizeFilterByRect::PreferredHeight() const {
    if (m_Fit != FitMode::Height && m_Fit != FitMode::Both) return -1;
    const RectTransform* rect = Rect();
    return rect ? rect->GetRect().height : -1;
}

void ContentSizeFilterByRect::OnEnable() {
    if (RectTransform* rect = Rect()) platform::layout::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void ContentSizeFilterByRect::OnDisable() {
    if (RectTransform* rect = Rect()) platform::layout::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void ContentSizeFilterByRect::DescribeFields(platform::FieldList<ContentSizeFilterByRect>& f) {
    f.Field("m_Fit", &ContentSizeFilterByRect::m_Fit);
}

KAVO_COMPONENT(ContentSizeFilterByRect, platform::Behaviour, platform::layout::ILayoutElement);

}  // namespace kavo
