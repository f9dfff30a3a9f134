// Documents: the JSON form of trees of scene objects with their components, for templates, scenes and the
// inspector.
//
//   {"objects": [                                    // the roots, in order
//     {"id": 1, "name": "Window", "active": true, "layer": 5, "tag": "Untagged", "hideFlags": "None",
//      "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//                        "anchoredPosition": [0, 0, 0], "sizeDelta": [0, 0],
//                        "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]},
//      "components": [{"id": 2, "type": "Slider", "enabled": true, "fields": {"value": 0.5}}],
//      "children": [ ...objects... ]}]}
//
// An object has either "transform" {"position", "rotation" or "eulerAngles", "scale"} or "rectTransform";
// every key but "objects" is optional (defaults: the engine's, "New Game Object", active). "id"s are local
// to the document, shared by objects and components; a reference field names one as {"ref": id}, and an
// object's id read where a component is expected names its transform. Component "type" is the registered
// simple name (or the full name); fields are described in serialized_fields.h.
//
// Loading builds the whole tree detached (not in any scene, so no hook runs), fills the fields once every
// object and component exists, and only then attaches it: Awake / OnEnable run top-down for what is active,
// Start at the next frame, as for any new tree. A refused document (DocumentError, naming the document and
// the place) leaves nothing behind.
//
// Thread affinity: main thread only; loading creates engine objects in the current world's scene graph.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/document/template.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

// Parses document text; malformed JSON is refused with a DocumentError naming the byte offset.
Json ParseDocument(std::string_view text, std::string_view documentName);

// Builds a document of exactly one root and attaches it under `parent`, or at the root of the scene being
// built (else the active scene) when null. Returns the root.
Handle<SceneObject> LoadDocument(const Json& document, std::string_view documentName,
                                 SceneObject* parent = nullptr);
Handle<SceneObject> LoadDocumentText(std::string_view text, std::string_view documentName,
                                     SceneObject* parent = nullptr);
// Builds every root of a document, in order, and attaches them under `parent`, or to the roots of `scene`
// (default: the scene being built, else the active one).
std::vector<Handle<SceneObject>> LoadDocumentRoots(const Json& document, std::string_view documentName,
                                                   SceneObject* parent = nullptr, Scene* scene = nullptr);

// A template: a one-root document built and kept detached (in no scene, inactive in the hierarchy, no hook
// run), to be copied with Instantiate. The returned Template owns the tree and destroys it when released.
[[nodiscard]] Template LoadTemplate(const Json& document, std::string_view documentName);
[[nodiscard]] Template LoadTemplateText(std::string_view text, std::string_view documentName);

// The document form of a live tree: the same form LoadDocument reads, with local ids numbered from 1 in
// order (each object, then its components, then its children, depth first), keys in a fixed order and
// empty "components", "children" and "fields" left out. References to what lies outside the dumped trees
// are written {"outside": "path/of/object", "component": "Type"} (such a dump cannot be loaded back).
Json DumpTree(const SceneObject& root);
// Several roots as one document (ids shared, so references between them stay references).
Json DumpTrees(std::span<const SceneObject* const> roots);
Json DumpScene(const Scene& scene);
// The inspector's view of the whole world: {"scenes": [{"name": .., "objects": [..]}, ..], "detached": [..]},
// loaded scenes in load order, then the keep-across-loads scene, then the detached trees (templates).
Json DumpWorld();
// Two-space indented text.
std::string DumpText(const Json& document);

// Registers a scene built from a document: LoadScene(name) then builds its roots into the new scene. The
// document is checked to have the document shape now, and fully when the scene loads (a refused document
// is logged as an error, with an empty scene).
void RegisterSceneDocument(SceneGraph& graph, std::string name, Json document);
void RegisterSceneDocument(std::string name, Json document);  // the current world's scene graph

}  // namespace kavo::platform
