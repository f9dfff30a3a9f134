/*
 * Keeps the start-up's two scenes as embedded JSON and hands them to a scene graph under their
 * names. A scene's text is parsed anew for each document asked for, and one field of one root
 * component is then overwritten with the caller's option: `editor` on Agreement, `PlayMode` on
 * Boot. The embedded text itself stays constant, so two documents built with different options do
 * not affect each other. Options count at the moment of registration; changing them afterwards
 * takes another registration. Nothing here loads a scene.
 */
#include "startup/startup_scenes.h"

#include <string>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/document/document.h"

namespace kavo {

using platform::Json;

namespace {

// The splash: a full-screen panel over which three texts fade, and the agreement's object.
constexpr std::string_view kSplashDocument = R"json({"objects": [
  {"id": 1, "name": "Canvas", "layer": 5,
   "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
   "components": [
     {"id": 2, "type": "SplashComponent",
      "fields": {"redPanel": {"ref": 11}, "child1": {"ref": 21}, "child2": {"ref": 31}, "child3": {"ref": 41}}}],
   "children": [
     {"id": 10, "name": "redPanel", "layer": 5,
      "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"id": 11, "type": "Image", "fields": {"color": [0.8, 0.1, 0.1, 1]}}]},
     {"id": 20, "name": "child1", "layer": 5,
      "rectTransform": {"anchoredPosition": [0, 120, 0], "sizeDelta": [1200, 80]},
      "components": [{"id": 21, "type": "Text",
                      "fields": {"color": [1, 1, 1, 1], "fontSize": 40, "text": "健康游戏忠告"}}]},
     {"id": 30, "name": "child2", "layer": 5,
      "rectTransform": {"anchoredPosition": [0, 0, 0], "sizeDelta": [1200, 80]},
      "components": [{"id": 31, "type": "Text",
                      "fields": {"color": [1, 1, 1, 1], "fontSize": 28,
                                 "text": "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。"}}]},
     {"id": 40, "name": "child3", "layer": 5,
      "rectTransform": {"anchoredPosition": [0, -80, 0], "sizeDelta": [1200, 80]},
      "components": [{"id": 41, "type": "Text",
                      "fields": {"color": [1, 1, 1, 1], "fontSize": 28,
                                 "text": "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。"}}]}]},
  {"id": 50, "name": "Agreement",
   "components": [{"id": 51, "type": "Agreement", "fields": {"editor": false}}]}
]})json";

// The boot, the patch window (slider with its texts, the loading indicator and the hidden box template)
// and the quit hook.
constexpr std::string_view kMainDocument = R"json({"objects": [
  {"id": 1, "name": "Boot",
   "components": [{"id": 2, "type": "Boot", "fields": {"PlayMode": "Host"}}]},
  {"id": 10, "name": "PatchWindow", "layer": 5,
   "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
   "components": [{"id": 11, "type": "PatchWindow"}],
   "children": [
     {"id": 20, "name": "UIWindow", "layer": 5,
      "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "children": [
        {"id": 30, "name": "Slider", "layer": 5,
         "rectTransform": {"anchoredPosition": [0, -400, 0], "sizeDelta": [1000, 24]},
         "components": [{"id": 31, "type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 0}}],
         "children": [
           {"id": 32, "name": "desc", "layer": 5,
            "rectTransform": {"anchoredPosition": [0, 40, 0], "sizeDelta": [1000, 40]},
            "components": [{"id": 33, "type": "Text", "fields": {"fontSize": 24}}]},
           {"id": 34, "name": "files", "layer": 5,
            "rectTransform": {"anchoredPosition": [-400, -40, 0], "sizeDelta": [300, 40]},
            "components": [{"id": 35, "type": "Text", "fields": {"fontSize": 24}}]},
           {"id": 36, "name": "kb", "layer": 5,
            "rectTransform": {"anchoredPosition": [400, -40, 0], "sizeDelta": [300, 40]},
            "components": [{"id": 37, "type": "Text", "fields": {"fontSize": 24}}]}]},
        {"id": 40, "name": "loading", "layer": 5,
         "rectTransform": {"anchoredPosition": [0, -400, 0], "sizeDelta": [400, 40]},
         "components": [{"id": 41, "type": "Text", "fields": {"color": [1, 0.921568632, 0.0156862754, 1],
                                                             "fontSize": 28, "text": "加载中"}},
                        {"id": 42, "type": "BreathColor"}]},
        {"id": 50, "name": "MessgeBox", "active": false, "layer": 5,
         "rectTransform": {"sizeDelta": [800, 480]},
         "components": [{"id": 51, "type": "Image", "fields": {"color": [0, 0, 0, 0.8]}}],
         "children": [
           {"id": 52, "name": "txt_content", "layer": 5,
            "rectTransform": {"anchoredPosition": [0, 60, 0], "sizeDelta": [720, 280]},
            "components": [{"id": 53, "type": "Text", "fields": {"fontSize": 28}}]},
           {"id": 54, "name": "btn_ok", "layer": 5,
            "rectTransform": {"anchoredPosition": [0, -170, 0], "sizeDelta": [240, 80]},
            "components": [{"id": 55, "type": "Image"}, {"id": 56, "type": "Button"}],
            "children": [
              {"id": 57, "name": "Text", "layer": 5,
               "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               "components": [{"id": 58, "type": "Text",
                               "fields": {"color": [0, 0, 0, 1], "fontSize": 28, "text": "确定"}}]}]}]}]}]},
  {"id": 60, "name": "ApplicationQuit",
   "components": [{"id": 61, "type": "BhvApplicationQuit"}]}
]})json";

