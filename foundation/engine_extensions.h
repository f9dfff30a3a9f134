// Helpers on the engine's types: colours, transform trees, rect transforms, components, scene objects and
// engine objects. Each takes the object as its first argument. Main thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/type_registry.h"
#include "platform/engine/math_types.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

class ColorExtensions {
  public:
    ColorExtensions() = delete;
    // Sets the alpha of every colour in place; returns the same colours.
    static std::span<Color> SetAlpha(std::span<Color> colors, float alpha);
    static Color SetAlpha(Color color, float alpha);
    // Each channel: NaN or -infinity -> 0, +infinity -> 1, else clamped to [0, 1].
    static Color Clamp(Color c);
    // 0.3 r + 0.59 g + 0.11 b.
    static float Luminance(Color c);
    // r, g, b interpolated with t clamped to [0, 1]; alpha taken from a.
    static Color LerpRGB(Color a, Color b, float t);
};

class TransformExtensions {
  public:
    TransformExtensions() = delete;
    static void SetPosition(platform::Transform& transform, float x, float y, float z);
    static void SetLocalPosition(platform::Transform& transform, float x, float y, float z);
    static void SetLocalScale(platform::Transform& transform, float x, float y, float z);
    // Empty path: trans. Else each "/"-separated part selects the first direct child with exactly that name,
    // in child order, without backtracking; null when a part has no match.
    static platform::Transform* FindHard(platform::Transform& trans, std::string_view path);
    // Depth first, parent before children, children in order, starting with trans itself: the first node
    // whose name is one of the names; null when none.
    static platform::Transform* FindByName(platform::Transform& trans, std::string_view name);
    static platform::Transform* FindByName(platform::Transform& trans, std::string_view name1,
                                           std::string_view name2);
    static platform::Transform* FindByName(platform::Transform& trans, std::string_view name1,
                                           std::string_view name2, std::string_view name3);
    // The engine's lookup trans.Find(childName) first; when it finds nothing, the same search in each
    // child in order, recursively. Null when absent.
    static platform::Transform* FindChildByName(platform::Transform& trans, std::string_view childName);

  private:
    static platform::Transform* FindAny(platform::Transform& trans,
                                        std::initializer_list<std::string_view> names);
};

class RectTransformExtensions {
  public:
    RectTransformExtensions() = delete;
    // The point type of the scene graph's world corners.
    using WorldPoint =
        std::remove_cvref_t<decltype(std::declval<const platform::RectTransform&>().GetWorldCorners()[0])>;
    // The midpoint of the first and third world corners (bottom-left and top-right).
    static WorldPoint GetWorldCenter(const platform::RectTransform& rect);
    static float GetWorldCenterX(const platform::RectTransform& rect) { return GetWorldCenter(rect).x; }
    static float GetWorldCenterY(const platform::RectTransform& rect) { return GetWorldCenter(rect).y; }
    static float GetWorldCenterZ(const platform::RectTransform& rect) { return GetWorldCenter(rect).z; }
};

class SceneObjectExtensions {
  public:
    SceneObjectExtensions() = delete;
    template <class T>
    static platform::Handle<T> GetOrAddComponent(platform::SceneObject& o) {
        return o.GetOrAddComponent<T>();
    }
    // The first component that is a `type`, else a new one from the type's factory. A type that is not
    // a component that can be made raises ArgumentError.
    static platform::Handle<platform::Component> GetOrAddComponent(platform::SceneObject& o,
                                                                   const TypeInfo& type);
    static bool HasComponent(const platform::SceneObject& o, const TypeInfo& type);
    // The object and all its descendants, depth first.
    static void SetLayerRecursively(platform::SceneObject& o, int layer);
};

class ComponentExtensions {
  public:
    ComponentExtensions() = delete;
    template <class T>
    static platform::Handle<T> GetOrAddComponent(platform::Component& c) {
        return Owner(c).GetOrAddComponent<T>();
    }
    static platform::Handle<platform::Component> GetOrAddComponent(platform::Component& c,
                                                                   const TypeInfo& type) {
        return SceneObjectExtensions::GetOrAddComponent(Owner(c), type);
    }
    // As GetOrAddComponent; a component it adds is marked never to be saved (hide flags 52).
    template <class T>
    static platform::Handle<T> GetOrAddComponentDontSave(platform::Component& c) {
        platform::SceneObject& o = Owner(c);
        if (auto existing = o.GetComponent<T>()) return existing;
        auto added = o.AddComponent<T>();
        added->SetHideFlags(platform::HideFlags::DontSave);
        return added;
    }
    template <class T>
    static bool HasComponent(const platform::Component& c) {
        return c.GetComponent<T>() != nullptr;
    }
    static bool HasComponent(const platform::Component& c, const TypeInfo& type) {
        const platform::SceneObject* o = c.GetSceneObject();
        return o && SceneObjectExtensions::HasComponent(*o, type);
    }
    // The first T on c's object or its ancestors, nearest first, active or not; null when none.
    template <class T>
    static platform::Handle<T> GetComponentInParentHard(const platform::Component& c) {
        for (const platform::SceneObject* o = c.GetSceneObject(); o; o = o->Parent())
            if (auto t = o->GetComponent<T>()) return t;
        return nullptr;
    }

  private:
    // The component's object; ArgumentError for a component that has none.
    static platform::SceneObject& Owner(const platform::Component& c);
};

class EngineObjectExtensions {
  public:
    EngineObjectExtensions() = delete;
    // Destroys a scene object or component (at the end of the frame) unless it is null or destroyed.
    static void SafeDestroySelf(platform::EngineObject* o);
};

}  // namespace kavo
