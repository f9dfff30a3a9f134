/*
 * Implements two camera image effects that share the helpers for making and destroying a material.
 * Start makes the material, OnRenderImage uses it for each image, and OnDestroy releases it. The
 * Gaussian effect keeps no image between frames and works through a chain of temporaries, while
 * the motion effect carries one history texture from frame to frame.
 */
#include "features/kavo_camera_blur.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/log.h"
#include "platform/render/graphics.h"
#include "platform/render/shader.h"

namespace kavo {

using platform::Handle;
using platform::render::Graphics;
using platform::render::Material;
using platform::render::RenderTexture;

namespace {

// Returns null after logging when the shader is not found; both OnRenderImage methods test for
// that and fall back to a plain copy.
std::shared_ptr<Material> MakeEffectMaterial(const char* shaderName, const platform::EngineObject& owner) {
    const platform::render::Shader* shader = platform::render::Shader::Find(shaderName);
    if (!shader) {
        platform::Log::Error(Format("{0}: the shader '{1}' is missing", owner.Name(), shaderName), &owner);
        return nullptr;
    }
    auto m = std::make_shared<Material>(*shader);
    m->SetHideFlags(platform::HideFlags::DontSave);
    return m;
}

void DestroyMaterial(std::shared_ptr<Material>& m) {
    if (m) m->Destroy();
    m.reset();
}

}  // namespace

void KAVOCameraGaussianBlur::Start() {
    material = MakeEffectMaterial("KAVOShader/KAVOCameraGaussianBlur", *this);
}

void KAVOCameraGaussianBlur::OnDestroy() {
    DestroyMaterial(material);
}

void KAVOCameraGaussianBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
    if (!material) {
        Graphics::Blit(source, destination);
        return;
    }
    const int divisor = std::max(1, downSample);
    // Integer division can reach 0, hence the lower bound: 1920 wide with downSample 2 gives 960,
    // but 1 wide gives 0, raised to 1.
    const int width = std::max(1, source->Width() / divisor);
    const int height = std::max(1, source->Height() / divisor);
    Handle<RenderTexture> current = RenderTexture::GetTemporary(width, height, 0);
    current->SetFilterMode(platform::assets::FilterMode::Bilinear);
    Graphics::Blit(source, current.Get());
    // With iterations at 0 or below the loop is skipped and the result is just the reduced copy
    // scaled back to the destination.
    for (int i = 0; i < iterations; ++i) {
        // With blurSpread 0.6 and three iterations the sizes are 1.0, 1.6 and 2.2.
        material->SetFloat("_BlurSize", blurSpread * static_cast<float>(i) + 1.0f);
        Handle<RenderTexture> next = RenderTexture::GetTemporary(width, height, 0);
        Graphics::Blit(current.Get(), next.Get(), material.get(), 0);
        // Released only after the draw that reads it, so at most two temporaries are held at once
        // and `current` is the one still owned.
        RenderTexture::ReleaseTemporary(current);
        current = next;
        next = RenderTexture::GetTemporary(width, height, 0);
        Graphics::Blit(current.Get(), next.Get(), material.get(), 1);
        RenderTexture::ReleaseTemporary(current);
        current = next;
    }
    Graphics::Blit(current.Get(), destination);
    RenderTexture::ReleaseTemporary(current);
}

void KAVOCameraMotionBlur::Start() {
    material = MakeEffectMaterial("KAVOShader/KAVOCameraMotionBlur", *this);
}

// Dropping the history here means that enabling the component again starts from the current frame,
// not from an old image.
void KAVOCameraMotionBlur::OnDisable() {
    DestroyHistory();
}

void KAVOCameraMotionBlur::OnDestroy() {
    DestroyHistory();
    DestroyMaterial(material);
}

void KAVOCameraMotionBlur::DestroyHistory() {
    if (historyTexture) historyTexture->Destroy();
    historyTexture.reset();
}

void KAVOCameraMotionBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
    if (!material) {
        Graphics::Blit(source, destination);
        return;
    }
    // The history must match the source size; a resize discards the accumulated image and starts
    // over.
    if (!historyTexture || historyTexture->Width() != source->Width() ||
        historyTexture->Height() != source->Height()) {
        DestroyHistory();
        historyTexture = std::make_shared<RenderTexture>(source->Width(), source->Height(), 0);
        historyTexture->SetHideFlags(platform::HideFlags::HideAndDontSave);
        // Seeds the new texture, whose contents are otherwise undefined, before the material draws
        // onto it.
        Graphics::Blit(source, historyTexture.get());
    }
    // The value is inverted: a blurAmount of 0.9 passes about 0.1 to the shader.
    material->SetFloat("_BlurAmount", 1.0f - blurAmount);
    // The history is not cleared first, so what earlier frames left there is still present under
    // this draw.
    Graphics::Blit(source, historyTexture.get(), material.get());
    Graphics::Blit(historyTexture.get(), destination);
}

void KAVOCameraGaussianBlur::DescribeFields(platform::FieldList<KAVOCameraGaussianBlur>& f) {
    f.Field("iterations", &KAVOCameraGaussianBlur::iterations)
        .Field("blurSpread", &KAVOCameraGaussianBlur::blurSpread)
        .Field("downSample", &KAVOCameraGaussianBlur::downSample);
}

void KAVOCameraMotionBlur::DescribeFields(platform::FieldList<KAVOCameraMotionBlur>& f) {
    f.Field("blurAmount", &KAVOCameraMotionBlur::blurAmount);
}

KAVO_COMPONENT(KAVOCameraGaussianBlur, platform::Behaviour, platform::render::IRenderImage);
KAVO_COMPONENT(KAVOCameraMotionBlur, platform::Behaviour, platform::render::IRenderImage);

}  // namespace kavo
