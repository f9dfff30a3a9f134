/*
 * Checks the coroutine task type: eager start, results and errors, sharing, forgetting,
 * abandonment, frame lifetime, WhenAll and WhenAny. A TaskCompletionSource usually plays the
 * unfinished work: a coroutine awaits its task, and setting the source resumes that coroutine
 * inline, so no frames of the world are run here. Order is read from a journal, and lifetime from
 * a counter of trackers placed in coroutine frames. That counter is static and shared by the
 * tests, so each must leave it at zero for the next.
 */
#include "platform/async/task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/task_completion_source.h"
#include "platform/async/when_all.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;

class TaskTest : public test::KavoTest {};

// Counts live instances, so a test can see a coroutine frame being destroyed.
struct Tracker {
    static inline int alive = 0;
    Tracker() { ++alive; }
    // Copies are counted too, because passing a tracker to a coroutine makes one in its frame and
    // the destructor counts that one down. Declaring this also means that moves go through it.
    Tracker(const Tracker&) { ++alive; }
    ~Tracker() { --alive; }
};

// The journal entry lets a test see that the body ran before the call returned.
Task<int> Immediate(int value, std::vector<std::string>& journal) {
    journal.push_back("body");
    co_return value;
}

Task<int> Await(Task<int> inner, std::vector<std::string>& journal) {
    journal.push_back("before");
    int value = co_await inner;
    journal.push_back("after");
    co_return value + 1;
}

TEST_F(TaskTest, StartsEagerlyAndCompletesSynchronously) {
    std::vector<std::string> journal;
    auto task = Immediate(41, journal);
    journal.push_back("returned");
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), 41);
    EXPECT_EQ(journal, (std::vector<std::string>{"body", "returned"}));

    // Awaiting a finished task continues inline: the outer task is finished too.
    journal.clear();
    // The argument is evaluated first, so the inner body runs before the outer one begins. The
    // result is 1 + 1 = 2.
    auto outer = Await(Immediate(1, journal), journal);
    EXPECT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"body", "before", "after"}));
}

Task<void> ThrowsBeforeAwait() {
    throw std::runtime_error("early");
    // Never reached, but it makes the function a coroutine. Without it this would be a plain
    // function and the exception would leave the call directly instead of going into the task.
    co_return;
}

Task<std::string> Rethrows(std::string& seen) {
    try {
        co_await ThrowsBeforeAwait();
    } catch (const std::runtime_error& e) {
        seen = e.what();
    }
    co_return "handled";
}

TEST_F(TaskTest, ErrorsAreCarriedToAwaitAndResult) {
    auto task = ThrowsBeforeAwait();  // the call itself does not throw
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_FALSE(task.IsCanceled());
    EXPECT_THROW(task.Result(), std::runtime_error);

    std::string seen;
    auto outer = Rethrows(seen);
    EXPECT_EQ(seen, "early");
    EXPECT_EQ(outer.Result(), "handled");

    // Cancellation is a kind of fault: both queries are true, and reading the result throws.
    auto canceled = Task<int>::FromCanceled();
    EXPECT_TRUE(canceled.IsFaulted());
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_THROW(canceled.Result(), OperationCanceledError);
}

TEST_F(TaskTest, ResultOfAnUnfinishedOrEmptyTaskThrows) {
    // An unfinished task and a default-constructed one both throw on Result, but only the latter
    // reports that it is not valid.
    TaskCompletionSource<int> tcs;
    auto task = tcs.GetTask();
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_THROW(task.Result(), InvalidOperationError);
    Task<int> empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_THROW(empty.Result(), InvalidOperationError);
}

// Separate from Await so that the journal shows the received value, and doubling tells the outer
// result from the inner one: 21 becomes 42.
Task<int> AwaitSource(Task<int> inner, std::vector<std::string>& journal) {
    journal.push_back("waiting");
    int value = co_await inner;
    journal.push_back("resumed " + std::to_string(value));
    co_return value * 2;
}

