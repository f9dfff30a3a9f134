// Where the patch flow finds its resource server: the running platform (which picks the server folder)
// and the server's base address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavo {

// The platform the application runs on, as far as the server folder is concerned.
enum class RuntimePlatform { Android, IPhonePlayer, WebGLPlayer, LinuxPlayer, WindowsPlayer, OSXPlayer };

// "/Android/", "/IOS/", "/WebGL/", "/PC/" (every other platform).
std::string_view PlatformFolder(RuntimePlatform platform);
// The running platform: LinuxPlayer on this system; tests select others.
RuntimePlatform RunningPlatform();
void SetRunningPlatform(RuntimePlatform platform);
// The folder of the running platform's packages on the server, below the base address: "/PC/vesko_old".
std::string HostServerFolder();

// The resource server's base address: the run-time override, else the build setting. Always
// "http(s)://host[:port]" without a trailing slash. Nothing is read from the environment: only the host
// program (the runner, a test) overrides the server, by an explicit call.
std::string ServerAddress();
// Null clears the override. Throws ArgumentError unless the address is http:// or https:// and a host
// (a trailing slash is dropped).
void SetServerAddressOverride(std::optional<std::string> address);
bool IsValidServerAddress(std::string_view address);

}  // namespace kavo
