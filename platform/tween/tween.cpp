/*
 * Advances values over time: each stage the runner walks its list, and a tween uses up its delay,
 * reads its start value once, then hands eased progress to its apply closure. Every ending,
 * natural or killed, goes through End, which changes the state once. Ended tweens stay in the list
 * until the outermost walk finishes, because callbacks may add or kill tweens during it. The
 * factories at the bottom build the closures and register the tween with the current world's
 * runner.
 */
#include "platform/tween/tween.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"

namespace kavo::platform::tween {

Tween::Tween(Handle<EngineObject> target, double duration, Apply apply)
    : m_target(std::move(target)), m_duration(duration), m_apply(std::move(apply)) {}

// Lets no exception out: one escaping through a walk would skip the decrement of m_stepping, and
// Compact would never remove anything again.
void Tween::Run(bool start, float eased) {
    try {
        m_apply(start, eased);
    } catch (...) {
        Log::Error(DescribeCurrentException());
    }
}

bool Tween::Step(float dt) {
    if (m_state != State::Active) return false;
    if (!m_target) {
        End(false);
        return false;
    }
    // The delay is paid out of the step first and the rest counts as play time. With a delay of
    // 0.05 and a step of 0.08, the tween starts in this step with about 0.03 elapsed.
    double left = dt;
    if (m_delay > 0) {
        const double used = std::min(m_delay, left);
        m_delay -= used;
        left -= used;
        if (m_delay > 0) return true;
    }
    if (!m_started) {
        // Set before the callback, so a start that throws is not tried again.
        m_started = true;
        Run(true, 0);
    }
    m_elapsed += left;
    // Testing the duration first also keeps the division below away from zero.
    if (m_duration <= 0 || m_elapsed >= m_duration) {
        End(true);
        return false;
    }
    Run(false, Evaluate(m_ease, static_cast<float>(m_elapsed / m_duration)));
    return true;
}

void Tween::End(bool complete) {
    if (m_state != State::Active) return;
    // Ended first: a callback that kills the tween again (or its target's tweens) finds nothing to do.
    m_state = State::Ended;
    // With the target gone, even a completing end skips the setter and OnComplete and leaves
    // IsComplete false; waiters still finish.
    if (complete && m_target) {
        // A tween completed before its first step or during its delay has no start value yet, so
        // it is read here before the end value is applied.
        if (!m_started) {
            m_started = true;
            Run(true, 0);
        }
        // Drops the overshoot of the last step: 0.112 played of 0.1 reads as 0.1, and a negative
        // duration reads as 0.
        m_elapsed = m_duration > 0 ? m_duration : 0;
        Run(false, 1);
        // Set before OnComplete, so the callback already sees the tween as complete.
        m_complete = true;
        if (m_onComplete) {
            try {
                m_onComplete();
            } catch (...) {
                Log::Error(DescribeCurrentException());
            }
        }
    }
    // Comes after the callback, so the task finishes only once the end value and OnComplete have
    // had their turn. The source exists only if someone awaited.
    if (m_done) m_done->TrySetResult();
}

void Tween::Kill(bool complete) {
    End(complete);
}

// The completion source is made on the first await, and later callers take their task from the
// same one. An ended tween needs none.
Task<void> Tween::AwaitCompletion() {
    if (m_state != State::Active) return CompletedTask();
    if (!m_done) m_done.emplace();
    return m_done->GetTask();
}

TweenRunner::TweenRunner() {
    m_tweens.reserve(16);
}

TweenRunner::~TweenRunner() {
    // Waiters are let go, not resumed into a world being torn down.
    for (auto& t : m_tweens)
        t->m_done.reset();
}

// Add each tween once: a second entry would be stepped again in the same stage.
std::shared_ptr<Tween> TweenRunner::Add(std::shared_ptr<Tween> tween) {
    if (!tween) throw ArgumentError("A null tween cannot run");
    m_tweens.push_back(tween);
    return tween;
}

int TweenRunner::Kill(const EngineObject* target, bool complete) {
    int count = 0;
    // By index and to the count at the start: an OnComplete may add tweens or kill others.
    ++m_stepping;
    const size_t n = m_tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // Refers to the tween, not the vector slot, so it stays valid when a callback's Add
        // reallocates the vector.
        Tween& t = *m_tweens[i];
        if (!t.IsActive() || (target && t.Target() != target)) continue;
        t.End(complete);
        ++count;
    }
    // A Kill made from a callback inside StepAll takes the count from 2 back to 1, so its Compact
    // does nothing and the outer walk removes the entries.
    --m_stepping;
    Compact();
    return count;
}

