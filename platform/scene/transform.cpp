/*
 * Computes world poses on demand by walking up the parent chain; no world value is cached here, so
 * a change to an ancestor shows in the next read. Positions go through the virtual LocalPosition
 * and SetLocalPosition, because a RectTransform derives its local position from anchors, pivot and
 * parent rect. Rect setters that can change the size measure it, write the fields, then report the
 * difference to the scene graph. Hierarchy calls are passed to the owning scene object.
 */
#include "platform/scene/transform.h"

#include "platform/scene/scene_graph.h"

namespace kavo::platform {

namespace {
// Turns a missing owner into a NullReferenceError for the hierarchy calls; Parent() instead
// answers null in that case.
SceneObject& OwnerOf(const Transform& t) {
    auto* o = t.GetSceneObject();
    if (!o) throw NullReferenceError("the transform's scene object is gone");
    return *o;
}
}  // namespace

// ---- Transform ----

Vector3 Transform::Position() const {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(Vector3 position) {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    // The virtual setter matters here: on a rect it ends up in the anchored position and the local
    // z.
    SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    return parent ? parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    // World rotation is parent * local, so the parent's inverse goes on the left to solve for
    // local.
    m_localRotation = parent ? Quaternion::Inverse(parent->Rotation()) * rotation : rotation;
}

Vector3 Transform::LossyScale() const {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    return parent ? Vector3::Scale(parent->LossyScale(), m_localScale) : m_localScale;
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    ThrowIfDestroyed();
    if (relativeTo == Space::Self) {
        // Multiplying on the right applies the turn in the object's own frame.
        m_localRotation = m_localRotation * Quaternion::AngleAxis(degrees, axis);
        return;
    }
    // A world axis seen from the object: turning about it on the right is turning about the world axis.
    const Vector3 own = Quaternion::Inverse(Rotation()) * axis;
    m_localRotation = m_localRotation * Quaternion::AngleAxis(degrees, own);
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    ThrowIfDestroyed();
    const Quaternion turn = Quaternion::Euler(eulerDegrees);
    // A world turn multiplies on the left of the world rotation, and SetRotation then takes the
    // parent's rotation out again.
    if (relativeTo == Space::Self)
        m_localRotation = m_localRotation * turn;
    else
        SetRotation(turn * Rotation());
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    ThrowIfDestroyed();
    const Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), m_localRotation, m_localScale);
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    ThrowIfDestroyed();
    // Scale, then rotation, then translation: with scale 2, no rotation and position x = 5, local
    // x = 1 becomes 7 in the parent's space.
    const Vector3 inParent = LocalPosition() + m_localRotation * Vector3::Scale(m_localScale, local);
    const Transform* parent = Parent();
    return parent ? parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    ThrowIfDestroyed();
    const Transform* parent = Parent();
    // Undoes TransformPoint in reverse order, so the ancestors' transforms come off first, from
    // the root down, and this one's last.
    const Vector3 inParent = parent ? parent->InverseTransformPoint(world) : world;
    return InverseScale(Quaternion::Inverse(m_localRotation) * (inParent - LocalPosition()), m_localScale);
}

Transform* Transform::Parent() const {
    ThrowIfDestroyed();
    auto* o = GetSceneObject();
    // Null for a root and also without an owner; the world calculations then treat the local pose
    // as the world pose.
    return o && o->Parent() ? &o->Parent()->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    ThrowIfDestroyed();
    OwnerOf(*this).SetParent(parent ? &OwnerOf(*parent) : nullptr, worldPositionStays);
}

int Transform::ChildCount() const {
    ThrowIfDestroyed();
    return OwnerOf(*this).ChildCount();
}

Transform* Transform::GetChild(int index) const {
    ThrowIfDestroyed();
    return &OwnerOf(*this).GetChild(index)->GetTransform();
}

Transform* Transform::Find(std::string_view path) const {
    ThrowIfDestroyed();
    auto found = OwnerOf(*this).Find(path);
    return found ? &found->GetTransform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    ThrowIfDestroyed();
    return OwnerOf(*this).GetSiblingIndex();
}
void Transform::SetSiblingIndex(int index) {
    ThrowIfDestroyed();
    OwnerOf(*this).SetSiblingIndex(index);
}
void Transform::SetAsFirstSibling() {
    ThrowIfDestroyed();
    OwnerOf(*this).SetAsFirstSibling();
}
void Transform::SetAsLastSibling() {
    ThrowIfDestroyed();
    OwnerOf(*this).SetAsLastSibling();
}
bool Transform::IsChildOf(const Transform& ancestor) const {
    ThrowIfDestroyed();
    return OwnerOf(*this).IsChildOf(OwnerOf(ancestor));
}

// ---- RectTransform ----

Vector2 RectTransform::SizeBeforeChange() const {
    // Must run before the fields are written, since GetRect works from their current values.
    return GetRect().size();
}

void RectTransform::ReportResize(Vector2 before) const {
    const Vector2 after = GetRect().size();
    // Exact comparison: a setter that leaves the size as it was reports nothing, for example
    // moving both anchors together with an unchanged span.
    const bool width = after.x != before.x;
    const bool height = after.y != before.y;
    if (!width && !height) return;
    SceneObject* o = GetSceneObject();
    if (o && o->m_graph) o->m_graph->RectDimensionsChanged(*o, width, height);
}

