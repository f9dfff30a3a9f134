// Transforms: every scene object has exactly one, a plain Transform or a RectTransform, chosen at creation.
//
// A transform holds the local pose (position, rotation, scale) relative to its parent; world values are
// composed up the parent chain on demand. Hierarchy operations forward to the scene object.
//
// RectTransform rules, all in the parent rect's local space:
//   own size        = parent size × (anchorMax − anchorMin) + sizeDelta
//   anchor point    = parent rect min + parent size × (anchorMin + (anchorMax − anchorMin) × pivot)
//   anchoredPosition= own pivot − anchor point
//   offsetMin       = anchoredPosition − sizeDelta × pivot        (bottom-left corner − anchorMin corner)
//   offsetMax       = anchoredPosition + sizeDelta × (1 − pivot)  (top-right corner − anchorMax corner)
//   local position  = own pivot relative to the parent's pivot (z kept apart)
// anchoredPosition, sizeDelta (and the local z) are what is stored; setting offsetMin / offsetMax keeps the
// anchors and moves the one edge pair; setting anchors or pivot keeps anchoredPosition and sizeDelta. A
// setter that changes the size raises OnRectTransformDimensionsChange (see component.h). The
// parent rect of a root, or of an object under a plain transform, is the scene graph's root rect (size zero
// unless a provider, e.g. a canvas, says otherwise).
#pragma once

#include <array>

#include "platform/scene/component.h"
#include "platform/scene/scene_math.h"

namespace kavo::platform {

// The frame a rotation or a move is given in.
enum class Space { World = 0, Self = 1 };

class Transform : public Component {
  public:
    Transform() = default;

    virtual Vector3 LocalPosition() const {
        ThrowIfDestroyed();
        return m_localPosition;
    }
    virtual void SetLocalPosition(Vector3 position) {
        ThrowIfDestroyed();
        m_localPosition = position;
    }
    Quaternion LocalRotation() const {
        ThrowIfDestroyed();
        return m_localRotation;
    }
    void SetLocalRotation(Quaternion rotation) {
        ThrowIfDestroyed();
        m_localRotation = rotation;
    }
    void SetLocalEulerAngles(Vector3 degrees) {
        ThrowIfDestroyed();
        m_localRotation = Quaternion::Euler(degrees);
    }
    // The local rotation as Euler angles, each in [0, 360).
    Vector3 LocalEulerAngles() const { return LocalRotation().eulerAngles(); }
    Vector3 LocalScale() const {
        ThrowIfDestroyed();
        return m_localScale;
    }
    void SetLocalScale(Vector3 scale) {
        ThrowIfDestroyed();
        m_localScale = scale;
    }

    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    // Product of the scales up the chain: exact without rotated non-uniform scale, an approximation
    // otherwise, as in the engine.
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const { return Rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // The object's axes in world space: its +z, +x and +y.
    Vector3 Forward() const { return Rotation() * Vector3::forward(); }
    Vector3 Right() const { return Rotation() * Vector3::right(); }
    Vector3 Up() const { return Rotation() * Vector3::up(); }
    // Turns by `degrees` about `axis`, given in the object's own frame (Self) or in world space (World).
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    // Turns by Euler angles (Z, then X, then Y), in the object's own frame or in world space.
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    // Local space ↔ world space (scale included).
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().inverse(); }

    // Local point → world point, and back.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Hierarchy, forwarded to the scene object.
    Transform* Parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;  // throws ArgumentError out of range
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;

  protected:
    Vector3 m_localPosition;
    Quaternion m_localRotation = Quaternion::identity();
    Vector3 m_localScale = Vector3::one();
};

class RectTransform final : public Transform {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform() = default;

    Vector2 AnchorMin() const {
        ThrowIfDestroyed();
        return m_anchorMin;
    }
    void SetAnchorMin(Vector2 v);
    Vector2 AnchorMax() const {
        ThrowIfDestroyed();
        return m_anchorMax;
    }
    void SetAnchorMax(Vector2 v);
    Vector2 Pivot() const {
        ThrowIfDestroyed();
        return m_pivot;
    }
    void SetPivot(Vector2 v) {
        ThrowIfDestroyed();
        m_pivot = v;
    }
    Vector2 AnchoredPosition() const {
        ThrowIfDestroyed();
        return m_anchoredPosition;
    }
    void SetAnchoredPosition(Vector2 v) {
        ThrowIfDestroyed();
        m_anchoredPosition = v;
    }
    Vector3 AnchoredPosition3D() const {
        ThrowIfDestroyed();
        return {m_anchoredPosition.x, m_anchoredPosition.y, m_localZ};
    }
    void SetAnchoredPosition3D(Vector3 v) {
        ThrowIfDestroyed();
        m_anchoredPosition = {v.x, v.y};
        m_localZ = v.z;
    }
    Vector2 SizeDelta() const {
        ThrowIfDestroyed();
        return m_sizeDelta;
    }
    void SetSizeDelta(Vector2 v);
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The own rectangle in local space, relative to the pivot.
    Rect GetRect() const;
    // The rectangle this one is laid out in: the parent's rect, or the root rect.
    Rect ParentRect() const;

    // Keeps the anchors and the pivot point; sets the size on one axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors both sides of `edge`'s axis to that edge, `inset` away from it, `size` long.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in local space / world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    Vector3 LocalPosition() const override;
    void SetLocalPosition(Vector3 position) override;

  private:
    Vector2 AnchorPoint(const Rect& parent) const;
    // The size before a change, and the report of a change it made (OnRectTransformDimensionsChange).
    Vector2 SizeBeforeChange() const;
    void ReportResize(Vector2 before) const;

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_anchoredPosition;
    Vector2 m_sizeDelta{100, 100};
    float m_localZ = 0;
};

}  // namespace kavo::platform
