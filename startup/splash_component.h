// The splash screen: fades its panel and texts out, and five seconds of unscaled time after it starts
// counting loads the scene "Main". The fade and the count do not wait for each other.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace kavo {

class SplashComponent : public platform::Behaviour {
  public:
    static constexpr const char* kNextScene = "Main";
    static constexpr float kSplashSeconds = 5.0f;
    // Alpha per second of scaled time.
    static constexpr float kFadeRate = -0.5f;

    // Set in the scene.
    platform::Handle<platform::ui::Image> redPanel;  // the full-screen panel that fades
    platform::Handle<platform::ui::Text> child1;     // its colour is the colour of all three texts
    platform::Handle<platform::ui::Text> child2;
    platform::Handle<platform::ui::Text> child3;

    // Seconds counted so far; -1 once the scene change has been requested.
    float Delta() const { return delta; }

    // The fade: the panel goes from opaque to transparent at kFadeRate, the texts lose alpha at the same
    // rate from child1's alpha. Ends once the panel's alpha is at or below 0.
    platform::Routine Flash();

    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void DescribeFields(platform::FieldList<SplashComponent>& f);

  private:
    float delta = 0;
};

}  // namespace kavo