TEST_F(TaskTest, SuspendedAwaiterResumesWhenTheTaskCompletes) {
    std::vector<std::string> journal;
    TaskCompletionSource<int> tcs;
    auto task = AwaitSource(tcs.GetTask(), journal);
    EXPECT_FALSE(task.IsCompleted());
    tcs.SetResult(21);  // resumes inline
    journal.push_back("set");
    EXPECT_EQ(journal, (std::vector<std::string>{"waiting", "resumed 21", "set"}));
    EXPECT_EQ(task.Result(), 42);

    // A source completes once. After that the Try form reports false and the plain setters throw.
    EXPECT_FALSE(tcs.TrySetResult(1));
    EXPECT_THROW(tcs.SetResult(1), InvalidOperationError);
    EXPECT_THROW(tcs.SetCanceled(), InvalidOperationError);
}

TEST_F(TaskTest, CompletionSourceErrorsAndCancellation) {
    TaskCompletionSource<int> failing;
    std::vector<std::string> journal;
    auto faulted = AwaitSource(failing.GetTask(), journal);
    // The exception resumes the waiting coroutine, passes through its await and ends in its own
    // task.
    failing.SetException(std::make_exception_ptr(ArgumentError("bad")));
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_THROW(faulted.Result(), ArgumentError);

    TaskCompletionSource<void> canceled;
    auto task = canceled.GetTask();
    EXPECT_TRUE(canceled.TrySetCanceled());
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_FALSE(canceled.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
}

// Each awaited task is already finished, so the loop goes on inline. If every such await nested
// another call, a million rounds would exhaust the stack.
Task<void> CountTo(int n, int& sum) {
    for (int i = 0; i < n; ++i)
        sum += co_await Task<int>::FromResult(1);
}

// Builds depth + 1 nested coroutines. The innermost, at depth 0, awaits the given task, and the
// others each await the one below them.
Task<void> Link(int depth, Task<void> innermost) {
    if (depth == 0) {
        co_await innermost;
    } else {
        co_await Link(depth - 1, std::move(innermost));
    }
}

TEST_F(TaskTest, LongChainsDoNotGrowTheStack) {
    int sum = 0;
    auto loop = CountTo(1'000'000, sum);
    EXPECT_TRUE(loop.IsCompleted());
    EXPECT_EQ(sum, 1'000'000);

    // A chain of suspended coroutines completes by symmetric transfer, one frame after the other.
    TaskCompletionSource<void> gate;
    auto chain = Link(2'000, gate.GetTask());
    EXPECT_FALSE(chain.IsCompleted());
    // Completing the gate finishes the innermost coroutine, whose end resumes the one above, and
    // so on through all 2,001 before this call returns.
    gate.SetResult();
    EXPECT_TRUE(chain.IsCompletedSuccessfully());
}

Task<std::unique_ptr<int>> MakeBox(int v) {
    co_return std::make_unique<int>(v);
}

Task<int> Unbox() {
    auto box = co_await MakeBox(7);  // a temporary task hands its move-only result over
    co_return *box;
}

TEST_F(TaskTest, MoveOnlyResults) {
    EXPECT_EQ(Unbox().Result(), 7);
    auto task = MakeBox(3);
    // Reading through a named task gives access to the stored value without moving it out, unlike
    // the call on the moved task below.
    EXPECT_EQ(*task.Result(), 3);  // still there for a second read
    auto taken = std::move(task).Result();
    EXPECT_EQ(*taken, 3);
}

// The message is taken by value because it is used after the suspension, when the caller's
// temporary string is long gone.
Task<void> FailLater(Task<void> gate, std::string message) {
    co_await gate;
    throw std::runtime_error(message);
}

Task<void> CancelLater(Task<void> gate) {
    co_await gate;
    throw OperationCanceledError();
}

TEST_F(TaskTest, ForgottenFaultIsLoggedOnce) {
    TaskCompletionSource<void> gate;
    // The fault comes after Forget, so nothing can be logged until the gate opens.
    FailLater(gate.GetTask(), "boom").Forget();
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
    gate.SetResult();
    EXPECT_EQ(log().Texts(LogLevel::Error), (std::vector<std::string>{"std::runtime_error: boom"}));

    // Already faulted when forgotten: logged at Forget.
    log().Clear();
    ThrowsBeforeAwait().Forget();
    EXPECT_EQ(log().Texts(LogLevel::Error), (std::vector<std::string>{"std::runtime_error: early"}));

    // Cancellation and success end quietly; an observed fault is the observer's business.
    log().Clear();
    TaskCompletionSource<void> gate2;
    CancelLater(gate2.GetTask()).Forget();
    std::vector<std::string> journal;
    Immediate(1, journal).Forget();
    // This task is kept, so its fault is not logged even though it fails through the same gate as
    // the forgotten, cancelled one.
    auto observed = FailLater(gate2.GetTask(), "seen");
    gate2.SetResult();
    EXPECT_TRUE(observed.IsFaulted());
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

Task<void> HoldsTracker(Task<void> gate, bool& finished) {
    Tracker tracker;
    co_await gate;
    finished = true;
}

TEST_F(TaskTest, DroppingTheTaskKeepsTheCoroutineRunning) {
    TaskCompletionSource<void> gate;
    bool finished = false;
    { auto dropped = HoldsTracker(gate.GetTask(), finished); }
    // The task object is gone, yet the frame is still there, waiting on the gate.
    EXPECT_EQ(Tracker::alive, 1);
    gate.SetResult();
    EXPECT_TRUE(finished);
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(TaskTest, AbandonedSourceDropsItsAwaitersWithoutResumingThem) {
    bool finished = false;
    Task<void> outer;
    {
        // Destroyed at the end of the block without ever being set, which leaves both of its
        // awaiters with nothing to wait for.
        TaskCompletionSource<void> gate;
        outer = HoldsTracker(gate.GetTask(), finished);
        HoldsTracker(gate.GetTask(), finished).Forget();
        EXPECT_EQ(Tracker::alive, 2);
    }
    // The forgotten one is gone at once; the held one is kept by its task, inert.
    EXPECT_EQ(Tracker::alive, 1);
    EXPECT_FALSE(finished);
    // Abandoned is not completed: there is neither a result nor an error, so Result throws as for
    // any unfinished task.
    EXPECT_FALSE(outer.IsCompleted());
    EXPECT_THROW(outer.Result(), InvalidOperationError);
    // Awaiting an abandoned task abandons the awaiter too.
    HoldsTracker(outer.Share(), finished).Forget();
    // The coroutine just started had its own tracker for a moment and was dropped along with it,
    // leaving the one still held by `outer`.
    EXPECT_EQ(Tracker::alive, 1);
    // Replacing the last task of the inert coroutine destroys its frame.
    outer = Task<void>();
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_FALSE(finished);
}

Task<int> AwaitShared(Task<int> task, std::vector<std::string>& journal, std::string name) {
    int value = co_await task;
    journal.push_back(name);
    co_return value;
}

TEST_F(TaskTest, SeveralAwaitersResumeInOrder) {
    TaskCompletionSource<int> tcs;
    std::vector<std::string> journal;
    auto shared = tcs.GetTask();
    // Share gives a further task for the same state, so `shared` stays usable and the value 5 is
    // read three times, 15 in all.
    auto a = AwaitShared(shared.Share(), journal, "a");
    auto b = AwaitShared(shared.Share(), journal, "b");
    tcs.SetResult(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.Result() + b.Result() + shared.Result(), 15);
}

// Puts a coroutine between a source and its awaiters, so that they queue on a coroutine's state
// and not on that of the source.
Task<int> Relay(Task<int> inner) {
    co_return co_await inner;
}

// Meant to be forgotten: it has no result, and the tracker shows when its frame goes.
Task<void> TrackedAwait(Task<int> task, std::vector<std::string>& journal, std::string name) {
    Tracker tracker;
    const int value = co_await task;
    journal.push_back(name + std::to_string(value));
}

// A coroutine's awaiters are linked through their own frames: each is resumed (or dropped) in turn even
// though the one before it ends, frame and all, while it is being resumed.
TEST_F(TaskTest, AwaitersOfACoroutineResumeInOrderWhileEarlierOnesEnd) {
    std::vector<std::string> journal;
    TaskCompletionSource<int> tcs;
    auto relay = Relay(tcs.GetTask());
    for (const char* name : {"a", "b", "c"})
        TrackedAwait(relay.Share(), journal, name).Forget();
    EXPECT_EQ(Tracker::alive, 3);
    // Finishes the relay, which resumes a, b and c in turn. Each ends and frees its frame before
    // the next is reached.
    tcs.SetResult(7);
    EXPECT_EQ(journal, (std::vector<std::string>{"a7", "b7", "c7"}));
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(relay.Result(), 7);

    {
        // Abandoning the source abandons the relay as well, and with it the three coroutines
        // waiting on the relay, although the relay's own task is dropped first.
        TaskCompletionSource<int> gate;
        auto abandoned = Relay(gate.GetTask());
        for (const char* name : {"d", "e", "f"})
            TrackedAwait(abandoned.Share(), journal, name).Forget();
        EXPECT_EQ(Tracker::alive, 3);
    }
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(journal.size(), 3u);
}

// The unnamed tracker is never used; it only shows how long the coroutine's parameters live.
Task<int> KeepsTracker(Tracker, int value) {
    co_return value;
}

Task<int> RelayKeepingTracker(Tracker, Task<int> inner) {
    co_return co_await inner;
}

// A coroutine's parameters end with its body, awaited or not; the result stays with the task.
TEST_F(TaskTest, AFinishedCoroutineLetsItsParametersGoAndKeepsItsResult) {
    // The task is still held here, so a count of 0 shows that the parameters do not wait for the
    // task to go.
    auto immediate = KeepsTracker(Tracker(), 4);
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(immediate.Result(), 4);

    TaskCompletionSource<int> gate;
    auto inner = RelayKeepingTracker(Tracker(), gate.GetTask());
    auto outer = Relay(inner.Share());
    // Only the inner coroutine has a tracker parameter; the relay around it adds none.
    EXPECT_EQ(Tracker::alive, 1);
    gate.SetResult(6);
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(inner.Result() + outer.Result(), 12);
}

// Holds the only task of the coroutine it is a parameter of, and drops it when the frame goes.
struct DropsOwnTask {
    // Shared with the test, so the slot itself outlives whichever side lets go first.
    std::shared_ptr<Task<int>> slot;
    ~DropsOwnTask() {
        if (slot) *slot = Task<int>();
    }
};

Task<int> OwnedByItsParameter(DropsOwnTask, Task<int> gate) {
    co_return co_await gate;
}

// The task is taken by reference on purpose: a shared one would be a further owner, and the caller
// could then no longer drop the last task from `after`.
Task<int> AwaitThenRun(Task<int>& task, std::function<void()> after) {
    const int value = co_await task;
    after();
    co_return value;
}

// The last task can go while the state's coroutine is still on its way out, or while other awaiters still
// wait on it: neither frees it early (the sanitizer build checks the memory).
TEST_F(TaskTest, TheLastTaskMayGoWhileTheCoroutineEndsOrOthersStillWait) {
    auto slot = std::make_shared<Task<int>>();
    TaskCompletionSource<int> gate;
    *slot = OwnedByItsParameter(DropsOwnTask{slot}, gate.GetTask());
    gate.SetResult(1);
    EXPECT_FALSE(slot->IsValid());

    TaskCompletionSource<int> tcs;
    // Held by pointer so that a callback can destroy the task at a chosen moment.
    auto held = std::make_unique<Task<int>>(Relay(tcs.GetTask()));
    // The first awaiter to resume drops the only task object while the second is still queued on
    // the same state. Both must still receive 8, which gives 16.
    auto first = AwaitThenRun(*held, [&] { held.reset(); });
    auto second = AwaitThenRun(*held, [] {});
    tcs.SetResult(8);
    EXPECT_FALSE(held);
    EXPECT_EQ(first.Result() + second.Result(), 16);
}

// Frame memory is recycled per thread; a thread's cache goes with it (the sanitizer build checks leaks).
TEST_F(TaskTest, TasksOnAnotherThreadGiveTheirFramesBackWhenItEnds) {
    int sum = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // Destroyed at the end of each round, so its 100 tasks go before the next round asks
            // for new frames.
            std::vector<Task<int>> held;
            for (int j = 0; j < 100; ++j)
                held.push_back(KeepsTracker(Tracker(), 1));  // more than a thread caches
            for (auto& task : held)
                sum += task.Result();
        }
    });
    // The sum is a plain int written by the worker alone. Joining first makes it valid to read
    // here: 100 rounds of 100 tasks with the value 1.
    worker.join();
    EXPECT_EQ(sum, 10'000);
}

TEST_F(TaskTest, WhenAllWaitsForEveryTask) {
    TaskCompletionSource<int> first, second;
    std::vector<Task<int>> tasks;
    tasks.push_back(first.GetTask());
    tasks.push_back(Task<int>::FromResult(2));
    tasks.push_back(second.GetTask());
    auto all = WhenAll(std::move(tasks));
    // Set before the first source on purpose: the results must follow the order of the tasks and
    // not that of completion.
    second.SetResult(3);
    EXPECT_FALSE(all.IsCompleted());
    first.SetResult(1);
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2, 3}));

    // The first error in order, raised only once everything has finished.
    TaskCompletionSource<void> gate, late;
    std::vector<Task<void>> voids;
    // Index 0 has failed already and index 2 fails when the gate opens, while index 1 keeps the
    // whole open. The error raised in the end is that of index 0.
    voids.push_back(FromException(std::make_exception_ptr(ArgumentError("first"))));
    voids.push_back(late.GetTask());
    voids.push_back(FailLater(gate.GetTask(), "second"));
    auto failed = WhenAll(std::move(voids));
    gate.SetResult();
    EXPECT_FALSE(failed.IsCompleted());
    late.SetResult();
    EXPECT_THROW(failed.Result(), ArgumentError);

    // With nothing to wait for, the combined task is finished from the start.
    EXPECT_TRUE(WhenAll(std::vector<Task<int>>{}).IsCompletedSuccessfully());
}

TEST_F(TaskTest, WhenAnyReportsTheFirstToFinish) {
    TaskCompletionSource<int> slow, fast;
    std::vector<Task<int>> tasks;
    tasks.push_back(slow.GetTask());
    tasks.push_back(fast.GetTask());
    auto any = WhenAny(tasks);
    EXPECT_FALSE(any.IsCompleted());
    fast.SetException(std::make_exception_ptr(std::runtime_error("x")));  // a fault finishes too
    EXPECT_EQ(any.Result(), 1u);
    // The slower task may finish after WhenAny has reported; the list still owns it and its result
    // can be read.
    slow.SetResult(1);
    EXPECT_EQ(tasks[0].Result(), 1);

    // All three are finished now, and index 0 is reported although index 1 was done earlier.
    tasks.push_back(Task<int>::FromResult(9));
    EXPECT_EQ(WhenAny(tasks).Result(), 0u);  // already finished: lowest index
    // An empty list could never produce a first task, so it is refused.
    EXPECT_THROW((void)WhenAny(std::vector<Task<int>>{}), ArgumentError);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace kavo
