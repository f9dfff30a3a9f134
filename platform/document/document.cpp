/*
 * Builds object trees from JSON documents and writes live trees back in the same shape. Loading
 * walks the JSON twice: the first pass creates detached objects with their components and records
 * local ids, the second reads the component fields, which may refer to those ids. The finished
 * roots are then attached to a parent or scene, or handed to a Template; roots not yet attached
 * are destroyed when a load fails. Dumping also takes two passes, numbering the objects and
 * components before writing them, so that references can be written as ids.
 */
#include "platform/document/document.h"

#include <algorithm>
#include <initializer_list>

#include "platform/core/format.h"
#include "platform/core/json_text.h"
#include "platform/document/field_codecs.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

namespace {

using detail::ReadValue;
using detail::WriteValue;

// Refuses keys outside `allowed`.
void CheckKeys(const Json& in, std::initializer_list<std::string_view> allowed, std::string_view what,
               DocumentReader& r) {
    // Callers check that `in` is an object before they come here. The first unknown key ends the
    // load, so a misspelt "activ" is reported and not silently ignored.
    for (const auto& [key, value] : in.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        auto scope = r.Enter(key);
        r.Fail(Format("unknown key of {0}", what));
    }
}

const Json* Member(const Json& in, std::string_view key) {
    // A key present with a JSON null still gives a pointer, so a null result means only that the
    // key is absent. The pointer leads into `in` and must not outlive it.
    auto it = in.find(key);
    return it == in.end() ? nullptr : &*it;
}

// ---- building ----

class Builder {
  public:
    // The graph is looked up once, so that creating and discarding work on the same one.
    explicit Builder(std::string_view documentName)
        : m_reader(std::string(documentName)), m_graph(CurrentScenes()) {}

    // The roots, built and filled, still detached. Nothing is left behind on failure.
    std::vector<Handle<SceneObject>> Build(const Json& document) {
        try {
            if (!document.is_object()) m_reader.Fail("expected a document object {\"objects\": [..]}");
            CheckKeys(document, {"objects"}, "a document", m_reader);
            const Json* objects = Member(document, "objects");
            if (!objects || !objects->is_array())
                m_reader.Fail("expected \"objects\": an array of root objects");
            auto scope = m_reader.Enter("objects");
            for (size_t i = 0; i < objects->size(); ++i) {
                auto item = m_reader.Enter(i);
                CreateObject((*objects)[i], nullptr);
            }
            // Starts only after every root has been created, so a field under objects[0] can refer
            // to an id defined under objects[1]. m_roots[i] belongs to entry i because
            // CreateObject pushes exactly one root for each call without a parent.
            for (size_t i = 0; i < objects->size(); ++i) {
                auto item = m_reader.Enter(i);
                FillObject((*objects)[i], *m_roots[i]);
            }
        } catch (...) {
            // Whatever has been built so far hangs under m_roots, so destroying the roots also
            // removes half-built children and components.
            DiscardAll();
            throw;
        }
        // The move empties m_roots: from here on the caller must attach or destroy the detached
        // roots, and the builder no longer knows them.
        return std::move(m_roots);
    }

    void DiscardAll() {
        // A handle whose object is already gone gives null and is skipped.
        for (const auto& root : m_roots)
            if (SceneObject* live = root.Get()) m_graph.DestroyImmediate(*live);
        m_roots.clear();
    }

    DocumentReader& Reader() { return m_reader; }

