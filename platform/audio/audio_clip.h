// An audio clip: an asset the headless engine never decodes. Its package form is a JSON description
// (".audioclip": {"length": seconds, "frequency": 44100, "channels": 2}); nothing but those numbers is kept.
#pragma once

#include <memory>
#include <string>

#include "platform/assets/asset.h"

namespace kavo::platform::audio {

class AudioClip : public assets::Asset {
  public:
    static constexpr std::string_view kTypeName = "AudioClip";
    AudioClip(std::string location, float length, int frequency, int channels);
    // A clip made at run time.
    static std::shared_ptr<AudioClip> Create(std::string name, float length, int frequency = 44100,
                                             int channels = 2);
    // From the description; FormatError names the location and what is wrong.
    static std::shared_ptr<AudioClip> FromDescription(std::string location, std::string_view json);

    std::string_view TypeName() const override { return kTypeName; }
    assets::AssetKind Kind() const override { return assets::AssetKind::AudioClip; }
    float Length() const { return m_length; }
    int Frequency() const { return m_frequency; }
    int Channels() const { return m_channels; }
    int Samples() const;

  private:
    float m_length;
    int m_frequency;
    int m_channels;
};

}  // namespace kavo::platform::audio
