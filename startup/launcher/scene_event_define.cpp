/*
 * Publishes scene changes as events without data; the event's type alone tells a listener which
 * scene is wanted.
 */
#include "startup/launcher/scene_event_define.h"

namespace kavo {

using platform::gameframework::EventBus;

void SceneEventDefine::ChangeToHomeScene::SendEventMessage() {
    EventBus::SendMessage(ChangeToHomeScene{});
}

void SceneEventDefine::ChangeToBattleScene::SendEventMessage() {
    EventBus::SendMessage(ChangeToBattleScene{});
}

}  // namespace kavo
