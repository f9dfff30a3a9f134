/*
 * An operation goes from None to Processing and ends once, as Succeed or Failed. OperationSystem
 * keeps the started ones in a shared list and gives them a step per Update while the time slice
 * lasts; WaitForAsyncComplete drives an operation inline instead. Exceptions from the virtual
 * hooks become failures, except those from OnAbort, which are logged. Every ending goes through
 * Finish, which runs the completion callbacks.
 */
#include "platform/assets/operation.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/engine/log.h"

namespace kavo::platform::assets {

namespace {
using SteadyClock = std::chrono::steady_clock;

struct State {
    std::vector<std::shared_ptr<AsyncOperationBase>> running;
    int sliceMs = 30;
    bool updating = false;
    SteadyClock::time_point frameStart;
};

State& S() {
    static State state;
    return state;
}

// Our own errors carry a message written for the reader; anything else is described with its type.
std::string FailureText() {
    try {
        // Rethrows the exception being handled, so this may only be called from inside a catch
        // block.
        throw;
    } catch (const kavo::Error& e) {
        return e.what();
    } catch (...) {
        return DescribeCurrentException();
    }
}
}  // namespace

std::string_view OperationStatusName(EOperationStatus status) {
    switch (status) {
        case EOperationStatus::None:
            return "None";
        case EOperationStatus::Processing:
            return "Processing";
        case EOperationStatus::Succeed:
            return "Succeed";
        case EOperationStatus::Failed:
            return "Failed";
    }
    return "None";
}

void AsyncOperationBase::Completed(Callback callback) {
    if (callback.IsEmpty()) return;
    if (!IsDone()) return m_completed.Add(std::move(callback));
    try {
        callback(*this);
    } catch (...) {
        Log::Error(DescribeCurrentException());
    }
}

bool AsyncOperationBase::RemoveCompleted(const Callback& callback) {
    return m_completed.Remove(callback);
}

void AsyncOperationBase::WaitForAsyncComplete() {
    if (IsDone()) return;
    // An operation that was never given to OperationSystem can be waited for as well. One already
    // in its list is removed by a later Update.
    if (m_status == EOperationStatus::None) Start();
    if (IsDone() || m_waiting) return;  // a nested wait on the same operation ends at the outer one
    m_waiting = true;
    try {
        OnWaitForAsyncComplete();
    } catch (...) {
        m_waiting = false;
        if (!IsDone()) Fail(FailureText());
        return;
    }
    m_waiting = false;
    // An override may return without finishing; failing here means the outermost wait leaves the
    // operation done.
    if (!IsDone()) Fail("The operation could not complete synchronously");
}

void AsyncOperationBase::OnWaitForAsyncComplete() {
    // A throwing OnUpdate also ends the loop, because Step turns the exception into a failure.
    while (!IsDone())
        Step();
}

void AsyncOperationBase::Succeed() {
    Finish(EOperationStatus::Succeed, {});
}

void AsyncOperationBase::Fail(std::string error) {
    Finish(EOperationStatus::Failed, std::move(error));
}

void AsyncOperationBase::Start() {
    if (m_status != EOperationStatus::None) return;
    // Set before OnStart, so that a nested Start does nothing and OnStart may already finish the
    // operation.
    m_status = EOperationStatus::Processing;
    try {
        OnStart();
    } catch (...) {
        if (!IsDone()) Fail(FailureText());
    }
}

void AsyncOperationBase::Step() {
    if (m_status != EOperationStatus::Processing) return;
    try {
        OnUpdate();
    } catch (...) {
        if (!IsDone()) Fail(FailureText());
    }
}

void AsyncOperationBase::Abort(const std::string& why) {
    if (IsDone()) return;
    try {
        // An exception here is only logged, so the operation still fails with `why` and its
        // callbacks still run.
        OnAbort();
    } catch (...) {
        Log::Error(DescribeCurrentException());
    }
    Fail(why);
}

void AsyncOperationBase::Finish(EOperationStatus status, std::string error) {
    // The first result stands; later calls to Succeed or Fail change nothing.
    if (IsDone()) return;
    m_status = status;
    m_error = std::move(error);
    if (status == EOperationStatus::Succeed) m_progress = 1;
    // Needs the operation to be owned by a shared_ptr; shared_from_this throws otherwise.
    auto self = shared_from_this();  // callbacks may drop the last outside reference
    auto callbacks =
        std::move(m_completed);  // each runs once; later ones run at once (the operation is done)
    callbacks.InvokeSafe(*this);
}

void OperationSystem::StartOperation(const std::shared_ptr<AsyncOperationBase>& operation) {
    // Refusing anything already started keeps an operation from being listed, and stepped, twice.
    if (!operation || operation->Status() != EOperationStatus::None) return;
    operation->Start();
    if (!operation->IsDone()) S().running.push_back(operation);
}

void OperationSystem::Update() {
    State& s = S();
    // A callback may call Update again; a nested pass would erase entries while the outer loop is
    // indexing them.
    if (s.updating) return;
    s.updating = true;
    s.frameStart = SteadyClock::now();
    // Operations started during this pass get their first step in the next one.
    std::size_t count = s.running.size();
    // Indexes are used because a step may append to the list and reallocate it. The size is
    // checked again because a step may also call AbortAll, which empties it.
    for (std::size_t i = 0; i < count && i < s.running.size(); ++i) {
        // Tested between steps, so a running step is not cut short. With a 30 ms slice and 20 ms
        // steps, two run and the pass stops at 40 ms.
        if (IsBusy()) break;
        // A copy of the pointer, which keeps the operation alive if the list is emptied during its
        // step.
        auto op = s.running[i];
        op->Step();
    }
    // Done after the loop so that positions do not shift during it; this also drops operations
    // finished by a wait.
    std::erase_if(s.running, [](const auto& op) { return op->IsDone(); });
    s.updating = false;
}

bool OperationSystem::IsBusy() {
    const State& s = S();
    if (!s.updating) return false;
    return SteadyClock::now() - s.frameStart >= std::chrono::milliseconds(s.sliceMs);
}

void OperationSystem::SetTimeSliceMs(int milliseconds) {
    // At 0 IsBusy() would be true from the start of each pass and no operation would get a step.
    S().sliceMs = std::max(1, milliseconds);
}

int OperationSystem::TimeSliceMs() {
    return S().sliceMs;
}

void OperationSystem::AbortAll(const std::string& why) {
    // Taken out of the shared list first, so an operation started by an abort callback goes into
    // the emptied list and is not aborted by this call.
    auto running = std::move(S().running);
    S().running.clear();
    for (auto& op : running)
        op->Abort(why);
}

std::size_t OperationSystem::RunningCount() {
    return S().running.size();
}

}  // namespace kavo::platform::assets
