// Messages from the host to the scene: the host names a scene object, a method and one text argument, as
// the engine's send-message-by-name does. Components that accept such messages implement
// IHostMessageReceiver and say which method names they take; nothing is looked up by reflection.
//
// Main thread only: a host adapter that receives calls on another thread posts them to the player loop.
#pragma once

#include <string>
#include <string_view>

namespace kavo::platform {

class IHostMessageReceiver {
  public:
    virtual ~IHostMessageReceiver() = default;
    // Handles `method` with `argument`; false when this receiver has no method of that name.
    virtual bool ReceiveHostMessage(std::string_view method, const std::string& argument) = 0;
};

// Delivers the message to every receiver on the first active object named `objectName` (loaded scenes and
// the keep-across-loads scene). A receiver's exception is logged and the others still run. When no
// receiver takes the message a warning is logged and false is returned.
bool SendHostMessage(std::string_view objectName, std::string_view method, const std::string& argument);

}  // namespace kavo::platform
