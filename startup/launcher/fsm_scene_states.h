// The launcher's scene states, entered on the scene events once the downloaded code runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/gameframework/state_machine.h"
#include "platform/scene/routine.h"

namespace kavo {

// The home scene. Entry starts a routine that waits one frame (and runs the entry action, when a game set
// one); leaving closes the demonstration's home window (UIHomeWindow) when it is open.
class FsmSceneHome : public platform::gameframework::IStateNode {
  public:
    void OnCreate(platform::gameframework::StateMachine& machine) override { _machine = &machine; }
    void OnEnter() override;
    void OnUpdate() override {}
    void OnExit() override;

    // Run on every entry; nothing in the resident code sets one (the demonstration's hook does).
    void SetEnterAction(std::function<void()> action) { m_enterAction = std::move(action); }

  private:
    platform::gameframework::StateMachine* _machine = nullptr;
    std::function<void()> m_enterAction;
};

// A battle room the battle state drives: updated every frame, destroyed when the state is left.
class IBattleRoom {
  public:
    virtual ~IBattleRoom() = default;
    virtual void UpdateRoom() = 0;
    virtual void DestroyRoom() = 0;
};

// The battle scene. Entry starts a routine that waits one frame, and makes a room with the room factory
// when a game set one; the room (when there is one) is updated every frame and destroyed on exit.
class FsmSceneBattle : public platform::gameframework::IStateNode {
  public:
    using RoomFactory = std::function<std::shared_ptr<IBattleRoom>()>;

    void OnCreate(platform::gameframework::StateMachine&) override {}
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    // Nothing in the resident code sets a room or a factory; the demonstration's hook does.
    void SetBattleRoom(std::shared_ptr<IBattleRoom> room) { _battleRoom = std::move(room); }
    const std::shared_ptr<IBattleRoom>& BattleRoom() const { return _battleRoom; }
    void SetBattleRoomFactory(RoomFactory factory) { m_roomFactory = std::move(factory); }

  private:
    std::shared_ptr<IBattleRoom> _battleRoom;
    RoomFactory m_roomFactory;
};

}  // namespace kavo
