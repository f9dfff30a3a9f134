// Clip animation, as a recording component: named clips with a length, a default clip and its speed, play
// on start, play and stop by name. Nothing is animated; a clip plays for length / speed seconds of scaled
// time (for ever when it loops) and every Play and Stop is recorded for inspection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

struct AnimationClipInfo {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = false;

    KAVO_FIELDS(AnimationClipInfo, name, length, loop)
};

class Animation : public Behaviour {
  public:
    Animation() = default;

    const std::vector<AnimationClipInfo>& Clips() const { return m_clips; }
    void AddClip(AnimationClipInfo clip);
    const AnimationClipInfo* GetClip(std::string_view name) const;
    int GetClipCount() const { return static_cast<int>(m_clips.size()); }

    // The default clip's name (empty for none) and the speed it plays at.
    const std::string& Clip() const { return m_clip; }
    void SetClip(std::string name) { m_clip = std::move(name); }
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    bool PlayAutomatically() const { return m_playAutomatically; }
    void SetPlayAutomatically(bool value) { m_playAutomatically = value; }

    // Plays the default clip / the named one (stopping what plays). False, with nothing played, when there
    // is no such clip or the component is not active and enabled.
    bool Play();
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying() const { return !m_playing.empty(); }
    bool IsPlaying(std::string_view name) const { return !m_playing.empty() && m_playing == name; }

    // What was played and stopped, in order: "play:<name>", "stop:<name>".
    const std::vector<std::string>& Record() const { return m_record; }

    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Animation>& f);

  private:
    std::vector<AnimationClipInfo> m_clips;
    std::string m_clip;
    float m_speed = 1;
    bool m_playAutomatically = true;
    std::string m_playing;
    double m_remaining = 0;  // scaled seconds; < 0 for a loop
    std::vector<std::string> m_record;
};

}  // namespace kavo::platform::ui
