// Sets the root canvas scaler's width-or-height match from the screen's aspect ratio: match height (1) when
// the screen is at least as wide for its height as the reference resolution, else match width (0). Runs when
// the component wakes on a root canvas, and on demand. A zero screen or reference height leaves the match as
// it is.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/scene/component.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"

namespace kavo {

class ResolutionAdapter : public platform::Behaviour {
  public:
    platform::ui::Canvas* canvas() const { return m_Canvas.Get(); }
    platform::ui::CanvasScaler* scaler();

    void AdaptResolution();

    void Awake() override;

  private:
    platform::Handle<platform::ui::Canvas> m_Canvas;
    platform::Handle<platform::ui::CanvasScaler> m_Scaler;
};

}  // namespace kavo
