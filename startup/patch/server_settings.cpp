/*
 * Holds two process-wide settings, the running platform and an optional address override, and
 * derives the server's base address and package folder from them at each call. An override is
 * checked once, when it is set; readers get it back unchecked, and the build setting is returned
 * as it stands. Neither setting is locked, so set both before other threads read them.
 */
#include "startup/patch/server_settings.h"

#include <algorithm>

#include "kavo_build_settings.h"
#include "platform/core/errors.h"

namespace kavo {

namespace {
std::optional<std::string>& Override() {
    static std::optional<std::string> address;
    return address;
}

RuntimePlatform& Platform() {
    static RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    return platform;
}

std::string WithoutTrailingSlash(std::string address) {
    if (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}
}  // namespace

// "http(s)://" + host of letters, digits, dots and hyphens + an optional ":" and 1-5 digits, nothing else.
bool IsValidServerAddress(std::string_view address) {
    if (address.starts_with("https://"))
        address.remove_prefix(8);
    else if (address.starts_with("http://"))
        address.remove_prefix(7);
    else
        return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isHost = [&](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '.' || c == '-';
    };
    const auto hostEnd = std::find_if_not(address.begin(), address.end(), isHost);
    if (hostEnd == address.begin()) return false;
    address.remove_prefix(static_cast<size_t>(hostEnd - address.begin()));
    if (address.empty()) return true;
    // A path or even a lone slash after the host fails here, so the setter has to strip the
    // trailing slash before it validates.
    if (address.front() != ':') return false;
    address.remove_prefix(1);
    return !address.empty() && address.size() <= 5 && std::all_of(address.begin(), address.end(), isDigit);
}

std::string ServerAddress() {
    if (Override()) return *Override();
    return build_settings::kServerAddress;
}

void SetServerAddressOverride(std::optional<std::string> address) {
    if (!address) {
        Override().reset();
        return;
    }
    std::string clean = WithoutTrailingSlash(*address);
    if (!IsValidServerAddress(clean)) throw ArgumentError("Not an http(s) server address: " + clean);
    // Assigned only after the check, so a call that throws leaves the previous override in force.
    Override() = clean;
}

std::string_view PlatformFolder(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return "/Android/";
        case RuntimePlatform::IPhonePlayer:
            return "/IOS/";
        case RuntimePlatform::WebGLPlayer:
            return "/WebGL/";
        default:
            return "/PC/";
    }
}

std::string HostServerFolder() {
    return std::string(PlatformFolder(RunningPlatform())) + "vesko_old";
}

RuntimePlatform RunningPlatform() {
    return Platform();
}

void SetRunningPlatform(RuntimePlatform platform) {
    Platform() = platform;
}

}  // namespace kavo
