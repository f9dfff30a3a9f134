// The narrow slice of the Android host that the resident code uses: the engine's player class and its
// current activity, the activity's asset manager, the asset manager's input streams and listings, and
// void calls with one text argument on the activity. Calls the other way, from the host to a named scene
// object, arrive through SendHostMessage (host_messages.h).
// On a device an adapter over the Java native interface implements it; tests use FakeAndroidHost.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"

namespace kavo::platform {

// An exception thrown on the Java side (for example a missing asset), carried over to the caller.
class AndroidHostError : public Error {
  public:
    using Error::Error;
};

class AndroidInputStream {
  public:
    virtual ~AndroidInputStream() = default;
    // Bytes that can be read without blocking; a hint, not the length of the stream.
    virtual int Available() = 0;
    // "read", signature "([B)I": fills the front of `buffer`, returns the byte count, -1 at the end.
    virtual int Read(std::span<std::byte> buffer) = 0;
    virtual void Close() = 0;
};

class AndroidAssetManager {
  public:
    virtual ~AndroidAssetManager() = default;
    // "open": AndroidHostError when there is no such packaged file.
    virtual std::unique_ptr<AndroidInputStream> Open(const std::string& path) = 0;
    // "list": the names (files and folders) directly inside the packaged folder.
    virtual std::vector<std::string> List(const std::string& dir) = 0;
};

class AndroidActivity {
  public:
    virtual ~AndroidActivity() = default;
    // "getAssets"; null when the host has none.
    virtual std::shared_ptr<AndroidAssetManager> GetAssets() = 0;
    // Calls the activity's method `method` of signature "(Ljava/lang/String;)V" with `argument`.
    // AndroidHostError when the activity has no such method (the default) or the call throws.
    virtual void CallVoidMethod(std::string_view method, const std::string& argument);
};

class AndroidHost {
  public:
    // The engine's player class on the Java side.
    static constexpr std::string_view kPlayerClass = "com/kavo/engine/KavoPlayer";

    virtual ~AndroidHost() = default;
    virtual bool HasPlayerClass() = 0;
    // The player class's static field "currentActivity"; null when missing.
    virtual std::shared_ptr<AndroidActivity> CurrentActivity() = 0;

    // The host of this process; null off Android unless a test installs one.
    static std::shared_ptr<AndroidHost> Current();
    static void SetCurrent(std::shared_ptr<AndroidHost> host);
};

}  // namespace kavo::platform
