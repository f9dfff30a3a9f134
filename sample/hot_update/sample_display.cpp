// The sample panel's section for the 3D display and the gray icon. "SampleDisplayView" is built inside the
// panel's "DisplaySection": a raw image with a UI3DDisplay whose show camera renders the model "Model"
// (framed by its own look camera "LookCam") into a temporary texture, and an icon whose UIDataBindGray
// greys it while the datum "Unlocked" is false. While the panel is open the section shows the model, turns
// it with a scripted drag, taps it through the display and turns the datum false; it then follows the
// display's texture through the panel's cache and the effect material through the panel's destruction.
// The last panel object shows the model again, so the last frame shows the display as a player sees it.
#include <memory>
#include <string>
#include <string_view>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_helper.h"
#include "features/kavo_3d_display_extend.h"
#include "features/ui_3d_display.h"
#include "features/ui_data_bind_gray.h"
#include "features/ui_effect_materials.h"
#include "features/ui_grayscale.h"
#include "panels/kavo_factory.h"
#include "panels/panel_mgr.h"
#include "platform/async/awaitables.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"
#include "platform/render/layer_mask.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"
#include "platform/runtime/world.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

using platform::Handle;
using platform::Log;
using platform::SceneObject;
using platform::input::ScriptedInput;
using platform::render::Camera;
using platform::render::RenderTexturePool;

namespace {

constexpr std::string_view kContainerName = "DisplaySection";
constexpr std::string_view kViewName = "SampleDisplayView";
constexpr const char* kModelName = "Model";
constexpr const char* kLookCamName = "LookCam";
constexpr std::string_view kDatumName = "Unlocked";
constexpr float kDragSpeed = 10;
constexpr float kDragPixels = 100;
constexpr float kDragSeconds = 0.02f;

// Read without making the pool: the probe below may log while the world shuts down.
int OutstandingTextures() {
    const auto* pool = platform::World::Current().FindService<RenderTexturePool>();
    return pool ? pool->Outstanding() : 0;
}

// Objects named `name` in the loaded scenes and the keep-across-loads scene, inactive ones included.
int CountObjectsNamed(std::string_view name) {
    int count = 0;
    auto walk = [&](auto& self, const SceneObject& object) -> void {
        if (object.Name() == name) ++count;
        for (int i = 0; i < object.ChildCount(); ++i)
            self(self, *object.GetChild(i));
    };
    auto& graph = platform::World::Current().Scenes();
    auto scenes = graph.LoadedScenes();
    scenes.push_back(&graph.KeepAcrossLoadsScene());
    for (const platform::Scene* scene : scenes)
        for (const auto& root : scene->RootObjects())
            walk(walk, *root);
    return count;
}

// The instances the model's template has made that are still alive.
int ModelInstances() {
    return CountObjectsNamed(std::string(kModelName) + "(Clone)");
}

std::string KeywordsOf(const platform::render::Material& material) {
    std::string text;
    for (const std::string& keyword : material.Keywords())
        text += (text.empty() ? "" : " ") + keyword;
    return text;
}

// Waits until the scripted input queued so far has been applied, and for the frame that applied it to end.
Task<void> SettleInput() {
    while (ScriptedInput::Pending() > 0)
        co_await NextFrame();
    co_await NextFrame();
}

}  // namespace

// On the display, after UI3DDisplay: logs what the display holds when its panel hides it (closed into the
// panel cache) and shows it again, so the log shows the texture going back to the pool.
class SampleDisplayProbe : public platform::Behaviour {
  public:
    void OnEnable() override {
        if (!m_hidden) return;
        m_hidden = false;
        Log::Info(
            Format("sample module: display shown again with its panel: holds a texture {0}, temporary "
                   "textures outstanding {1}",
                   Holds(), OutstandingTextures()));
    }
    void OnDisable() override {
        m_hidden = true;
        Log::Info(
            Format("sample module: display hidden with its panel: holds a texture {0}, temporary "
                   "textures outstanding {1}",
                   Holds(), OutstandingTextures()));
    }

  private:
    bool Holds() const {
        auto display = GetComponent<UI3DDisplay>();
        return display && display->ShowTexture();
    }
    bool m_hidden = false;
};

namespace {

class DisplaySection final : public SampleSection {
  public:
    Task<void> OnPanelCreated(BasePanel& panel) override {
        Build(panel);
        // The last panel object shows its model at once: nothing else runs on it before the last frame.
        if (m_PanelDestroyed && m_Display) co_await ShowModel("the last open");
    }

    Task<void> WhileOpen(BasePanel& panel) override {
        (void)panel;
        if (!m_Display) co_return;
        // Awaited into a local, not inside the condition: g++ 12 breaks the frame of a coroutine that awaits
        // an already finished task in an if condition (it crashes at its next resumption).
        const bool shown = co_await ShowModel("while open");
        if (!shown) co_return;
        ReportCamera();
        co_await Drag();
        co_await Tap();
        co_await Grey();
    }

