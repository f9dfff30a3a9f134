// The base of the patch flow's states: the machine, the routine the current entry started, and an entry
// token. Leaving a state stops its routine and ends its entry, so work started by an earlier entry (a
// routine still waiting, an operation's completion) can never move the machine later.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gameframework/state_machine.h"
#include "platform/scene/routine.h"

namespace kavo {

class PatchManager;

class PatchStateNode : public platform::gameframework::IStateNode {
  public:
    ~PatchStateNode() override;

    void OnCreate(platform::gameframework::StateMachine& machine) override { _machine = &machine; }
    void OnEnter() override;
    void OnUpdate() override {}
    void OnExit() override;

    // Stops the routine of the current entry (deferred when it is the one running).
    void StopRoutine();
    bool IsEntered() const { return m_entered; }

  protected:
    PatchManager& Manager() const;
    // What the entry does; the default nothing.
    virtual void Enter() {}
    // Starts `routine` on the singleton driver for this entry.
    void StartRoutine(platform::Routine routine);

    // Identifies the current entry; valid until the state is left.
    struct EntryToken {
        std::weak_ptr<int> life;
        std::uint64_t entry = 0;
    };
    EntryToken CurrentEntry() const { return {m_life, m_entry}; }
    // True while the entry `token` names is still the current one (and the state still exists).
    bool IsCurrentEntry(const EntryToken& token) const {
        return !token.life.expired() && m_entered && m_entry == token.entry;
    }

    platform::gameframework::StateMachine* _machine = nullptr;

  private:
    platform::RoutineHandle m_routine;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::uint64_t m_entry = 0;
    bool m_entered = false;
};

}  // namespace kavo
