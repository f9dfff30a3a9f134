// Two full-screen image effects for a camera, run by the engine each time the camera's image is finished
// (platform::render::IRenderImage):
//
// KAVOCameraGaussianBlur: the image is copied into a temporary at 1/downSample of its size (bilinear), then
// each iteration i draws it through pass 0 and pass 1 of "KAVOShader/KAVOCameraGaussianBlur" with
// "_BlurSize" = blurSpread × i + 1, each pass into a fresh temporary; the last one is copied to the
// destination. Every temporary goes back within the frame. downSample and the reduced sizes are at least 1.
//
// KAVOCameraMotionBlur: draws each frame through "KAVOShader/KAVOCameraMotionBlur" ("_BlurAmount" =
// 1 − blurAmount) onto a history image of the camera's size, and copies the history to the destination. The
// history is made (and the frame copied into it) on the first frame and after every size change, and
// destroyed at once when the component is disabled.
//
// Both make their material when they start (never saved); without one (the shader missing, logged) the
// image is copied unchanged. The material goes with the component.
#pragma once

#include <memory>

#include "platform/document/serialized_fields.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/render_texture.h"
#include "platform/scene/component.h"

namespace kavo {

class KAVOCameraGaussianBlur : public platform::Behaviour, public platform::render::IRenderImage {
  public:
    int iterations = 3;
    float blurSpread = 0.6f;
    int downSample = 2;

    platform::render::Material* GetMaterial() const { return material.get(); }

    void Start() override;
    void OnDestroy() override;
    static void DescribeFields(platform::FieldList<KAVOCameraGaussianBlur>& f);
    void OnRenderImage(platform::render::RenderTexture* source,
                       platform::render::RenderTexture* destination) override;

  private:
    std::shared_ptr<platform::render::Material> material;
};

class KAVOCameraMotionBlur : public platform::Behaviour, public platform::render::IRenderImage {
  public:
    float blurAmount = 0.5f;

    platform::render::Material* GetMaterial() const { return material.get(); }
    platform::render::RenderTexture* HistoryTexture() const { return historyTexture.get(); }

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void DescribeFields(platform::FieldList<KAVOCameraMotionBlur>& f);
    void OnRenderImage(platform::render::RenderTexture* source,
                       platform::render::RenderTexture* destination) override;

  private:
    void DestroyHistory();

    std::shared_ptr<platform::render::RenderTexture> historyTexture;
    std::shared_ptr<platform::render::Material> material;
};

}  // namespace kavo