  private:
    // Pass 1: objects, their properties and their components (fields wait until every id is known).
    void CreateObject(const Json& in, SceneObject* parent) {
        DocumentReader& r = m_reader;
        if (!in.is_object()) r.Fail("expected an object");
        CheckKeys(in,
                  {"id", "name", "active", "layer", "tag", "hideFlags", "transform", "rectTransform",
                   "components", "children"},
                  "an object", r);
        std::string name = "New Game Object";
        if (const Json* v = Member(in, "name")) {
            auto scope = r.Enter("name");
            ReadValue(*v, name, r);
        }
        const Json* transform = Member(in, "transform");
        const Json* rect = Member(in, "rectTransform");
        if (transform && rect) r.Fail("an object has either \"transform\" or \"rectTransform\", not both");
        // The kind is an argument of creation, so it has to be settled before the object exists.
        // With neither key the object gets a plain Transform and keeps its initial values.
        const TransformKind kind = rect ? TransformKind::RectTransform : TransformKind::Transform;

        Handle<SceneObject> object = parent ? m_graph.CreateObject(std::move(name), kind, parent)
                                            : m_graph.CreateDetachedObject(std::move(name), kind);
        // Recorded before the rest of the entry is read, so that a failure in its tag, components
        // or children still finds the root in m_roots. Children need no entry of their own, since
        // they are created under their parent and go with the root.
        if (!parent) m_roots.push_back(object);

        if (const Json* v = Member(in, "id")) DefineId(*v, *object);
        if (const Json* v = Member(in, "active")) {
            auto scope = r.Enter("active");
            bool active = true;
            ReadValue(*v, active, r);
            object->SetActive(active);  // detached: no hook runs
        }
        if (const Json* v = Member(in, "layer")) {
            auto scope = r.Enter("layer");
            object->SetLayer(static_cast<int>(detail::ReadSigned(*v, 0, 31, r)));
        }
        if (const Json* v = Member(in, "tag")) {
            auto scope = r.Enter("tag");
            std::string tag;
            ReadValue(*v, tag, r);
            object->SetTag(std::move(tag));
        }
        if (const Json* v = Member(in, "hideFlags")) {
            auto scope = r.Enter("hideFlags");
            HideFlags flags = HideFlags::None;
            ReadValue(*v, flags, r);
            object->SetHideFlags(flags);
        }
        if (transform) {
            auto scope = r.Enter("transform");
            ReadTransform(*transform, object->GetTransform(), false);
        }
        if (rect) {
            auto scope = r.Enter("rectTransform");
            ReadTransform(*rect, object->GetTransform(), true);
        }
        // The array checks here and for the children also serve FillObject, which indexes both
        // lists without testing them again.
        if (const Json* components = Member(in, "components")) {
            auto scope = r.Enter("components");
            if (!components->is_array()) r.Fail("expected an array of components");
            for (size_t i = 0; i < components->size(); ++i) {
                auto item = r.Enter(i);
                CreateComponent((*components)[i], *object);
            }
        }
        if (const Json* children = Member(in, "children")) {
            auto scope = r.Enter("children");
            if (!children->is_array()) r.Fail("expected an array of objects");
            // Children are created in document order, each with its whole subtree before the next.
            // FillObject relies on that order when it pairs entry i with Children()[i].
            for (size_t i = 0; i < children->size(); ++i) {
                auto item = r.Enter(i);
                CreateObject((*children)[i], object.Get());
            }
        }
    }

    // Makes the target known to the reader, which the field codecs receive in the second pass.
    // shared_from_this needs an object already owned by a shared_ptr, so this can run only after
    // creation.
    void DefineId(const Json& v, EngineObject& target) {
        auto scope = m_reader.Enter("id");
        if (!v.is_number_integer()) m_reader.Fail("expected an integer local id");
        m_reader.DefineId(v.get<int64_t>(),
                          std::static_pointer_cast<EngineObject>(target.shared_from_this()));
    }

