#include "platform/document/instantiate.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/format.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

namespace {

size_t CountSubtree(const SceneObject& o) {
    size_t n = o.Components().size();
    for (const auto& child : o.Children())
        n += 1 + CountSubtree(*child);
    return n;
}

class Cloner {
public:
    explicit Cloner(SceneGraph& graph) : m_graph(graph) {}

    // The detached copy of `original`, fields copied and references remapped.
    std::shared_ptr<SceneObject> Clone(const SceneObject& original) {
        const size_t count = CountSubtree(original) + 1;
        m_map.Reserve(count);
        m_pending.reserve(count);
        auto root = m_graph.CreateDetachedObject(original.Name() + "(Clone)", KindOf(original));
        try {
            CopyObject(original, *root);
            for (const Pending& p : m_pending)
                for (const auto& entry : p.cls->Fields())
                    entry.field->Copy(entry.self(const_cast<Component*>(p.from)), entry.self(p.to), m_map);
        } catch (...) {
            m_graph.DestroyImmediate(*root);
            throw;
        }
        return root;
    }

    const CloneMap& Map() const { return m_map; }

private:
    struct Pending {
        const Component* from;
        Component* to;
        const ComponentClass* cls;
    };

    static TransformKind KindOf(const SceneObject& o) {
        return o.GetRectTransform() ? TransformKind::RectTransform : TransformKind::Transform;
    }

    static std::shared_ptr<RefObject> Shared(EngineObject& o) { return o.shared_from_this(); }

    // Component classes by run-time type; a tree holds few types, so a short list beats the shared registry.
    const ComponentClass& ClassOf(const Component& c) {
        const std::type_info& type = typeid(c);
        for (const auto& [t, cls] : m_classes)
            if (*t == type) return *cls;
        const ComponentClass& cls = ComponentClassOf(c);
        m_classes.emplace_back(&type, &cls);
        return cls;
    }

    void CopyObject(const SceneObject& from, SceneObject& to) {
        to.SetActive(from.ActiveSelf());  // detached: no hook runs
        to.SetLayer(from.Layer());
        to.SetTag(from.Tag());
        to.SetHideFlags(from.GetHideFlags());
        const Transform& ft = from.GetTransform();
        Transform& tt = to.GetTransform();
        if (const RectTransform* fr = from.GetRectTransform()) {
            RectTransform* tr = to.GetRectTransform();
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
        m_map.Add(from, Shared(to));
        m_map.Add(ft, Shared(tt));

        const auto& components = from.Components();
        for (size_t i = 1; i < components.size(); ++i) {  // [0] is the transform
            const Component& c = *components[i];
            if (!c.IsAlive()) continue;
            const ComponentClass& cls = ClassOf(c);
            std::shared_ptr<Component> copy = cls.Create();
            if (auto* behaviour = dynamic_cast<const Behaviour*>(&c))
                static_cast<Behaviour&>(*copy).SetEnabled(behaviour->Enabled());
            to.AddComponentInstance(copy, cls.Hooks());
            m_pending.push_back({&c, copy.get(), &cls});
            m_map.Add(c, std::move(copy));
        }
        for (const auto& child : from.Children()) {
            auto copy = m_graph.CreateObject(child->Name(), KindOf(*child), &to);
            CopyObject(*child, *copy);
        }
    }

    SceneGraph& m_graph;
    CloneMap m_map;
    std::vector<Pending> m_pending;
    std::vector<std::pair<const std::type_info*, const ComponentClass*>> m_classes;
};

std::shared_ptr<SceneObject> CloneAndAttach(const SceneObject& original, SceneObject* parent,
                                            bool worldPositionStays, const Component* wanted,
                                            std::shared_ptr<Component>* found) {
    if (!original.IsAlive()) throw ArgumentError(Format("The object \"{0}\" to instantiate is destroyed", original.Name()));
    if (parent && !parent->IsAlive())
        throw ArgumentError(Format("Cannot instantiate \"{0}\" under a destroyed parent", original.Name()));
    SceneGraph& graph = CurrentScenes();
    Cloner cloner(graph);
    std::shared_ptr<SceneObject> root = cloner.Clone(original);
    if (worldPositionStays) {
        const Transform& from = original.GetTransform();
        Transform& t = root->GetTransform();
        auto position = from.Position();
        auto rotation = from.Rotation();
        auto scale = from.LossyScale();
        if (parent) {
            const Transform& p = parent->GetTransform();
            position = p.InverseTransformPoint(position);
            rotation = decltype(rotation)::Inverse(p.Rotation()) * rotation;
            scale = decltype(scale)::InverseScale(scale, p.LossyScale());
        }
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
    }
    if (wanted && found) {
        if (const auto* copy = cloner.Map().Find(wanted)) *found = std::static_pointer_cast<Component>(*copy);
    }
    graph.AttachDetached(*root, parent);
    return root;
}

}  // namespace

std::shared_ptr<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent) {
    return CloneAndAttach(original, parent, false, nullptr, nullptr);
}

std::shared_ptr<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent, bool worldPositionStays) {
    return CloneAndAttach(original, parent, worldPositionStays, nullptr, nullptr);
}

std::shared_ptr<SceneObject> Instantiate(const std::shared_ptr<SceneObject>& original, SceneObject* parent) {
    if (!original) throw ArgumentError("The object to instantiate is null");
    return Instantiate(*original, parent);
}

namespace detail {
std::shared_ptr<Component> InstantiateWithComponent(const Component& component, SceneObject* parent,
                                                    bool worldPositionStays) {
    SceneObject* owner = component.GetSceneObject();
    if (!owner || !component.IsAlive())
        throw ArgumentError(Format("The component \"{0}\" to instantiate is destroyed", component.Name()));
    std::shared_ptr<Component> found;
    CloneAndAttach(*owner, parent, worldPositionStays, &component, &found);
    return found;
}
}  // namespace detail

}  // namespace kavo::platform
