// An audio source: a recorder of what a game asks it to play. Nothing is heard; tests and the runner read
// the counts, the clip and whether it would be playing on the scaled clock (a clip that does not loop stops
// after its length).
#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::audio {

class AudioSource : public Behaviour {
  public:
    // The clip stays the asset system's: the source reads it as absent once its bundle unloads.
    const Handle<AudioClip>& Clip() const {
        ThrowIfDestroyed();
        return m_clip;
    }
    void SetClip(Handle<AudioClip> clip);
    bool Loop() const {
        ThrowIfDestroyed();
        return m_loop;
    }
    void SetLoop(bool loop) {
        ThrowIfDestroyed();
        m_loop = loop;
    }
    float Volume() const {
        ThrowIfDestroyed();
        return m_volume;
    }
    void SetVolume(float volume);  // clamped to [0, 1]
    bool PlayOnAwake() const {
        ThrowIfDestroyed();
        return m_playOnAwake;
    }
    void SetPlayOnAwake(bool play) {
        ThrowIfDestroyed();
        m_playOnAwake = play;
    }

    // Starts the clip from its beginning (counted even without a clip, as a call the game made).
    void Play();
    void Stop();
    // Plays `clip` over whatever plays, without changing Clip().
    void PlayOneShot(const Handle<AudioClip>& clip);
    // Playing its clip now: started, not stopped, enabled on an active object, and looping or within the
    // clip's length.
    bool IsPlaying() const;

    int PlayCount() const { return m_playCount; }
    int StopCount() const { return m_stopCount; }
    int OneShotCount() const { return m_oneShotCount; }

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<AudioSource>& f);

  private:
    Handle<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1;
    bool m_playOnAwake = true;
    bool m_playing = false;
    double m_startedAt = 0;
    int m_playCount = 0;
    int m_stopCount = 0;
    int m_oneShotCount = 0;
};

}  // namespace kavo::platform::audio
