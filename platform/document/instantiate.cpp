/*
 * Copies an object tree in two passes and then attaches the copy. The first pass builds detached
 * objects and components, recording each original with its clone in a map; the second copies the
 * serialized fields, using that map to turn references inside the tree into references to the
 * clones. Attaching comes last, so hooks see a complete tree with its fields filled. The public
 * overloads all end in CloneAndAttach, which also places the root when the world position is to
 * stay.
 */
#include "platform/document/instantiate.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_math.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

namespace {

// Counts the components of the whole subtree plus its descendant objects, but not `o` itself, so
// the caller adds one. A root with a transform and one behaviour, and a child with only a
// transform, gives 2 + (1 + 1) = 4.
size_t CountSubtree(const SceneObject& o) {
    size_t n = o.Components().size();
    for (const auto& child : o.Children())
        n += 1 + CountSubtree(*child);
    return n;
}

// Serves a single Clone call: the map and the pending list are filled along the way and never
// cleared.
class Cloner {
  public:
    explicit Cloner(SceneGraph& graph) : m_graph(graph) {}

    // The detached copy of `original`, fields copied and references remapped.
    Handle<SceneObject> Clone(const SceneObject& original) {
        const size_t count = CountSubtree(original) + 1;
        // An upper bound for both: destroyed components are skipped, and m_pending takes neither
        // objects nor transforms.
        m_map.Reserve(count);
        m_pending.reserve(count);
        const RectTransform* rect = original.GetRectTransform();
        auto root = m_graph.CreateDetachedObject(
            original.Name() + "(Clone)", rect ? TransformKind::RectTransform : TransformKind::Transform);
        try {
            CopyObject(original, rect, *root);
            // Runs only once the whole tree is in m_map. A field that refers to a later sibling
            // would otherwise find no clone and keep pointing at the original.
            for (const Pending& p : m_pending)
                for (const auto& entry : p.cls->Fields())
                    entry.codec->Copy(entry.self(const_cast<Component*>(p.from)), entry.self(p.to), m_map);
        } catch (...) {
            // A codec or a creation step may throw midway; the half-built copy must not stay
            // behind in the graph.
            m_graph.DestroyImmediate(*root);
            throw;
        }
        return root;
    }

    const CloneMap& Map() const { return m_map; }

  private:
    // A component whose fields await the second pass. The pointers own nothing: the copied object
    // keeps `to` alive.
    struct Pending {
        const Component* from;
        Component* to;
        const ComponentClass* cls;
    };

    // Component classes by run-time type; a tree holds few types, so a short list beats the shared registry.
    struct ClassEntry {
        const std::type_info* type;
        const ComponentClass* cls;
        bool isBehaviour;
    };
    // The reference points into m_classes and holds only until the next call, which may grow the
    // vector.
    const ClassEntry& ClassOf(const Component& c) {
        const std::type_info& type = typeid(c);
        for (const ClassEntry& e : m_classes)  // the same type_info object, the usual case
            if (e.type == &type) return e;
        // One type can have several type_info objects across modules, so equality is tried before
        // a new entry is added.
        for (const ClassEntry& e : m_classes)
            if (*e.type == type) return e;
        m_classes.push_back({&type, &ComponentClassOf(c), dynamic_cast<const Behaviour*>(&c) != nullptr});
        return m_classes.back();
    }

