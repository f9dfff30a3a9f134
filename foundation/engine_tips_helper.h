// Tip and confirmation dialogs of the engine's editor. There is no editor in the running game: every call
// returns at once without effect and neither callback is ever invoked.
#pragma once

#include <functional>
#include <string_view>

#include "platform/core/engine_object.h"
#include "platform/core/format.h"

namespace kavo {

class EngineTipsHelper {
  public:
    using Callback = std::function<void()>;

    static void Show(std::string_view /*content*/) {}
    // One form serves texts and other values alike (FormatArg takes both).
    static void ShowError(const FormatArg& /*message*/) {}
    static void ShowErrorContext(const platform::EngineObject* /*context*/, const FormatArg& /*message*/) {}
    static void CallBack(std::string_view /*content*/, const Callback& /*okCallBack*/,
                         const Callback& /*cancelCallBack*/) {}
    static void CallBackOk(std::string_view /*content*/, const Callback& /*okCallBack*/,
                           const Callback& /*cancelCallBack*/) {}
};

}  // namespace kavo
