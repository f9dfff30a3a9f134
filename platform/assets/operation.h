// Asynchronous operations of the asset system. They advance only inside OperationSystem::Update (called by
// AssetSystem::Update once a frame) within the per-frame time slice, or inline in WaitForAsyncComplete.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/ref_object.h"

namespace kavo::platform::assets {

enum class EOperationStatus { None, Processing, Succeed, Failed };
std::string_view OperationStatusName(EOperationStatus status);

class AsyncOperationBase : public RefObject {
  public:
    using Callback = Delegate<void(AsyncOperationBase&)>;

    EOperationStatus Status() const { return m_status; }
    // The failure's text; empty while not failed.
    const std::string& Error() const { return m_error; }
    // 0 to 1.
    float Progress() const { return m_progress; }
    bool IsDone() const {
        return m_status == EOperationStatus::Succeed || m_status == EOperationStatus::Failed;
    }

    // Adds a completion callback; called at once when the operation is already done. Callbacks run once,
    // in the order added; an escaping exception is logged.
    void Completed(Callback callback);
    // Takes back a callback that has not run yet, by identity (the last one added). False when none waits.
    bool RemoveCompleted(const Callback& callback);

    // Runs the operation to its end now, ignoring the time slice (synchronous loads).
    void WaitForAsyncComplete();

  protected:
    AsyncOperationBase() = default;

    // First step, run when the operation is started.
    virtual void OnStart() {}
    // One bounded piece of work; long work checks OperationSystem::IsBusy() and returns when it is true.
    virtual void OnUpdate() = 0;
    // The operation is dropped before its end (the asset system is destroyed).
    virtual void OnAbort() {}
    // Runs the rest at once; the default steps OnUpdate until done.
    virtual void OnWaitForAsyncComplete();

    void SetProgress(float progress) { m_progress = progress; }
    void Succeed();
    void Fail(std::string error);

  private:
    friend class OperationSystem;
    void Start();
    void Step();
    void Abort(const std::string& why);
    void Finish(EOperationStatus status, std::string error);

    EOperationStatus m_status = EOperationStatus::None;
    std::string m_error;
    float m_progress = 0;
    bool m_waiting = false;
    MulticastDelegate<void(AsyncOperationBase&)> m_completed;
};

// The list of running operations; every function is for the main thread.
class OperationSystem {
  public:
    // Starts `operation` (runs OnStart now) and advances it from Update until it is done.
    static void StartOperation(const std::shared_ptr<AsyncOperationBase>& operation);
    // Advances the running operations in start order until all have had their step or the time slice is used.
    static void Update();
    // True inside Update once the time slice is used up; false outside Update.
    static bool IsBusy();
    // The per-frame budget of Update in milliseconds of real time, as the name says.
    static void SetTimeSliceMs(int milliseconds);
    static int TimeSliceMs();
    // Fails every running operation with `why` and empties the list.
    static void AbortAll(const std::string& why);
    static std::size_t RunningCount();
};

}  // namespace kavo::platform::assets
