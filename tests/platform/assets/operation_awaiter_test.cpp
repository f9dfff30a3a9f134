// Awaiting asset-system operations and handles from tasks.
#include "platform/assets/operation_awaiter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/operation.h"
#include "platform/async/task.h"
#include "platform/core/errors.h"
#include "support/kavo_test.h"

namespace kavo::platform::assets {
namespace {

// Done once `remaining` updates have passed; counts its own destruction.
class CountdownOperation : public AsyncOperationBase {
  public:
    explicit CountdownOperation(int updates, int* destroyed = nullptr)
        : m_remaining(updates), m_destroyed(destroyed) {}
    ~CountdownOperation() override {
        if (m_destroyed) ++*m_destroyed;
    }
    void Complete(bool ok) { ok ? Succeed() : Fail("boom"); }

  protected:
    // With 3 updates the counter goes 2, 1, 0 and the third call succeeds. A start value of 0
    // fails the first test each time, so such an operation ends only through Complete or an abort.
    void OnUpdate() override {
        if (m_remaining > 0 && --m_remaining == 0) Succeed();
    }

  private:
    int m_remaining;
    int* m_destroyed;
};

std::shared_ptr<CountdownOperation> Start(int updates, int* destroyed = nullptr) {
    auto op = std::make_shared<CountdownOperation>(updates, destroyed);
    OperationSystem::StartOperation(op);
    return op;
}

// The operation is taken by value, so the suspended coroutine frame itself holds a reference to
// it. The journal entries on both sides of the await show whether the coroutine has resumed.
Task<std::shared_ptr<CountdownOperation>> AwaitIt(std::shared_ptr<CountdownOperation> op,
                                                  std::vector<std::string>& journal) {
    journal.push_back("before");
    auto done = co_await op;
    journal.push_back("after " + std::string(OperationStatusName(done->Status())));
    co_return done;
}

class OperationAwaiterTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The frame update of operations, as the asset system posts it.
        Pump();
    }
    void TearDown() override {
        // The operation system is static and tests start operations that never end by themselves,
        // so they are aborted here, before the base fixture tears down.
        OperationSystem::AbortAll("test over");
        KavoTest::TearDown();
    }
    // A posted callback runs once, so it posts itself again after the update. This gives one
    // operation update per frame, which the frame counts in the tests rely on.
    void Pump() {
        world().Loop().Post(Phase::Update, [this] {
            OperationSystem::Update();
            Pump();
        });
    }
};

TEST_F(OperationAwaiterTest, FinishedOperationsContinueInline) {
    std::vector<std::string> journal;
    auto op = std::make_shared<CountdownOperation>(1);
    OperationSystem::StartOperation(op);
    // Finishes the operation without running a frame, so the await below finds it done and has no
    // reason to suspend.
    op->WaitForAsyncComplete();
    auto task = AwaitIt(op, journal);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), op);
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "after Succeed"}));
}

TEST_F(OperationAwaiterTest, PendingOperationsResumeFromTheFrameLoopOnceDone) {
    std::vector<std::string> journal;
    auto op = Start(3);
    auto task = AwaitIt(op, journal);
    EXPECT_FALSE(task.IsCompleted());
    // Two of the three updates: the counter stands at 1 and the coroutine is still suspended.
    Frames(2);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(journal, (std::vector<std::string>{"before"}));
    Frames(1);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), op);

    // A failure is no error of the await: the caller reads the status.
    journal.clear();
    auto failing = Start(0);  // never finishes by itself
    auto failed = AwaitIt(failing, journal);
    Frames(2);
    EXPECT_FALSE(failed.IsCompleted());
    failing->Complete(false);
    EXPECT_FALSE(failed.IsCompleted());  // not resumed inside the completion
    Frames(1);
    ASSERT_TRUE(failed.IsCompletedSuccessfully());
    EXPECT_EQ(journal.back(), "after Failed");
}

Task<void> AwaitOnPhase(std::shared_ptr<CountdownOperation> op, Phase phase, Phase& seen) {
    co_await WaitForCompletion(op, phase);
    // Written only after the await, so `seen` keeps its initial value for as long as the coroutine
    // is suspended.
    seen = phase;
}

TEST_F(OperationAwaiterTest, ChosenPhaseAndWorldTeardown) {
    Phase seen = Phase::Initialization;
    auto op = Start(1);
    auto task = AwaitOnPhase(op, Phase::LateUpdate, seen);
    Frames(1);  // done in this frame's Update, resumed in its LateUpdate
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(seen, Phase::LateUpdate);

    // A world torn down under a waiting coroutine drops it; the operation is not kept alive by it.
    int destroyed = 0;
    {
        std::vector<std::string> journal;
        auto pending = AwaitIt(Start(0, &destroyed), journal);
        // The abort ends the operation, but no frame runs before the world is reset, so the
        // coroutine does not get to continue.
        OperationSystem::AbortAll("gone");
        platform::World::Reset();
        EXPECT_FALSE(pending.IsCompleted());
    }
    // The operation was referenced by the coroutine's parameter as well as by the operation
    // system. A count of 1 shows that both have let go once the block ends.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(OperationAwaiterTest, CompletionCallbacksRunOnceInOrderAndCanBeTakenBack) {
    std::vector<std::string> ran;
    auto op = Start(0);
    // Kept as a named Callback because RemoveCompleted needs the same object to find the
    // registration again.
    AsyncOperationBase::Callback removed([&](AsyncOperationBase&) { ran.push_back("removed"); });
    op->Completed([&](AsyncOperationBase&) { ran.push_back("first"); });
    op->Completed(removed);
    // The exception is caught and logged per callback, so the one registered after it still runs.
    op->Completed([](AsyncOperationBase&) { throw InvalidOperationError("callback failed"); });
    op->Completed([&](AsyncOperationBase& done) {
        ran.push_back("last " + std::string(OperationStatusName(done.Status())));
        done.Completed([&](AsyncOperationBase&) { ran.push_back("added while done"); });  // runs at once
    });
    // The first call takes the registration out and the second finds nothing, which the return
    // value reports.
    EXPECT_TRUE(op->RemoveCompleted(removed));
    EXPECT_FALSE(op->RemoveCompleted(removed));
    op->Complete(true);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "last Succeed", "added while done"}));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "kavo::InvalidOperationError: callback failed"));
    op->Complete(false);  // finished already: nothing runs again
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(OperationAwaiterTest, NullOperationFaultsTheTask) {
    std::vector<std::string> journal;
    // The error is raised inside the coroutine body, so it ends up in the task and the call itself
    // returns normally.
    auto task = AwaitIt(nullptr, journal);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), NullReferenceError);
}

}  // namespace
}  // namespace kavo::platform::assets
