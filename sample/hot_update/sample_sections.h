// The sample panel's sections: each interface feature the sample shows lives in a section of its own, with
// its own content and log lines, so that the panel road and each feature can change apart. The road
// ("SampleHome", then "SamplePanel") calls every section at the points below, in the order of `Sections()`;
// at its end it opens "SamplePanel" once more (a new object) and leaves it open for the last frame.
#pragma once

#include <memory>
#include <vector>

#include "panels/base_panel.h"
#include "panels/ui_bind_helper.h"
#include "platform/async/task.h"
#include "platform/engine/vector.h"

namespace kavo::platform {
class RectTransform;
namespace render {
class Camera;
}
}  // namespace kavo::platform

namespace kavo::sample {

class SampleSection {
  public:
    virtual ~SampleSection() = default;

    // The binding records of the section's own interface templates (read when the panel manager starts).
    virtual void AddBindRecords(std::vector<UIBindVo>& records) const { (void)records; }
    // Registers the section's managers; runs once the module's own managers are registered.
    virtual Task<void> RegisterManagers() { co_return; }
    // A new "SamplePanel" object has been made and opened: build the section's content inside the panel's
    // container named after the section ("RedDotSection", "DisplaySection", "ListSection").
    virtual Task<void> OnPanelCreated(BasePanel& panel) {
        (void)panel;
        co_return;
    }
    // "SamplePanel" is open (after its own road steps, before its close button is tapped).
    virtual Task<void> WhileOpen(BasePanel& panel) {
        (void)panel;
        co_return;
    }
    // "SamplePanel" has been closed into its cache and opened again from it.
    virtual Task<void> AfterReopen(BasePanel& panel) {
        (void)panel;
        co_return;
    }
    // "SamplePanel" has been closed for good and its object destroyed.
    virtual Task<void> AfterDestroy() { co_return; }
};

// One factory per section, each in the section's own file; null for a section with nothing to show.
std::unique_ptr<SampleSection> MakeRedDotSection();
std::unique_ptr<SampleSection> MakeDisplaySection();
std::unique_ptr<SampleSection> MakeListSection();

// The module's sections, made at its entry, in road order.
std::vector<std::unique_ptr<SampleSection>>& Sections();

// Scripted taps, for the road and the sections (in sample_module.cpp): where a tap lands on the middle of
// `rect` (pass the interface canvas's event camera), and a tap that waits for the frame dispatching it to end.
Vector2 ScreenPointOf(const platform::RectTransform& rect, const platform::render::Camera* eventCamera);
Task<void> TapAndSettle(Vector2 point);

// The panel road, in sample_panels.cpp: the binding records of its panels, and the road itself, which the
// root scene runs once the interface root has been checked.
void AddPanelBindRecords(std::vector<UIBindVo>& records);
Task<void> RunPanelRoad();

}  // namespace kavo::sample
