// The boot component of the scene "Main". When it wakes it prepares the process-wide services and the two
// resource packages; when it starts it brings up the event bus and the singleton driver and launches the
// patch flow in its play mode. It does nothing afterwards: the patch manager owns the flow.
#pragma once

#include "platform/assets/play_mode.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class Boot : public platform::Behaviour {
  public:
    static constexpr int kTargetFrameRate = 60;
    static constexpr int kOperationTimeSliceMs = 30;
    static constexpr const char* kLanguageKey = "LocalizeLanguage";

    // Set in the scene; handed to PatchManager::Run unchanged.
    platform::assets::EPlayMode PlayMode = platform::assets::EPlayMode::EditorSimulate;

    // Frame rate, background running, language, review flag, purchase region, the pre-localised texts,
    // the singleton registry, the asset system and both packages; logs "资源系统运行模式：<mode>".
    void Awake() override;
    void Start() override { DoStart(); }

    static void DescribeFields(platform::FieldList<Boot>& f);

  private:
    // Event bus, singleton driver, then the patch manager created with priority 0 and run.
    void DoStart();
};

}  // namespace kavo