    void ReadTransform(const Json& in, Transform& t, bool isRect) {
        DocumentReader& r = m_reader;
        if (!in.is_object()) r.Fail("expected an object of transform values");
        if (isRect) {
            CheckKeys(in,
                      {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta", "rotation",
                       "eulerAngles", "scale"},
                      "a rect transform", r);
        } else {
            CheckKeys(in, {"position", "rotation", "eulerAngles", "scale"}, "a transform", r);
        }
        // Both keys set the local rotation. If both were let through, the eulerAngles read further
        // down would overwrite the rotation without a word.
        if (in.contains("rotation") && in.contains("eulerAngles"))
            r.Fail("a transform has either \"rotation\" or \"eulerAngles\", not both");
        // The third argument supplies the type to read and a starting value. The setter runs only
        // when the key is present, so leaving out "scale" keeps the scale the transform already
        // has and does not replace it with V3{}.
        auto read = [&](std::string_view key, auto setter, auto value) {
            if (const Json* v = Member(in, key)) {
                auto scope = r.Enter(key);
                ReadValue(*v, value, r);
                setter(value);
            }
        };
        if (isRect) {
            // The cast relies on isRect being true only for objects that CreateObject made with
            // TransformKind::RectTransform.
            auto& rt = static_cast<RectTransform&>(t);
            using V2 = decltype(rt.AnchorMin());
            read(
                "anchorMin", [&](V2 v) { rt.SetAnchorMin(v); }, V2{});
            read(
                "anchorMax", [&](V2 v) { rt.SetAnchorMax(v); }, V2{});
            read(
                "pivot", [&](V2 v) { rt.SetPivot(v); }, V2{});
            // Takes two forms: [10, 20] goes through SetAnchoredPosition, while [10, 20, 5] goes
            // through SetAnchoredPosition3D. The second form starts from the current position and
            // is the one Dumper writes.
            if (const Json* v = Member(in, "anchoredPosition")) {
                auto scope = r.Enter("anchoredPosition");
                if (v->is_array() && v->size() == 2) {
                    V2 p;
                    ReadValue(*v, p, r);
                    rt.SetAnchoredPosition(p);
                } else {
                    auto p = rt.AnchoredPosition3D();
                    ReadValue(*v, p, r);
                    rt.SetAnchoredPosition3D(p);
                }
            }
            read(
                "sizeDelta", [&](V2 v) { rt.SetSizeDelta(v); }, V2{});
        } else {
            using V3 = decltype(t.LocalPosition());
            read(
                "position", [&](V3 v) { t.SetLocalPosition(v); }, V3{});
        }
        using V3 = decltype(t.LocalScale());
        using Q = decltype(t.LocalRotation());
        read(
            "rotation", [&](Q q) { t.SetLocalRotation(q); }, Q{});
        read(
            "eulerAngles", [&](V3 v) { t.SetLocalEulerAngles(v); }, V3{});
        read(
            "scale", [&](V3 v) { t.SetLocalScale(v); }, V3{});
    }

    void CreateComponent(const Json& in, SceneObject& object) {
        DocumentReader& r = m_reader;
        if (!in.is_object()) r.Fail("expected a component object");
        CheckKeys(in, {"id", "type", "enabled", "fields"}, "a component", r);
        const Json* type = Member(in, "type");
        // The lines below dereference the pointer, so this code depends on Fail throwing and not
        // returning.
        if (!type) r.Fail("a component needs a \"type\"");
        std::string typeName;
        {
            auto scope = r.Enter("type");
            ReadValue(*type, typeName, r);
        }
        const ComponentClass* cls = FindComponentClass(typeName);
        {
            auto scope = r.Enter("type");
            if (!cls) r.Fail(Format("unknown component type \"{0}\"", typeName));
            // CreateObject has already given the object its transform. The test is on
            // assignability, so it refuses RectTransform and other subclasses as well as Transform
            // itself.
            if (TypeOf<Transform>().IsAssignableFrom(cls->Type()))
                r.Fail("the transform is given by the object's \"transform\" or \"rectTransform\"");
            if (!cls->CanCreate()) r.Fail(Format("the component type {0} cannot be created", typeName));
        }
        std::shared_ptr<Component> component = cls->Create();
        // The flag is set before the component joins the object, so it is attached in its final
        // state. On a component that is not a Behaviour, "enabled": true is accepted and has no
        // effect, while false is refused.
        if (const Json* v = Member(in, "enabled")) {
            auto scope = r.Enter("enabled");
            bool enabled = true;
            ReadValue(*v, enabled, r);
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()))
                behaviour->SetEnabled(enabled);
            else if (!enabled)
                r.Fail(Format("a {0} cannot be disabled", cls->Type().Name()));
        }
        // Checked in the first pass so that FillComponent can walk the entries without testing the
        // shape again.
        if (const Json* fields = Member(in, "fields"); fields && !fields->is_object()) {
            auto scope = r.Enter("fields");
            r.Fail("expected an object of fields");
        }
        // Attaching at once keeps the components in document order, which the index in FillObject
        // depends on.
        object.AddComponentInstance(component, cls->Hooks());
        if (const Json* v = Member(in, "id")) DefineId(*v, *component);
    }

    // Pass 2: the fields, walking the document and the tree together.
    void FillObject(const Json& in, SceneObject& object) {
        DocumentReader& r = m_reader;
        if (const Json* components = Member(in, "components")) {
            auto scope = r.Enter("components");
            const auto& live = object.Components();  // [0] is the transform
            // Entry 0 of the document is live[1], entry 1 is live[2], and so on. This holds only
            // while each entry adds one component and the list is not reordered or shortened
            // between the passes.
            for (size_t i = 0; i < components->size(); ++i) {
                auto item = r.Enter(i);
                FillComponent((*components)[i], *live[i + 1]);
            }
        }
        if (const Json* children = Member(in, "children")) {
            auto scope = r.Enter("children");
            for (size_t i = 0; i < children->size(); ++i) {
                auto item = r.Enter(i);
                FillObject((*children)[i], *object.Children()[i]);
            }
        }
    }

    void FillComponent(const Json& in, Component& component) {
        DocumentReader& r = m_reader;
        const ComponentClass& cls = ComponentClassOf(component);
        if (const Json* fields = Member(in, "fields")) {
            auto scope = r.Enter("fields");
            // Only fields named in the document are read; the others are left as they are. A name
            // the class does not serialise ends the load, so renaming a field breaks documents
            // that still use the old name.
            for (const auto& [key, value] : fields->items()) {
                auto field = r.Enter(key);
                const ComponentClass::FieldEntry* entry = cls.FindField(key);
                if (!entry) r.Fail(Format("{0} has no serialised field of that name", cls.Type().Name()));
                entry->codec->Read(value, entry->self(&component), r);
            }
        }
        // Runs for every component in the document, with or without "fields". Components further
        // on in the document, including those of child objects, are not filled yet at this point,
        // so the step must not count on their values.
        cls.RunAfterLoad(component);
    }

    DocumentReader m_reader;
    SceneGraph& m_graph;
    std::vector<Handle<SceneObject>> m_roots;
};

