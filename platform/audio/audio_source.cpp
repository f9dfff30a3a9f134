/*
 * Keeps play state and call counts instead of producing sound. Play stamps the clock, and
 * IsPlaying works out from that stamp whether the clip has run out, so m_playing stays true past
 * the end until Stop or OnDisable clears it.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/document/field_codecs.h"
#include "platform/engine/clock.h"
#include "platform/runtime/world.h"

namespace kavo::platform::audio {

void AudioSource::SetClip(Handle<AudioClip> clip) {
    ThrowIfDestroyed();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    ThrowIfDestroyed();
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
    ThrowIfDestroyed();
    ++m_playCount;
    m_playing = true;
    m_startedAt = CurrentClock().Time();
}

void AudioSource::Stop() {
    ThrowIfDestroyed();
    ++m_stopCount;
    m_playing = false;
}

void AudioSource::PlayOneShot(const Handle<AudioClip>& clip) {
    ThrowIfDestroyed();
    if (clip) ++m_oneShotCount;
}

bool AudioSource::IsPlaying() const {
    if (!m_playing || !m_clip || !IsActiveAndEnabled()) return false;
    // A 2 s clip started at 10 still plays at 11.9 but not at 12.
    return m_loop || CurrentClock().Time() - m_startedAt < m_clip->Length();
}

void AudioSource::OnEnable() {
    // A Play made before enabling is neither restarted nor counted twice.
    if (m_playOnAwake && m_clip && !m_playing) Play();
}

void AudioSource::OnDisable() {
    // Not counted as a stop; clearing the flag lets the next OnEnable start the clip again.
    m_playing = false;
}

void AudioSource::DescribeFields(FieldList<AudioSource>& f) {
    f.Field("loop", &AudioSource::m_loop)
        .Field("volume", &AudioSource::m_volume)
        .Field("playOnAwake", &AudioSource::m_playOnAwake);
}

KAVO_COMPONENT(AudioSource, Behaviour);

}  // namespace kavo::platform::audio