    // `fromRect`: the original's rect transform, or null for a plain one (the copy has the same kind).
    void CopyObject(const SceneObject& from, const RectTransform* fromRect, SceneObject& to) {
        to.SetActive(from.ActiveSelf());  // detached: no hook runs
        to.SetLayer(from.Layer());
        to.SetTag(from.Tag());
        to.SetHideFlags(from.GetHideFlags());
        const Transform& ft = from.GetTransform();
        Transform& tt = to.GetTransform();
        if (const RectTransform* fr = fromRect) {
            // The cast holds because both places that create a copy choose its transform kind from
            // this same pointer.
            auto* tr = static_cast<RectTransform*>(&tt);
            tr->SetAnchorMin(fr->AnchorMin());
            tr->SetAnchorMax(fr->AnchorMax());
            tr->SetPivot(fr->Pivot());
            tr->SetAnchoredPosition3D(fr->AnchoredPosition3D());
            tr->SetSizeDelta(fr->SizeDelta());
        } else {
            tt.SetLocalPosition(ft.LocalPosition());
        }
        tt.SetLocalRotation(ft.LocalRotation());
        tt.SetLocalScale(ft.LocalScale());
        // Object and transform are mapped separately, as a field may refer to either.
        m_map.Add(from, to);
        m_map.Add(ft, tt);

        const auto& components = from.Components();
        for (size_t i = 1; i < components.size(); ++i) {  // [0] is the transform
            const Component& c = *components[i];
            // A destroyed component gets no clone and no map entry, so a reference to it is copied
            // unchanged.
            if (!c.IsAlive()) continue;
            const ClassEntry& entry = ClassOf(c);
            std::shared_ptr<Component> copy = entry.cls->Create();
            if (entry.isBehaviour)
                static_cast<Behaviour&>(*copy).SetEnabled(static_cast<const Behaviour&>(c).Enabled());
            to.AddComponentInstance(copy, entry.cls->Hooks());
            m_pending.push_back({&c, copy.get(), entry.cls});
            m_map.Add(c, *copy);
        }
        for (const auto& child : from.Children()) {
            const RectTransform* rect = child->GetRectTransform();
            // Children keep their plain names; only the root gains "(Clone)".
            auto copy = m_graph.CreateObject(
                child->Name(), rect ? TransformKind::RectTransform : TransformKind::Transform, &to);
            CopyObject(*child, rect, *copy);
        }
    }

    SceneGraph& m_graph;
    CloneMap m_map;
    std::vector<Pending> m_pending;
    std::vector<ClassEntry> m_classes;
};

// Without `worldPositionStays` the copy keeps the original's local values, now relative to
// `parent`. `found` is written only when `wanted` has a clone.
Handle<SceneObject> CloneAndAttach(const SceneObject& original, SceneObject* parent, bool worldPositionStays,
                                   const Component* wanted, Handle<Component>* found) {
    if (!original.IsAlive())
        throw ArgumentError(Format("The object \"{0}\" to instantiate is destroyed", original.Name()));
    if (parent && !parent->IsAlive())
        throw ArgumentError(Format("Cannot instantiate \"{0}\" under a destroyed parent", original.Name()));
    SceneGraph& graph = CurrentScenes();
    Cloner cloner(graph);
    Handle<SceneObject> root = cloner.Clone(original);
    if (worldPositionStays) {
        const Transform& from = original.GetTransform();
        Transform& t = root->GetTransform();
        auto position = from.Position();
        auto rotation = from.Rotation();
        auto scale = from.LossyScale();
        // The root is still detached, so world values are converted to the parent's space by hand.
        // With an unrotated parent at x = 10 and scale 2, world x = 14 becomes local 2; with a
        // parent turned 90 degrees about Y, a world turn of 120 becomes 30. With no parent, world
        // values serve as local ones.
        if (parent) {
            const Transform& p = parent->GetTransform();
            position = p.InverseTransformPoint(position);
            rotation = decltype(rotation)::Inverse(p.Rotation()) * rotation;
            scale = InverseScale(scale, p.LossyScale());
        }
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
    }
    // Transforms are in the map too, so `wanted` may be the root's transform.
    if (wanted && found) {
        if (RefObject* copy = cloner.Map().Find(wanted))
            *found = Handle<Component>(static_cast<Component*>(copy));
    }
    try {
        graph.AttachDetached(*root, parent);
    } catch (...) {
        graph.DestroyImmediate(*root);  // a parent being destroyed
        throw;
    }
    return root;
}

}  // namespace

Handle<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent) {
    return CloneAndAttach(original, parent, false, nullptr, nullptr);
}

Handle<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent, bool worldPositionStays) {
    return CloneAndAttach(original, parent, worldPositionStays, nullptr, nullptr);
}

Handle<SceneObject> Instantiate(const Handle<SceneObject>& original, SceneObject* parent) {
    const SceneObject* object = original.GetEvenIfDestroyed();  // a destroyed one is refused by name
    if (!object) throw ArgumentError("The object to instantiate is null");
    return Instantiate(*object, parent);
}

namespace detail {
// Clones the component's whole object with its children, then returns the counterpart of
// `component` in the copy.
Handle<Component> InstantiateWithComponent(const Component& component, SceneObject* parent,
                                           bool worldPositionStays) {
    SceneObject* owner = component.IsAlive() ? component.GetSceneObject() : nullptr;
    if (!owner)
        throw ArgumentError(Format("The component \"{0}\" to instantiate is destroyed", component.Name()));
    Handle<Component> found;
    CloneAndAttach(*owner, parent, worldPositionStays, &component, &found);
    return found;
}
}  // namespace detail

}  // namespace kavo::platform
