/*
 * Connects the battle window to two buses of messages: its buttons send scene changes, and its
 * listeners turn score and game-over events into changes of the label and the over view.
 */
#include "startup/demo/ui_battle_window.h"

#include "platform/core/format.h"
#include "platform/ui/button.h"
#include "startup/demo/battle_event_define.h"
#include "startup/launcher/scene_event_define.h"

namespace kavo {

using platform::ui::Button;
using platform::ui::Text;

void UIBattleWindow::OnCreate() {
    _scoreLabel = GetUIComponent<Text>("ScoreView/Score");
    if (_scoreLabel) _scoreLabel->SetText("Score : 0");
    if (auto* restart = GetUIComponent<Button>("OverView/Restart"))
        restart->onClick.Add([] { SceneEventDefine::ChangeToBattleScene::SendEventMessage(); });
    if (auto* home = GetUIComponent<Button>("OverView/Home"))
        home->onClick.Add([] { SceneEventDefine::ChangeToHomeScene::SendEventMessage(); });
    _overView = FindUIElement("OverView");
    // Both listeners capture this, so they must not outlive the window; OnDestroy removes the
    // whole group.
    _eventGroup
        .AddListener<BattleEventDefine::ScoreChange>([this](const BattleEventDefine::ScoreChange& m) {
            if (_scoreLabel) _scoreLabel->SetText(Format("Score : {0}", m.CurrentScores));
        })
        .AddListener<BattleEventDefine::GameOver>([this](const BattleEventDefine::GameOver&) {
            if (_overView) _overView->SetActive(true);
        });
}

void UIBattleWindow::OnRefresh() {
    // The view starts hidden and stays so until a GameOver message activates it.
    if (_overView) _overView->SetActive(false);
}

void UIBattleWindow::OnDestroy() {
    _eventGroup.RemoveAllListener();
}

}  // namespace kavo