int TweenRunner::KillAll(bool complete) {
    return Kill(nullptr, complete);
}

int TweenRunner::ActiveCount(const EngineObject* target) const {
    int count = 0;
    for (const auto& t : m_tweens)
        if (t->IsActive() && (!target || t->Target() == target)) ++count;
    return count;
}

void TweenRunner::StepAll(float scaledDt, float unscaledDt) {
    ++m_stepping;
    // Tweens added by callbacks land beyond this count and wait for the next stage.
    const size_t n = m_tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // Held by the loop: a callback may drop the last other reference.
        Tween& t = *m_tweens[i];
        t.Step(t.m_unscaled ? unscaledDt : scaledDt);
    }
    --m_stepping;
    Compact();
}

void TweenRunner::RunStage(WorldStage) {
    const Clock& clock = World::Current().GetClock();
    StepAll(clock.DeltaTime(), clock.UnscaledDeltaTime());
}

void TweenRunner::Compact() {
    if (m_stepping > 0) return;
    // Moves the survivors down in place; the vector keeps its capacity.
    m_tweens.erase(
        std::remove_if(m_tweens.begin(), m_tweens.end(), [](const auto& t) { return !t->IsActive(); }),
        m_tweens.end());
}

namespace {

template <class V, class Get, class Set>
std::shared_ptr<Tween> Make(const EngineObject& target, Get get, Set set, V to, double duration) {
    // The closure keeps its own start value, filled by the start call. From 2 to 10, progress 0.25
    // sets 4; an overshooting 1.1 sets 10.8.
    auto apply = [get = std::move(get), set = std::move(set), to, from = V{}](bool start, float k) mutable {
        if (start) {
            from = get();
            return;
        }
        set(from + (to - from) * k);
    };
    auto t = std::make_shared<Tween>(Handle<EngineObject>(const_cast<EngineObject*>(&target)), duration,
                                     std::move(apply));
    return TweenRunner::Current().Add(std::move(t));
}

}  // namespace

std::shared_ptr<Tween> Tweens::LocalScale(Transform& target, Vector3 to, double duration) {
    // The closures hold a handle and dereference it only when run, which Step and End do after
    // checking the target.
    Handle<Transform> h(&target);
    return Make(
        target, [h] { return h->LocalScale(); }, [h](Vector3 v) { h->SetLocalScale(v); }, to, duration);
}

std::shared_ptr<Tween> Tweens::LocalPosition(Transform& target, Vector3 to, double duration) {
    Handle<Transform> h(&target);
    return Make(
        target, [h] { return h->LocalPosition(); }, [h](Vector3 v) { h->SetLocalPosition(v); }, to, duration);
}

std::shared_ptr<Tween> Tweens::AnchoredPosition(RectTransform& target, Vector2 to, double duration) {
    Handle<RectTransform> h(&target);
    return Make(
        target, [h] { return h->AnchoredPosition(); }, [h](Vector2 v) { h->SetAnchoredPosition(v); }, to,
        duration);
}

std::shared_ptr<Tween> Tweens::Fade(ui::CanvasGroup& target, float alpha, double duration) {
    Handle<ui::CanvasGroup> h(&target);
    return Make(
        target, [h] { return h->Alpha(); }, [h](float v) { h->SetAlpha(v); }, alpha, duration);
}

std::shared_ptr<Tween> Tweens::Color(ui::Graphic& target, kavo::Color to, double duration) {
    Handle<ui::Graphic> h(&target);
    return Make(
        target, [h] { return h->GetColor(); }, [h](kavo::Color v) { h->SetColor(v); }, to, duration);
}

std::shared_ptr<Tween> Tweens::Value(const EngineObject& target, std::function<float()> get,
                                     std::function<void(float)> set, float to, double duration) {
    // Refused here so the caller gets the error; an empty function would otherwise throw inside
    // Run and only be logged.
    if (!get || !set) throw ArgumentError("A value tween needs both its getter and its setter");
    return Make(target, std::move(get), std::move(set), to, duration);
}

}  // namespace kavo::platform::tween