    Task<void> AfterReopen(BasePanel& panel) override {
        (void)panel;
        UI3DDisplay* display = m_Display.Get();
        if (!display) co_return;
        const auto* texture = display->ShowTexture();
        Log::Info(
            Format("sample module: SamplePanel reopened from its cache: display texture {0}x{1}, "
                   "temporary textures outstanding {2}, model shown {3}",
                   texture ? texture->Width() : 0, texture ? texture->Height() : 0, OutstandingTextures(),
                   display->ShowObject() ? display->ShowObject()->Name() : "none"));
    }

    Task<void> AfterDestroy() override {
        m_PanelDestroyed = true;
        m_Extend.reset();
        Log::Info(
            Format("sample module: SamplePanel destroyed: temporary textures outstanding {0}, shared "
                   "effect materials {1}, model instances {2}, display alive {3}",
                   OutstandingTextures(), UIEffectMaterials::Count(), ModelInstances(),
                   static_cast<bool>(m_Display)));
        co_return;
    }

  private:
    // The section's view inside the panel's container, and a model loader for its display.
    void Build(BasePanel& panel) {
        m_Display = nullptr;
        m_View = nullptr;
        m_Extend.reset();
        SceneObject* owner = panel.OwnerSceneObject.Get();
        platform::Transform* container = owner ? owner->GetTransform().Find(kContainerName) : nullptr;
        if (!container) {
            Log::Error(Format("sample module: SamplePanel has no container {0}", kContainerName));
            return;
        }
        m_View = KAVOFactory::InstantiateSceneObject("Common", kViewName);
        if (!m_View) {
            Log::Error(Format("sample module: {0} could not be made", kViewName));
            return;
        }
        m_View->GetTransform().SetParent(container, false);
        auto displayObject = m_View->FindChild("SampleDisplay");
        m_Display = displayObject ? displayObject->GetComponent<UI3DDisplay>() : nullptr;
        if (!m_Display) {
            Log::Error(Format("sample module: {0} has no SampleDisplay with a UI3DDisplay", kViewName));
            return;
        }
        m_Display->SetDragSpeed(kDragSpeed);
        m_Extend = KAVO3DDisplayExtend::Make(m_Display);
        auto gray = Icon() ? Icon()->GetComponent<UIGrayscale>() : nullptr;
        Log::Info(Format("sample module: {0} built in {1}: display layer {2} ({3}), icon grayscale {4}",
                         kViewName, kContainerName, m_Display->ShowLayer(),
                         platform::render::LayerMask::LayerToName(m_Display->ShowLayer()),
                         gray ? gray->GrayScale() : -1));
    }

    Handle<SceneObject> Icon() const { return m_View ? m_View->FindChild("SampleDisplayIcon") : nullptr; }

    // ShowAsync twice for the same model: one instance, shown through its look camera.
    Task<bool> ShowModel(std::string_view when) {
        auto extend = m_Extend;
        KAVO3DDisplayExtend::Instance first = co_await extend->ShowAsync(kModelName, kLookCamName);
        KAVO3DDisplayExtend::Instance again = co_await extend->ShowAsync(kModelName, kLookCamName);
        UI3DDisplay* display = m_Display.Get();
        if (!first || !display) {
            Log::Error(Format("sample module: {0} was not shown", kModelName));
            co_return false;
        }
        Log::Info(
            Format("sample module: ShowAsync(\"{0}\", \"{1}\") twice ({2}): same instance {3}, model "
                   "instances {4}, shown {5}",
                   kModelName, kLookCamName, when, first == again, ModelInstances(),
                   display->ShowObject() == first.Get()));
        const auto* texture = display->ShowTexture();
        const auto* image = display->ShowImage();
        Log::Info(
            Format("sample module: show camera targets a {0}x{1} temporary texture (temporary {2}, "
                   "temporary textures outstanding {3}); the raw image shows it {4}, enabled {5}",
                   texture ? texture->Width() : 0, texture ? texture->Height() : 0,
                   texture && texture->IsTemporary(), OutstandingTextures(),
                   image && texture && image->Texture() == texture, image && image->Enabled()));
        co_return true;
    }

    // The show camera took the look camera's projection and pose, and sees only the display layer.
    void ReportCamera() const {
        const Camera* show = m_Display->ShowCamera();
        const Camera* look = m_Display->LookCamera();
        if (!show || !look) return;
        const float moved =
            Vector3::Distance(show->GetTransform().Position(), look->GetTransform().Position());
        Log::Info(
            Format("sample module: show camera copies {0}: field of view {1} ({2}), near {3} ({4}), far "
                   "{5} ({6}), orthographic {7} ({8}), at {9:F3} from {0}, {0} active {10}",
                   look->Name(), show->FieldOfView(), look->FieldOfView(), show->NearClipPlane(),
                   look->NearClipPlane(), show->FarClipPlane(), look->FarClipPlane(), show->Orthographic(),
                   look->Orthographic(), moved, look->GetSceneObject()->ActiveSelf()));
        const int layer = platform::render::LayerMask::NameToLayer(UI3DDisplay::KAVO3DLayer);
        Log::Info(Format("sample module: show camera culling mask {0}: only {1} (layer {2}) {3}",
                         show->CullingMask(), UI3DDisplay::KAVO3DLayer, layer,
                         layer >= 0 && show->CullingMask() == (1 << layer)));
    }

