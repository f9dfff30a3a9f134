#include "startup/patch/server_settings.h"

#include <regex>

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

bool IsValidServerAddress(std::string_view address) {
    static const std::regex pattern(R"(^https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?$)");
    return std::regex_match(address.begin(), address.end(), pattern);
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
