#include "startup/splash_component.h"

#include "platform/document/field_codecs.h"
#include "platform/engine/log.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

using platform::ui::Text;

namespace {
void Apply(const platform::Handle<Text>& text, Color color) {
    if (auto t = text.Get()) t->SetColor(color);
}
}  // namespace

void SplashComponent::DescribeFields(platform::FieldList<SplashComponent>& f) {
    f.Field("redPanel", &SplashComponent::redPanel)
        .Field("child1", &SplashComponent::child1)
        .Field("child2", &SplashComponent::child2)
        .Field("child3", &SplashComponent::child3);
}

void SplashComponent::Start() {
    StartRoutine(Flash());
}

platform::Routine SplashComponent::Flash() {
    auto panel = redPanel.Get();
    auto first = child1.Get();
    if (!panel || !first) {
        platform::Log::Error("SplashComponent: redPanel and child1 must be set in the scene", this);
        co_return;
    }
    Color c = panel->GetColor();
    Color t = first->GetColor();
    c.a = 1;
    panel->SetColor(c);
    Apply(child1, t);
    Apply(child2, t);
    Apply(child3, t);
    // The first pass runs in the frame the fade starts.
    while (c.a > 0) {
        const float step = platform::CurrentClock().DeltaTime() * kFadeRate;
        c.a += step;
        t.a += step;
        if (auto p = redPanel.Get()) p->SetColor(c);
        Apply(child1, t);
        Apply(child2, t);
        Apply(child3, t);
        co_await platform::WaitForNextFrame{};
    }
}

void SplashComponent::Update() {
    if (delta >= 0) delta += platform::CurrentClock().UnscaledDeltaTime();
    if (delta >= kSplashSeconds) {
        // Negative from now on: the count stops and the scene is requested once.
        delta = -1;
        platform::CurrentScenes().LoadScene(kNextScene);
    }
}

void SplashComponent::OnDisable() {
    // Once the change has been requested it stays requested: re-enabling must not ask for "Main" again.
    if (delta >= 0) delta = 0;
}

KAVO_COMPONENT(SplashComponent, platform::Behaviour);

}  // namespace kavo