// Build has already given up its roots, so this function has to destroy them itself before Fail
// throws. The vector keeps its handles, so the message still gives the original count, such as 0
// or 2.
void RequireOneRoot(const std::vector<Handle<SceneObject>>& roots, Builder& builder) {
    if (roots.size() == 1) return;
    for (const auto& root : roots)
        if (SceneObject* live = root.Get()) CurrentScenes().DestroyImmediate(*live);
    auto scope = builder.Reader().Enter("objects");
    builder.Reader().Fail(Format("expected exactly one root object, not {0}", roots.size()));
}

// Attaches built roots; if that is refused (a parent being destroyed), the ones not attached yet go.
void AttachAll(const std::vector<Handle<SceneObject>>& roots, SceneObject* parent, Scene* scene) {
    SceneGraph& graph = CurrentScenes();
    size_t attached = 0;
    try {
        // The counter moves on only after a root is attached. If the second of three roots is
        // refused, attached is 1: roots 1 and 2 are destroyed, while root 0 stays where it was
        // attached.
        for (; attached < roots.size(); ++attached)
            graph.AttachDetached(*roots[attached], parent, scene);
    } catch (...) {
        for (size_t i = attached; i < roots.size(); ++i)
            DestroyImmediate(roots[i]);
        throw;
    }
}

// ---- dumping ----

class Dumper {
  public:
    // Gives ids in tree order: the object, its components, then each child's subtree. A root with
    // two components besides its transform and one child gets 1 for itself, 2 and 3 for the
    // components and 4 for the child. The transform at index 0 gets no id. Every tree that goes
    // into one dump must be numbered before Object is called, since IdOf and the field codecs use
    // these ids.
    void Number(const SceneObject& o) {
        m_writer.AssignId(o, m_next++);
        const auto& components = o.Components();
        for (size_t i = 1; i < components.size(); ++i)
            m_writer.AssignId(*components[i], m_next++);
        for (const auto& child : o.Children())
            Number(*child);
    }

