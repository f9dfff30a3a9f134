// Tweens: values that move from where they are to a target over a time, stepped by the world's tween
// runner at the tween stage of World::Step (after the Update hooks and the routines, before LateUpdate).
//
//   auto t = Tweens::LocalScale(rect, {0.9f, 0.9f, 1}, 0.1);
//   t->SetEase(Ease::OutElastic);
//   co_await t->AwaitCompletion();            // resumes once it completes or is killed
//   TweenRunner::Current().Kill(rect, false); // stop every tween on a target where it stands
//
// Time: scaled (the clock's DeltaTime) unless SetUnscaledTime(true); a time scale of 0 holds a scaled
// tween still. A tween starts at the first tween stage after it was made (plus its delay): that is when it
// reads its start value, so a value changed in between is where it starts from. A duration of 0 or less
// ends at that first step. On the step that reaches the duration the end value is set, then OnComplete
// runs; the tween is then complete and no longer active. A tween whose target has been destroyed is killed
// at its next step without touching it.
//
// Kill(false) stops where it stands; Kill(true) (or Complete()) jumps to the end and runs OnComplete. Either
// way the completion task finishes (IsComplete tells them apart). Callbacks that throw are logged.
//
// Ownership: the runner holds every active tween; callers may keep the shared pointer to query or kill it
// (a pointer kept after the end reads inactive). Steady steps allocate nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/task.h"
#include "platform/async/task_completion_source.h"
#include "platform/core/engine_object.h"
#include "platform/engine/color.h"
#include "platform/engine/vector.h"
#include "platform/runtime/world.h"
#include "platform/tween/ease.h"

namespace kavo::platform {
class Transform;
class RectTransform;
namespace ui {
class CanvasGroup;
class Graphic;
}  // namespace ui
}  // namespace kavo::platform

namespace kavo::platform::tween {

class TweenRunner;

class Tween : public std::enable_shared_from_this<Tween> {
  public:
    // Called with the eased progress: `start` true once, when the tween starts (read the start value),
    // then with the progress of every step.
    using Apply = std::function<void(bool start, float eased)>;

    Tween(Handle<EngineObject> target, double duration, Apply apply);

    Tween& SetEase(Ease ease) {
        m_ease = ease;
        return *this;
    }
    Tween& SetUnscaledTime(bool unscaled) {
        m_unscaled = unscaled;
        return *this;
    }
    // Seconds to wait before starting (on the tween's own clock).
    Tween& SetDelay(double seconds) {
        m_delay = seconds > 0 ? seconds : 0;
        return *this;
    }
    Tween& OnComplete(std::function<void()> callback) {
        m_onComplete = std::move(callback);
        return *this;
    }

    Ease GetEase() const { return m_ease; }
    bool UnscaledTime() const { return m_unscaled; }
    double Duration() const { return m_duration; }
    // Seconds played (not counting the delay).
    double Elapsed() const { return m_elapsed; }
    // Not yet ended (neither completed nor killed).
    bool IsActive() const { return m_state == State::Active; }
    bool IsComplete() const { return m_complete; }
    // The target's identity, as long as its memory is there (for Kill by target).
    const EngineObject* Target() const { return m_target.GetEvenIfDestroyed(); }

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    // Finishes when the tween completes or is killed; at once when it already has.
    Task<void> AwaitCompletion();

  private:
    friend class TweenRunner;
    enum class State : uint8_t { Active, Ended };

    // One step of `dt` seconds on the tween's clock; false once it has ended.
    bool Step(float dt);
    void End(bool complete);
    void Run(bool start, float eased);

    Handle<EngineObject> m_target;
    double m_duration;
    double m_elapsed = 0;
    double m_delay = 0;
    Apply m_apply;
    std::function<void()> m_onComplete;
    std::optional<TaskCompletionSource<void>> m_done;
    Ease m_ease = Ease::OutQuad;
    State m_state = State::Active;
    bool m_started = false;
    bool m_complete = false;
    bool m_unscaled = false;
};

// The tweens of one world.
class TweenRunner final : public WorldService {
  public:
    TweenRunner();
    ~TweenRunner() override;
    static TweenRunner& Current() { return World::Current().Service<TweenRunner>(); }

    // Runs `tween` from the next tween stage on.
    std::shared_ptr<Tween> Add(std::shared_ptr<Tween> tween);
    // Ends every active tween on `target`; the number ended.
    int Kill(const EngineObject* target, bool complete = false);
    int Kill(const EngineObject& target, bool complete = false) { return Kill(&target, complete); }
    int KillAll(bool complete = false);
    // Active tweens on `target` (all of them with null).
    int ActiveCount(const EngineObject* target = nullptr) const;

    // The tween stage: steps every tween with the clock's scaled or unscaled delta.
    void StepAll(float scaledDt, float unscaledDt);
    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::Tweens); }
    void RunStage(WorldStage) override;

  private:
    void Compact();

    std::vector<std::shared_ptr<Tween>> m_tweens;  // in creation order
    int m_stepping = 0;  // > 0 while a walk over m_tweens runs: removal waits for its end
};

// Tweens of the values the Parts animate. Each starts from the value the target has when it starts.
struct Tweens {
    static std::shared_ptr<Tween> LocalScale(Transform& target, Vector3 to, double duration);
    static std::shared_ptr<Tween> LocalPosition(Transform& target, Vector3 to, double duration);
    static std::shared_ptr<Tween> AnchoredPosition(RectTransform& target, Vector2 to, double duration);
    static std::shared_ptr<Tween> Fade(ui::CanvasGroup& target, float alpha, double duration);
    static std::shared_ptr<Tween> Color(ui::Graphic& target, kavo::Color to, double duration);
    // Any float: `get` is read at the start, `set` given every step.
    static std::shared_ptr<Tween> Value(const EngineObject& target, std::function<float()> get,
                                        std::function<void(float)> set, float to, double duration);
};

}  // namespace kavo::platform::tween