// The fields of the first component of `type` among the roots.
Json& FieldsOf(Json& document, std::string_view type) {
    // Looks at the roots alone and does not descend into "children", which is enough because
    // Agreement and Boot both sit on root objects. For "Agreement" the first root, Canvas, offers
    // only SplashComponent and is passed over; the second root's component 51 matches and its
    // {"editor": false} is returned.
    for (Json& object : document["objects"]) {
        // The result refers into the caller's document, so it is usable only while that document
        // lives. Both loops bind by reference for this reason: with copies, the caller's write
        // would never reach the document. A searched component also needs a "fields" entry in the
        // embedded text, as both have.
        for (Json& component : object["components"])
            if (component["type"] == type) return component["fields"];
    }
    // The embedded documents carry both components; reaching here is a broken build.
    throw InvalidOperationError("startup scene without a " + std::string(type) + " component");
}

}  // namespace

// The option always replaces the `editor` value in the embedded text, so editing that literal has
// no effect on the registered scene; the default lives in StartupSceneOptions.
Json SplashSceneDocument(const StartupSceneOptions& options) {
    Json document = platform::ParseDocument(kSplashDocument, kSplashScene);
    // The type string must match the one in the embedded document exactly. Renaming the component
    // in one place alone ends in the InvalidOperationError above, when the document is built and
    // not when the scene is loaded.
    FieldsOf(document, "Agreement")["editor"] = options.agreementEditor;
    return document;
}

// Works like the splash document, with the play mode as the value written in. The rest of the
// scene, such as the patch window and the quit hook, is taken from the embedded text as it stands.
Json MainSceneDocument(const StartupSceneOptions& options) {
    Json document = platform::ParseDocument(kMainDocument, kMainScene);
    // The mode is written as its name, the same form as the embedded "Host", and not as the enum's
    // number. The std::string gives the document its own text.
    FieldsOf(document, "Boot")["PlayMode"] = std::string(platform::assets::PlayModeName(options.playMode));
    return document;
}

// Both scenes are registered together because the splash asks for "Main" by name once its count
// ends; by then the name has to be known to the graph. Both documents get the same options, though
// each reads just its own field.
void RegisterStartupScenes(platform::SceneGraph& graph, const StartupSceneOptions& options) {
    platform::RegisterSceneDocument(graph, kSplashScene, SplashSceneDocument(options));
    platform::RegisterSceneDocument(graph, kMainScene, MainSceneDocument(options));
}

// Looks the graph up at the time of the call, so the world meant to receive the scenes must
// already be the current one. For a graph other than the current world's, use the overload that
// takes it.
void RegisterStartupScenes(const StartupSceneOptions& options) {
    RegisterStartupScenes(platform::CurrentScenes(), options);
}

}  // namespace kavo
