/*
 * Runs a state machine whose nodes write "node.hook" lines into their owner's list, so that a test
 * can compare the full sequence of hooks. AddNode creates a node, Run enters the first one,
 * ChangeState exits the current node and enters the next, and Update goes to the current node.
 * Requests that cannot be met are logged as errors and leave the machine as it was.
 */
#include "platform/gameframework/state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kavo_test.h"

namespace kavo::platform::gameframework {
namespace {

// The machine's owner; the nodes reach it through Owner<Manager>() because they have no link to
// the fixture.
struct Manager {
    std::vector<std::string> calls;
    std::vector<std::string> nextOnExit;  // NextNode() seen by each exit hook
};

// Records its hooks in the owner's list; the machine is the one given to the create hook.
template <int N>
class Recording : public IStateNode {
  public:
    void OnCreate(StateMachine& machine) override {
        // Has to be stored before Record, which reads both the owner and the current node through
        // it.
        _machine = &machine;
        Record("create");
    }
    void OnEnter() override { Record("enter"); }
    void OnUpdate() override { Record("update"); }
    void OnExit() override {
        Record("exit");
        // The next node is known during the exit hook and is empty again once the change is over,
        // so it has to be read here.
        _machine->Owner<Manager>()->nextOnExit.emplace_back(_machine->NextNode());
    }

  protected:
    void Record(const char* hook) {
        // The prefix is the machine's current node, not the class of this object. During creation
        // there is none yet, which gives ".create".
        _machine->Owner<Manager>()->calls.push_back(std::string(_machine->CurrentNode()) + "." + hook);
    }
    StateMachine* _machine = nullptr;
};

class FsmPrepare;
// Defined ahead of FsmPrepare, whose enter hook names it in ChangeState.
class FsmWork : public Recording<1> {};
class FsmDone : public Recording<2> {};
// AddAll leaves it out, so looking it up shows what happens with an unknown node.
class FsmNeverAdded : public Recording<3> {};

// Changes state from inside its enter hook, as the patch flow's first state does.
class FsmPrepare : public Recording<0> {
  public:
    void OnEnter() override {
        // Recorded before the change, because once ChangeState returns the current node is already
        // FsmWork.
        Record("enter");
        _machine->ChangeState<FsmWork>();
    }
};

class StateMachineTest : public test::KavoTest {
  protected:
    // Declared before the machine, which keeps its address and is destroyed first.
    Manager owner;
    StateMachine machine{&owner};

    void AddAll() {
        machine.AddNode<FsmPrepare>();
        machine.AddNode<FsmWork>();
        machine.AddNode<FsmDone>();
    }
};

TEST_F(StateMachineTest, RunsChangesAndUpdatesTheCurrentNode) {
    machine.Update();  // nothing to forward to yet
    AddAll();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{".create", ".create", ".create"}));
    EXPECT_EQ(machine.CurrentNode(), "");

    owner.calls.clear();
    // The change is nested in the enter hook: Prepare is entered, left again and Work is entered,
    // all before Run returns and without an Update.
    machine.Run<FsmPrepare>();
    EXPECT_EQ(owner.calls,
              (std::vector<std::string>{"FsmPrepare.enter", "FsmPrepare.exit", "FsmWork.enter"}));
    EXPECT_EQ(machine.CurrentNode(), "FsmWork");
    EXPECT_EQ(machine.PreviousNode(), "FsmPrepare");

    owner.calls.clear();
    machine.Update();
    machine.ChangeState<FsmDone>();
    machine.Update();
    machine.ChangeState<FsmDone>();  // re-entering runs exit and enter again
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"FsmWork.update", "FsmWork.exit", "FsmDone.enter",
                                                     "FsmDone.update", "FsmDone.exit", "FsmDone.enter"}));
    EXPECT_EQ(machine.CurrentNode(), "FsmDone");
    // Re-entering makes the same node both current and previous.
    EXPECT_EQ(machine.PreviousNode(), "FsmDone");
    // One entry per exit: Prepare to Work, Work to Done, and Done to itself.
    EXPECT_EQ(owner.nextOnExit, (std::vector<std::string>{"FsmWork", "FsmDone", "FsmDone"}));
    EXPECT_EQ(machine.NextNode(), "");
    EXPECT_EQ(machine.Owner<Manager>(), &owner);
    // Asking for an owner of another type gives null instead of a wrongly typed pointer.
    EXPECT_EQ(machine.Owner<int>(), nullptr);
    EXPECT_NE(machine.GetNode<FsmWork>(), nullptr);
    EXPECT_EQ(machine.GetNode<FsmNeverAdded>(), nullptr);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(StateMachineTest, DuplicateAndUnknownNodesAreErrorLogsThatChangeNothing) {
    AddAll();
    machine.AddNode<FsmWork>();
    EXPECT_EQ(owner.calls.size(), 3u);  // the duplicate was not created
    EXPECT_TRUE(log().Contains(LogLevel::Error, "State node already added: FsmWork"));

    // An unknown first node leaves the machine without a current one.
    machine.Run<FsmNeverAdded>();
    EXPECT_EQ(machine.CurrentNode(), "");
    // Works without a successful Run: with no current node there is nothing to exit, and Done is
    // simply entered.
    machine.ChangeState<FsmDone>();
    owner.calls.clear();
    machine.ChangeState<FsmNeverAdded>();
    EXPECT_TRUE(owner.calls.empty());  // the current node is not left
    EXPECT_EQ(machine.CurrentNode(), "FsmDone");
    // One line for each of the three refused calls; the successful change to FsmDone adds none.
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{"State node already added: FsmWork", "State node not found: FsmNeverAdded",
                                  "State node not found: FsmNeverAdded"}));
}

}  // namespace
}  // namespace kavo::platform::gameframework
