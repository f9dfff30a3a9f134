/*
 * Builds clips from numbers alone, given at run time or parsed from a JSON description. A static
 * initializer registers the parser as the AudioClip asset factory, so loaded bytes reach
 * FromDescription, which validates before constructing. The constructor and Create check nothing.
 */
#include "platform/audio/audio_clip.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/core/json_text.h"

namespace kavo::platform::audio {

AudioClip::AudioClip(std::string location, float length, int frequency, int channels)
    : Asset(std::move(location)), m_length(length), m_frequency(frequency), m_channels(channels) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float length, int frequency, int channels) {
    auto clip = std::make_shared<AudioClip>("", length, frequency, channels);
    clip->SetName(std::move(name));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromDescription(std::string location, std::string_view text) {
    const nlohmann::json json = TryParseJson(text);
    auto bad = [&](const std::string& why) {
        return FormatError("The audio clip '" + location + "' " + why);
    };
    if (json.is_discarded() || !json.is_object()) throw bad("is not a JSON object");
    const auto length = json.find("length");
    if (length == json.end() || !length->is_number()) throw bad("has no \"length\" in seconds");
    const double seconds = length->get<double>();
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(seconds >= 0) || !std::isfinite(seconds) || seconds > 1e7) throw bad("has a length out of range");
    // An absent key gives the fallback, but a present one must be an integer from 1 to max:
    // 44100.0 parses as a float and throws.
    auto count = [&](const char* key, int fallback, int max) {
        const auto it = json.find(key);
        if (it == json.end()) return fallback;
        if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > max)
            throw bad(std::string("has a bad \"") + key + "\"");
        return static_cast<int>(it->get<int64_t>());
    };
    const int frequency = count("frequency", 44100, 384000);
    const int channels = count("channels", 2, 16);
    // The location is moved only after the last check, because bad reads it by reference.
    return std::make_shared<AudioClip>(std::move(location), static_cast<float>(seconds), frequency, channels);
}

int AudioClip::Samples() const {
    // Computed in double, since float is exact for whole numbers only up to 16777216 and 600 s at
    // 44100 Hz is already 26460000.
    const double samples = std::floor(static_cast<double>(m_length) * m_frequency);
    // Capped before the cast, which is undefined beyond int: 1e7 s at 384000 Hz gives 3.84e12.
    return samples > 2147483647.0 ? 2147483647 : static_cast<int>(samples);
}

namespace {
const bool g_installed = [] {
    assets::SetAssetFactory(assets::AssetKind::AudioClip, [](std::string location, assets::Bytes bytes) {
        return std::static_pointer_cast<assets::Asset>(
            AudioClip::FromDescription(std::move(location), assets::AsText(bytes)));
    });
    return true;
}();
}  // namespace

}  // namespace kavo::platform::audio
