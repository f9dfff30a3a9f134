// The launcher's scene states, entered on the scene events once the downloaded code runs.
#pragma once

#include <memory>

#include "platform/gameframework/state_machine.h"
#include "platform/scene/routine.h"

namespace kavo {

// The home scene. Entry starts a routine that waits one frame.
class FsmSceneHome : public platform::gameframework::IStateNode {
  public:
    void OnCreate(platform::gameframework::StateMachine& machine) override { _machine = &machine; }
    void OnEnter() override;
    void OnUpdate() override {}
    // Leaving would close the demonstration home window; no window system is part of the resident code.
    void OnExit() override {}

  private:
    platform::gameframework::StateMachine* _machine = nullptr;
};

// A battle room the battle state drives: updated every frame, destroyed when the state is left.
class IBattleRoom {
  public:
    virtual ~IBattleRoom() = default;
    virtual void UpdateRoom() = 0;
    virtual void DestroyRoom() = 0;
};

// The battle scene. Entry starts a routine that waits one frame; the room (when one is set) is updated
// every frame and destroyed on exit.
class FsmSceneBattle : public platform::gameframework::IStateNode {
  public:
    void OnCreate(platform::gameframework::StateMachine&) override {}
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    // Nothing in the resident code sets a room; the demonstration game does.
    void SetBattleRoom(std::shared_ptr<IBattleRoom> room) { _battleRoom = std::move(room); }
    const std::shared_ptr<IBattleRoom>& BattleRoom() const { return _battleRoom; }

  private:
    std::shared_ptr<IBattleRoom> _battleRoom;
};

}  // namespace kavo
