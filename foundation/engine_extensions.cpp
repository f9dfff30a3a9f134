/*
 * Stateless helpers for engine types: colour arithmetic, transform setters and searches, a rect's
 * world centre, and finding, adding and destroying components and scene objects. The transform
 * searches differ in reach: FindHard follows one path of names, while FindAny and FindChildByName
 * go through the whole subtree. A search that finds nothing returns null, but GetOrAddComponent
 * and Owner throw ArgumentError when they cannot deliver.
 */
#include "foundation/engine_extensions.h"

#include <cmath>

#include "foundation/str_conv.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

using platform::Component;
using platform::SceneObject;
using platform::Transform;

// ---- colours ----

std::span<Color> ColorExtensions::SetAlpha(std::span<Color> colors, float alpha) {
    // Changes the caller's colours in place and returns the same view for chaining; the
    // single-colour overload works on a copy.
    for (Color& c : colors)
        c.a = alpha;
    return colors;
}

Color ColorExtensions::SetAlpha(Color color, float alpha) {
    color.a = alpha;
    return color;
}

namespace {
float ClampChannel(float v) {
    // NaN fails every comparison, so without its own test it would pass through unchanged.
    if (std::isnan(v) || v < 0) return 0;  // -infinity included
    if (v > 1) return 1;                   // +infinity included
    return v;
}
}  // namespace

Color ColorExtensions::Clamp(Color c) {
    return {ClampChannel(c.r), ClampChannel(c.g), ClampChannel(c.b), ClampChannel(c.a)};
}

float ColorExtensions::Luminance(Color c) {
    // The weights add up to 1, so a grey keeps its own value and white gives 1; pure green gives
    // 0.59. Alpha has no part in it.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

Color ColorExtensions::LerpRGB(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    // Alpha is taken from a and not blended. From (0, 0, 0, 1) to (1, 0.5, 0, 0) at t 0.25 the
    // result is (0.25, 0.125, 0, 1).
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// ---- transforms ----

void TransformExtensions::SetPosition(Transform& transform, float x, float y, float z) {
    transform.SetPosition({x, y, z});
}

void TransformExtensions::SetLocalPosition(Transform& transform, float x, float y, float z) {
    transform.SetLocalPosition({x, y, z});
}

void TransformExtensions::SetLocalScale(Transform& transform, float x, float y, float z) {
    transform.SetLocalScale({x, y, z});
}

Transform* TransformExtensions::FindHard(Transform& trans, std::string_view path) {
    if (path.empty()) return &trans;
    Transform* node = &trans;
    // Goes down one level per name and takes the first child that matches, without going back. If
    // two children are called A and only the second holds B, the path A/B gives null.
    for (std::string_view part : StrConv::Split(path, "/")) {
        Transform* next = nullptr;
        for (int i = 0, n = node->ChildCount(); i < n; ++i) {
            Transform* child = node->GetChild(i);
            if (child->Name() == part) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

Transform* TransformExtensions::FindAny(Transform& trans, std::initializer_list<std::string_view> names) {
    // The node itself is tested against all names before its children, so tree position decides
    // and not the order of the names: with names x and y, a node y that is the parent of x is the
    // one returned.
    for (std::string_view name : names)
        if (trans.Name() == name) return &trans;
    // Depth first: a match deep under the first child wins over the second child itself.
    for (int i = 0, n = trans.ChildCount(); i < n; ++i)
        if (Transform* found = FindAny(*trans.GetChild(i), names)) return found;
    return nullptr;
}

Transform* TransformExtensions::FindByName(Transform& trans, std::string_view name) {
    return FindAny(trans, {name});
}

Transform* TransformExtensions::FindByName(Transform& trans, std::string_view name1, std::string_view name2) {
    return FindAny(trans, {name1, name2});
}

Transform* TransformExtensions::FindByName(Transform& trans, std::string_view name1, std::string_view name2,
                                           std::string_view name3) {
    return FindAny(trans, {name1, name2, name3});
}

Transform* TransformExtensions::FindChildByName(Transform& trans, std::string_view childName) {
    // Find is asked at this node before the search goes into the children. Unlike in FindAny, the
    // starting node's own name is not compared here.
    if (Transform* found = trans.Find(childName)) return found;
    for (int i = 0, n = trans.ChildCount(); i < n; ++i)
        if (Transform* found = FindChildByName(*trans.GetChild(i), childName)) return found;
    return nullptr;
}

// ---- rect transforms ----

RectTransformExtensions::WorldPoint RectTransformExtensions::GetWorldCenter(
    const platform::RectTransform& rect) {
    const auto corners = rect.GetWorldCorners();
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre, also for a rotated
    // rect: (0, 0) and (4, 2) give (2, 1).
    return (corners[0] + corners[2]) * 0.5f;
}

// ---- components and scene objects ----

platform::Handle<Component> SceneObjectExtensions::GetOrAddComponent(SceneObject& o, const TypeInfo& type) {
    for (Component* c : o.Components())
        if (type.IsInstance(c)) return c;
    auto component = std::dynamic_pointer_cast<Component>(type.CreateInstance());
    // The cast gives null when the created object is not a Component. Throwing before the attach
    // leaves the scene object unchanged.
    if (!component)
        throw ArgumentError(Format("{0} is not a component type that can be added.", type.Name()));
    o.AddComponentInstance(component);
    return platform::Handle<Component>(component);
}

bool SceneObjectExtensions::HasComponent(const SceneObject& o, const TypeInfo& type) {
    for (const Component* c : o.Components())
        if (type.IsInstance(c)) return true;
    return false;
}

void SceneObjectExtensions::SetLayerRecursively(SceneObject& o, int layer) {
    o.SetLayer(layer);
    for (const auto& child : o.Children())
        SetLayerRecursively(*child, layer);
}

SceneObject& ComponentExtensions::Owner(const Component& c) {
    SceneObject* o = c.GetSceneObject();
    // The result is a reference and cannot stand for no owner, so a detached component has to
    // throw.
    if (!o) throw ArgumentError("The component is not attached to a scene object.");
    return *o;
}

void EngineObjectExtensions::SafeDestroySelf(platform::EngineObject* o) {
    if (platform::IsAbsent(o)) return;
    // Destroy is chosen by the object's real type; an engine object that is neither a scene object
    // nor a component is left alone.
    if (auto* so = dynamic_cast<SceneObject*>(o)) {
        platform::Destroy(so);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        platform::Destroy(c);
    }
}

}  // namespace kavo