    Json Object(const SceneObject& o) {
        Json out = Json::object();
        out["id"] = m_writer.IdOf(o);
        out["name"] = o.Name();
        out["active"] = o.ActiveSelf();
        out["layer"] = o.Layer();
        out["tag"] = o.Tag();
        out["hideFlags"] = WriteValue(o.GetHideFlags(), m_writer);
        const Transform& t = o.GetTransform();
        if (const RectTransform* rt = o.GetRectTransform()) {
            Json& j = out["rectTransform"];
            j["anchorMin"] = WriteValue(rt->AnchorMin(), m_writer);
            j["anchorMax"] = WriteValue(rt->AnchorMax(), m_writer);
            j["pivot"] = WriteValue(rt->Pivot(), m_writer);
            // Written with three values even when the depth is not used, so that loading takes the
            // 3D branch and the depth survives.
            j["anchoredPosition"] = WriteValue(rt->AnchoredPosition3D(), m_writer);
            j["sizeDelta"] = WriteValue(rt->SizeDelta(), m_writer);
            j["rotation"] = WriteValue(t.LocalRotation(), m_writer);
            j["scale"] = WriteValue(t.LocalScale(), m_writer);
        } else {
            Json& j = out["transform"];
            j["position"] = WriteValue(t.LocalPosition(), m_writer);
            j["rotation"] = WriteValue(t.LocalRotation(), m_writer);
            j["scale"] = WriteValue(t.LocalScale(), m_writer);
        }
        const auto& components = o.Components();
        // The transform is written under its own key, so an object with nothing else gets no
        // "components" key. The loader reads a missing key as an empty list.
        if (components.size() > 1) {
            Json& list = out["components"] = Json::array();
            for (size_t i = 1; i < components.size(); ++i)
                list.push_back(DumpComponent(*components[i]));
        }
        if (o.ChildCount() > 0) {
            Json& list = out["children"] = Json::array();
            for (const auto& child : o.Children())
                list.push_back(Object(*child));
        }
        return out;
    }

    // Accepts a span of raw pointers as well as the root lists of scenes and the graph; the
    // elements need only dereference to a SceneObject.
    template <class Range>
    Json Roots(const Range& roots) {
        Json list = Json::array();
        for (const auto& root : roots)
            list.push_back(Object(*root));
        return list;
    }

  private:
    Json DumpComponent(const Component& c) {
        const ComponentClass& cls = ComponentClassOf(c);
        const TypeInfo& type = cls.Type();
        Json out = Json::object();
        out["id"] = m_writer.IdOf(c);
        // The simple name unless another registered type took it.
        out["type"] = FindTypeBySimpleName(type.Name()) == &type ? type.Name() : type.FullName();
        // Left out for components that are not a Behaviour, in line with the loader, which cannot
        // disable them.
        if (auto* behaviour = dynamic_cast<const Behaviour*>(&c)) out["enabled"] = behaviour->Enabled();
        if (!cls.Fields().empty()) {
            // All serialised fields are written, whatever their value. The const_cast is there
            // because self takes a mutable Component.
            Json& fields = out["fields"] = Json::object();
            for (const auto& entry : cls.Fields())
                entry.codec->Write(entry.self(const_cast<Component*>(&c)), fields[entry.Name()], m_writer);
        }
        return out;
    }

    DocumentWriter m_writer;
    // Runs on across all Number calls of one Dumper, so ids stay unique over several roots or
    // scenes.
    int64_t m_next = 1;
};

}  // namespace

Json ParseDocument(std::string_view text, std::string_view documentName) {
    try {
        return ParseOrderedJson(text);
    } catch (const Json::parse_error& e) {
        throw DocumentError(std::string(documentName), "",
                            Format("malformed JSON at byte {0}: {1}", e.byte, std::string(e.what())));
    } catch (const Json::exception& e) {
        // The parser's other errors, such as a number beyond the range of a double.
        throw DocumentError(std::string(documentName), "", "malformed JSON: " + std::string(e.what()));
    }
}

std::vector<Handle<SceneObject>> LoadDocumentRoots(const Json& document, std::string_view documentName,
                                                   SceneObject* parent, Scene* scene) {
    // Tested before anything is built, so this refusal leaves nothing to clean up. AttachAll
    // handles a parent that is refused later.
    if (parent && (!parent->IsAlive()))
        throw ArgumentError(Format("Cannot load \"{0}\" under a destroyed parent", documentName));
    Builder builder(documentName);
    // The number of roots is free here: an empty "objects" array loads nothing and returns an
    // empty vector, where LoadDocument would fail.
    auto roots = builder.Build(document);
    AttachAll(roots, parent, scene);
    return roots;
}

