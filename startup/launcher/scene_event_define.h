// The scene events of the launcher: sent by the demonstration windows or by the downloaded code to move the
// launcher's machine between the home and the battle state.
#pragma once

#include "platform/gameframework/event_bus.h"

namespace kavo {

struct SceneEventDefine {
    struct ChangeToHomeScene : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    struct ChangeToBattleScene : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
};

}  // namespace kavo