void RectTransform::SetAnchorMin(Vector2 v) {
    ThrowIfDestroyed();
    const Vector2 before = SizeBeforeChange();
    m_anchorMin = v;
    ReportResize(before);
}

void RectTransform::SetAnchorMax(Vector2 v) {
    ThrowIfDestroyed();
    const Vector2 before = SizeBeforeChange();
    m_anchorMax = v;
    ReportResize(before);
}

void RectTransform::SetSizeDelta(Vector2 v) {
    ThrowIfDestroyed();
    const Vector2 before = SizeBeforeChange();
    m_sizeDelta = v;
    ReportResize(before);
}

Rect RectTransform::ParentRect() const {
    ThrowIfDestroyed();
    auto* o = GetSceneObject();
    // Without an owner or a graph the parent rect is a default Rect.
    if (!o) return {};
    if (o->Parent())
        if (auto* parentRect = o->Parent()->GetRectTransform()) return parentRect->GetRect();
    return o->m_graph ? o->m_graph->RootParentRect(*this) : Rect{};
}

Rect RectTransform::GetRect() const {
    ThrowIfDestroyed();
    const Rect parent = ParentRect();
    // With a parent 800 wide, anchors 0 to 1 and sizeDelta -20, the width is 780; a pivot of 0.5
    // then puts the left edge at -390.
    const Vector2 size = Vector2::Scale(parent.size(), m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorPoint(const Rect& parent) const {
    // The pivot picks the point between the anchors: for a parent from -400 to 400 and anchors
    // 0.25 to 0.75, pivot 0 gives -200 and pivot 1 gives 200.
    return parent.min() +
           Vector2::Scale(parent.size(), m_anchorMin + Vector2::Scale(m_anchorMax - m_anchorMin, m_pivot));
}

Vector3 RectTransform::LocalPosition() const {
    ThrowIfDestroyed();
    // Derived on each call, so a parent resize or an anchor change moves the object while its
    // anchored position stays the same. The inherited m_localPosition is not used by these
    // overrides.
    const Vector2 p = AnchorPoint(ParentRect()) + m_anchoredPosition;
    return {p.x, p.y, m_localZ};
}

void RectTransform::SetLocalPosition(Vector3 position) {
    ThrowIfDestroyed();
    // Inverse of LocalPosition. The size doesn't depend on the anchored position, so there is no
    // resize to report.
    m_anchoredPosition = Vector2{position.x, position.y} - AnchorPoint(ParentRect());
    m_localZ = position.z;
}

Vector2 RectTransform::OffsetMin() const {
    ThrowIfDestroyed();
    return m_anchoredPosition - Vector2::Scale(m_sizeDelta, m_pivot);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    ThrowIfDestroyed();
    const Vector2 before = SizeBeforeChange();
    // Take the difference before either field changes, as OffsetMin reads both. With pivot 0.5,
    // size 100 and position 0, moving the offset from -50 to -70 gives d = -20, size 120 and
    // position -10; the opposite offset stays at 50.
    const Vector2 d = v - OffsetMin();
    m_sizeDelta -= d;
    m_anchoredPosition += Vector2::Scale(d, Vector2::one() - m_pivot);
    ReportResize(before);
}

Vector2 RectTransform::OffsetMax() const {
    ThrowIfDestroyed();
    return m_anchoredPosition + Vector2::Scale(m_sizeDelta, Vector2::one() - m_pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    ThrowIfDestroyed();
    const Vector2 before = SizeBeforeChange();
    // Mirror of SetOffsetMin: here growth adds to the size, and the position moves by the pivot's
    // share so that offsetMin holds still.
    const Vector2 d = v - OffsetMax();
    m_sizeDelta += d;
    m_anchoredPosition += Vector2::Scale(d, m_pivot);
    ReportResize(before);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    ThrowIfDestroyed();
    const int i = static_cast<int>(axis);
    const Vector2 before = SizeBeforeChange();
    // Solves the size rule for sizeDelta: a size of 300 in a parent of 800 with an anchor span of
    // 0.5 needs 300 - 400 = -100. The Axis value doubles as the vector index.
    m_sizeDelta[i] = size - ParentRect().size()[i] * (m_anchorMax[i] - m_anchorMin[i]);
    ReportResize(before);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    ThrowIfDestroyed();
    // Edge values run to 3, so they can't index a vector directly as Axis does.
    const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool farEdge = edge == Edge::Top || edge == Edge::Right;
    const float anchor = farEdge ? 1.0f : 0.0f;
    const Vector2 before = SizeBeforeChange();
    // Equal anchors make the span zero, so sizeDelta is the size itself whatever the parent
    // measures.
    m_anchorMin[i] = anchor;
    m_anchorMax[i] = anchor;
    m_sizeDelta[i] = size;
    // Places the pivot, not the edge: for the right edge with inset 10, size 100 and pivot 0.5 it
    // is -60, so the rect runs from -110 to -10 relative to that edge.
    m_anchoredPosition[i] = farEdge ? -inset - size * (1 - m_pivot[i]) : inset + size * m_pivot[i];
    ReportResize(before);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    ThrowIfDestroyed();
    const Rect r = GetRect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    ThrowIfDestroyed();
    auto corners = GetLocalCorners();
    // Local corners are relative to the pivot, which is the local origin, so TransformPoint
    // applies the whole chain. Under rotation the result need not be axis-aligned.
    for (auto& c : corners)
        c = TransformPoint(c);
    return corners;
}

}  // namespace kavo::platform