Handle<SceneObject> LoadDocument(const Json& document, std::string_view documentName, SceneObject* parent) {
    if (parent && (!parent->IsAlive()))
        throw ArgumentError(Format("Cannot load \"{0}\" under a destroyed parent", documentName));
    Builder builder(documentName);
    auto roots = builder.Build(document);
    // Comes before attaching, so a document with the wrong number of roots never touches the
    // parent.
    RequireOneRoot(roots, builder);
    AttachAll(roots, parent, nullptr);
    return roots[0];
}

Handle<SceneObject> LoadDocumentText(std::string_view text, std::string_view documentName,
                                     SceneObject* parent) {
    return LoadDocument(ParseDocument(text, documentName), documentName, parent);
}

Template LoadTemplate(const Json& document, std::string_view documentName) {
    Builder builder(documentName);
    auto roots = builder.Build(document);
    RequireOneRoot(roots, builder);
    // The root is not attached anywhere; it goes to the Template still detached.
    return Template(roots[0]);
}

Template LoadTemplateText(std::string_view text, std::string_view documentName) {
    return LoadTemplate(ParseDocument(text, documentName), documentName);
}

Json DumpTrees(std::span<const SceneObject* const> roots) {
    Dumper dumper;
    // A loop of its own, because a field in the first tree may refer to an object in the last,
    // which needs its id by then.
    for (const SceneObject* root : roots)
        dumper.Number(*root);
    Json out = Json::object();
    out["objects"] = dumper.Roots(roots);
    return out;
}

Json DumpTree(const SceneObject& root) {
    const SceneObject* roots[] = {&root};
    return DumpTrees(roots);
}

Json DumpScene(const Scene& scene) {
    const auto list = scene.RootObjects();
    // DumpTrees takes a span of raw pointers, so the scene's list is first copied into a vector of
    // that type.
    const std::vector<const SceneObject*> roots(list.begin(), list.end());
    return DumpTrees(roots);
}

// The result has "scenes" and "detached" at the top in place of "objects", so Build would refuse
// it as a whole. The "objects" list of each scene entry has the form that a document uses.
Json DumpWorld() {
    SceneGraph& graph = CurrentScenes();
    std::vector<const Scene*> scenes;
    for (const Scene* s : graph.LoadedScenes())
        scenes.push_back(s);
    scenes.push_back(&graph.KeepAcrossLoadsScene());
    // One numbering across the world, so that references between scenes stay references.
    Dumper dumper;
    for (const Scene* s : scenes)
        for (const auto& root : s->RootObjects())
            dumper.Number(*root);
    // Detached roots are numbered along with the scenes, before any writing, so a field in a scene
    // can refer to a detached object and the other way round.
    for (const auto& root : graph.DetachedRoots())
        dumper.Number(*root);
    Json out = Json::object();
    Json& list = out["scenes"] = Json::array();
    for (const Scene* s : scenes) {
        Json entry = Json::object();
        entry["name"] = s->Name();
        entry["objects"] = dumper.Roots(s->RootObjects());
        list.push_back(std::move(entry));
    }
    out["detached"] = dumper.Roots(graph.DetachedRoots());
    return out;
}

std::string DumpText(const Json& document) {
    return DumpJson(document, 2);
}

void RegisterSceneDocument(SceneGraph& graph, std::string name, Json document) {
    // contains is asked first because the [] operator would insert a missing key into this
    // non-const object. Only the outer shape is checked at registration; errors further inside
    // show up when the scene is loaded.
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
        throw DocumentError(name, "", "expected a document object {\"objects\": [..]}");
    // The loader may be copied and run more than once, so its copies share one immutable document.
    // It also keeps its own copy of the name for error messages.
    auto shared = std::make_shared<const Json>(std::move(document));
    graph.RegisterScene(name,
                        [shared, name](Scene& scene) { LoadDocumentRoots(*shared, name, nullptr, &scene); });
}

void RegisterSceneDocument(std::string name, Json document) {
    RegisterSceneDocument(CurrentScenes(), std::move(name), std::move(document));
}

}  // namespace kavo::platform
