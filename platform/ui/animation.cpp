/*
 * Plays one named clip at a time as a countdown. A non-empty m_playing means something is playing:
 * Play sets it with the time left, Update counts that down, and Stop or running out clears it.
 */
#include "platform/ui/animation.h"

#include "platform/document/field_codecs.h"

#include "platform/runtime/world.h"

namespace kavo::platform::ui {

void Animation::AddClip(AnimationClipInfo clip) {
    for (AnimationClipInfo& c : m_clips)
        if (c.name == clip.name) {
            // Replaces in place, so names stay unique and the order holds. A countdown already
            // running keeps its old length.
            c = std::move(clip);
            return;
        }
    m_clips.push_back(std::move(clip));
}

const AnimationClipInfo* Animation::GetClip(std::string_view name) const {
    for (const AnimationClipInfo& c : m_clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play() {
    return Play(m_clip);
}

bool Animation::Play(std::string_view name) {
    const AnimationClipInfo* clip = name.empty() ? nullptr : GetClip(name);
    // Checked before stopping anything, so a failed Play leaves the current clip running.
    if (!clip || !IsActiveAndEnabled()) return false;
    if (!m_playing.empty()) Stop();
    m_playing = clip->name;
    // The speed belongs to the default clip; others play at 1. A length of 3 at speed 2 lasts 1.5
    // seconds, while a loop or a speed of 0 or less gets -1, which Update never counts down.
    const float speed = clip->name == m_clip ? m_speed : 1.0f;
    m_remaining = clip->loop || speed <= 0 ? -1.0 : static_cast<double>(clip->length) / speed;
    m_record.push_back("play:" + m_playing);
    return true;
}

void Animation::Stop() {
    if (m_playing.empty()) return;
    m_record.push_back("stop:" + m_playing);
    m_playing.clear();
}

void Animation::Stop(std::string_view name) {
    if (IsPlaying(name)) Stop();
}

void Animation::Start() {
    if (m_playAutomatically) Play();
}

void Animation::Update() {
    if (m_playing.empty() || m_remaining < 0) return;
    m_remaining -= World::Current().GetClock().DeltaTime();
    if (m_remaining <= 0) m_playing.clear();  // ended by itself: not a stop
}

void Animation::OnDisable() {
    Stop();
}

void Animation::DescribeFields(FieldList<Animation>& f) {
    f.Field("clips", &Animation::m_clips)
        .Field("clip", &Animation::m_clip)
        .Access(&Animation::Clip, &Animation::SetClip)
        .Field("speed", &Animation::m_speed)
        .Access(&Animation::Speed, &Animation::SetSpeed)
        .Field("playAutomatically", &Animation::m_playAutomatically)
        .Access(&Animation::PlayAutomatically, &Animation::SetPlayAutomatically);
}

KAVO_COMPONENT(Animation, Behaviour);

}  // namespace kavo::platform::ui