    // Where scripted input lands on the middle of the display's raw image.
    Vector2 DisplayPoint() const {
        auto mgr = PanelMgr::Inst();
        return ScreenPointOf(*m_Display->GetSceneObject()->GetRectTransform(), mgr->UICanvas->EventCamera());
    }

    // 100 px to the right in one drag event of 0.02 s of scaled time: the runner's frames are 1/60 s, so
    // the clock runs at the scale that makes them 0.02 s for the drag's frames.
    Task<void> Drag() {
        UI3DDisplay* display = m_Display.Get();
        const Vector2 middle = DisplayPoint();
        platform::Clock& clock = platform::CurrentClock();
        const float scale = clock.TimeScale();
        const float frame = clock.UnscaledDeltaTime() > 0 ? clock.UnscaledDeltaTime() : 1.0f / 60;
        const float before = display->DragRotation();
        clock.SetTimeScale(kDragSeconds / frame);
        ScriptedInput::Drag(middle - Vector2{kDragPixels / 2, 0}, middle + Vector2{kDragPixels / 2, 0}, 1);
        co_await SettleInput();
        clock.SetTimeScale(scale);
        if (!m_Display) co_return;
        Log::Info(
            Format("sample module: drag of {0} px in one event of {1:F2} s at speed {2}: drag rotation "
                   "{3:F1} -> {4:F1} degrees",
                   kDragPixels, kDragSeconds, kDragSpeed, before, m_Display->DragRotation()));
    }

    // A tap on the middle of the display: its ray through the show camera meets the model's collider.
    Task<void> Tap() {
        UI3DDisplay* display = m_Display.Get();
        int clicks = 0;
        UI3DDisplay::ClickAction onClick([&clicks](SceneObject* hit, SceneObject* target) {
            ++clicks;
            Log::Info(Format("sample module: display click callback with {0} (hit {1})",
                             target ? target->Name() : "none", hit ? hit->Name() : "none"));
        });
        display->AddClickEvent(onClick);
        const Vector2 point = DisplayPoint();
        Log::Info(Format("sample module: tapping the display at ({0}, {1})", point.x, point.y));
        ScriptedInput::Tap(point);
        co_await SettleInput();
        if (!m_Display) co_return;
        m_Display->RemoveClickEvent(onClick);
        Log::Info(Format("sample module: tap on the display: {0} click callback(s)", clicks));
    }

    // The datum turns false: the icon's UIDataBindGray greys it with a shared effect material.
    Task<void> Grey() {
        auto table = m_View ? m_View->GetComponent<UIBindDataTable>() : nullptr;
        auto datum = table ? table->FindData(kDatumName) : nullptr;
        auto icon = Icon();
        auto gray = icon ? icon->GetComponent<UIGrayscale>() : nullptr;
        auto image = icon ? icon->GetComponent<platform::ui::Image>() : nullptr;
        if (!datum || !gray || !image) {
            Log::Error(Format("sample module: {0} has no datum {1} or no grey icon", kViewName, kDatumName));
            co_return;
        }
        auto describe = [&] {
            const platform::render::Material* material = image->RenderedMaterial();
            const bool shared = material && UIEffectMaterials::RefCountOf(material) > 0;
            return Format("grayscale {0}, renders with {1} [{2}], shared effect materials {3}",
                          gray->GrayScale(), material ? material->ShaderName() : std::string("none"),
                          shared ? KeywordsOf(*material) : std::string(), UIEffectMaterials::Count());
        };
        Log::Info(Format("sample module: icon SampleDisplayIcon with datum {0} {1}: {2}", kDatumName,
                         UIDataHelper::GetValue<bool>(*datum), describe()));
        UIDataHelper::Set<bool>(*datum, false, false);
        co_await NextFrame();  // the graphic takes its new material at the canvas update
        if (!gray) co_return;
        Log::Info(Format("sample module: datum {0} turned {1}: icon SampleDisplayIcon {2}", kDatumName,
                         UIDataHelper::GetValue<bool>(*datum), describe()));
    }

    Handle<SceneObject> m_View;
    Handle<UI3DDisplay> m_Display;
    std::shared_ptr<KAVO3DDisplayExtend> m_Extend;
    bool m_PanelDestroyed = false;
};

}  // namespace

std::unique_ptr<SampleSection> MakeDisplaySection() {
    return std::make_unique<DisplaySection>();
}

}  // namespace kavo::sample

KAVO_COMPONENT(kavo::sample::SampleDisplayProbe, kavo::platform::Behaviour);
