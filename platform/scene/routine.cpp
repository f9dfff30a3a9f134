/*
 * Runs component-owned coroutines step by step. Start takes over the coroutine and runs its first
 * step; a co_await that has to wait comes back through SuspendRoutine, which notes in the record
 * what to wait for. ResumeUpdate and ResumeEndOfFrame later scan the records in start order and
 * resume those that are due. Ending has two parts: End drops the routine from the id map and frees
 * its frames, and Compact removes the empty record once no scan is under way.
 */
#include "platform/scene/routine.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/scene/routine_runner.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

// Returning a handle makes the finished coroutine transfer straight to it, so deep nesting does
// not grow the stack. Only a root, which has no parent, marks the record finished; its frame stays
// suspended here until End destroys it.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
    auto& p = self.promise();
    if (p.m_parent) return p.m_parent;  // a nested routine hands back to the one that awaited it
    if (p.m_record) p.m_record->finished = true;
    return std::noop_coroutine();
}

namespace detail {
void SuspendRoutine(RoutineRecord& r, std::coroutine_handle<> current, RoutineWait wait, double seconds,
                    std::function<bool()> predicate) {
    const Clock& clock = r.runner->m_clock;
    r.current = current;
    r.wait = wait;
    r.frame = clock.FrameCount();
    // A wait begun inside pass 5 is stamped 5 and resumes in pass 6; one begun in Update before
    // that pass is stamped 4 and resumes in pass 5.
    r.eofStamp = r.runner->m_eofPasses;
    r.predicate = std::move(predicate);
    if (wait == RoutineWait::ScaledTime)
        r.until = clock.Time() + seconds;
    else if (wait == RoutineWait::Realtime)
        r.until = clock.RealtimeSinceStartup() + seconds;
    else
        r.until = 0;
}
}  // namespace detail

RoutineRunner::~RoutineRunner() {
    Clear();
}

RoutineHandle RoutineRunner::Start(Component& owner, Routine routine) {
    if (!routine) return {};
    SceneObject* object = owner.GetSceneObject();
    if (!owner.IsAlive() || owner.m_destroying || !object || !object->ActiveInHierarchy()) {
        Log::Error(
            Format("Routine not started: the scene object \"{0}\" is inactive or destroyed", owner.Name()),
            &owner);
        return {};  // the frame goes with `routine`
    }
    auto record = std::make_unique<detail::RoutineRecord>();
    auto* r = record.get();
    r->id = ++m_nextId;
    r->owner = &owner;
    r->runner = this;
    r->root = std::move(routine);
    // Must be set before the first Resume: awaiters reach the record through the promise. The
    // record sits behind a unique_ptr, so this address holds while m_records grows.
    r->root.m_handle.promise().m_record = r;
    r->current = r->root.m_handle;
    m_records.push_back(std::move(record));
    m_byId.emplace(r->id, r);
    ++owner.m_routineCount;
    RoutineHandle handle(r->id);
    // A routine may be started from inside a scan; the depth count keeps Compact from shifting
    // records under that scan's index.
    ++m_depth;
    Resume(*r);
    --m_depth;
    if (m_depth == 0 && m_needsCompact) Compact();
    return handle;
}

void RoutineRunner::Resume(detail::RoutineRecord& r) {
    r.running = true;
    r.wait = detail::RoutineWait::None;
    r.predicate = nullptr;
    r.current.resume();  // never throws: routines keep their exception in the promise
    r.running = false;
    // The error of a routine that was stopped during its last step is dropped, not logged.
    if (r.finished && !r.stopped) {
        if (auto error = r.root.m_handle.promise().m_error) {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                Log::Error(DescribeCurrentException(), r.owner);
            }
        }
    }
    if (r.finished || r.stopped) End(r);
}

// Runs twice for a routine that stops itself: first from Stop, while running, which leaves the
// frames alone, then from Resume, which frees them. The owner check keeps the count from dropping
// twice.
void RoutineRunner::End(detail::RoutineRecord& r) {
    if (r.owner) {
        --r.owner->m_routineCount;
        r.owner = nullptr;
    }
    m_byId.erase(r.id);
    m_needsCompact = true;
    if (!r.running) {
        // Destroying the frames runs the locals' destructors, which may start or stop routines.
        Routine frames = std::move(r.root);
        r.current = {};
        r.predicate = nullptr;
    }
}

void RoutineRunner::Stop(const RoutineHandle& handle) {
    auto it = m_byId.find(handle.Id());
    if (it == m_byId.end()) return;
    auto& r = *it->second;
    if (r.stopped) return;
    r.stopped = true;
    End(r);  // a running routine keeps its frames until its step returns
}

void RoutineRunner::StopAll(Component& owner) {
    if (owner.m_routineCount == 0) return;
    // The size is read anew each time, as destroying frames may start routines; the walk ends
    // early once the owner's count reaches zero.
    for (size_t i = 0; i < m_records.size() && owner.m_routineCount > 0; ++i) {
        auto& r = *m_records[i];
        if (r.owner == &owner && !r.stopped) {
            r.stopped = true;
            End(r);
        }
    }
}

bool RoutineRunner::IsRunning(const RoutineHandle& handle) const {
    return m_byId.count(handle.Id()) != 0;
}

bool RoutineRunner::Due(detail::RoutineRecord& r) {
    using detail::RoutineWait;
    const int frame = m_clock.FrameCount();
    // A wait takes at least one frame, so WaitForSeconds{0} resumes in the next frame, not in the
    // current one.
    if (frame <= r.frame) return false;
    switch (r.wait) {
        case RoutineWait::NextFrame:
            return true;
        case RoutineWait::ScaledTime:
            // The small margin absorbs rounding: with `until` at 2.0, a summed time of
            // 1.9999999999 already counts as reached.
            return m_clock.Time() + 1e-9 >= r.until;
        case RoutineWait::Realtime:
            return m_clock.RealtimeSinceStartup() + 1e-9 >= r.until;
        case RoutineWait::Until:
            try {
                return !r.predicate || r.predicate();
            } catch (...) {
                Log::Error(DescribeCurrentException(), r.owner);
                r.stopped = true;
                End(r);
                return false;
            }
        default:
            return false;
    }
}

void RoutineRunner::ResumeUpdate() {
    ++m_depth;
    // Routines started during the scan lie past `n`; their first step has already run in Start.
    const size_t n = m_records.size();
    for (size_t i = 0; i < n; ++i) {
        auto& r = *m_records[i];
        if (r.stopped || r.finished || r.running || r.wait == detail::RoutineWait::EndOfFrame) continue;
        if (Due(r)) Resume(r);
    }
    --m_depth;
    if (m_depth == 0 && m_needsCompact) Compact();
}

void RoutineRunner::ResumeEndOfFrame() {
    const uint64_t pass = ++m_eofPasses;
    ++m_depth;
    const size_t n = m_records.size();
    for (size_t i = 0; i < n; ++i) {
        auto& r = *m_records[i];
        if (r.stopped || r.finished || r.running || r.wait != detail::RoutineWait::EndOfFrame) continue;
        if (r.eofStamp < pass) Resume(r);
    }
    --m_depth;
    if (m_depth == 0 && m_needsCompact) Compact();
}

void RoutineRunner::Compact() {
    m_needsCompact = false;
    // A record whose root still holds a frame is kept, because End has not released it yet.
    std::erase_if(m_records, [](const std::unique_ptr<detail::RoutineRecord>& r) {
        return (r->stopped || r->finished) && !r->running && !r->root;
    });
}

void RoutineRunner::Clear() {
    // Frames destroyed here may start routines of their own; those are cleared in turn.
    while (!m_records.empty()) {
        // Taking the whole list first lets Start, called from a frame's destructor, append to
        // m_records without disturbing this walk.
        auto records = std::move(m_records);
        m_records.clear();
        for (auto& r : records) {
            r->stopped = true;
            if (r->owner) {
                --r->owner->m_routineCount;
                r->owner = nullptr;
            }
            m_byId.erase(r->id);
            r->running = false;
            Routine frames = std::move(r->root);
        }
    }
    m_byId.clear();
}

// ---- free functions ----

RoutineHandle StartRoutine(Component& owner, Routine routine) {
    return CurrentScenes().Routines().Start(owner, std::move(routine));
}
void StopRoutine(const RoutineHandle& handle) {
    CurrentScenes().Routines().Stop(handle);
}
void StopAllRoutines(Component& owner) {
    CurrentScenes().Routines().StopAll(owner);
}
bool IsRoutineRunning(const RoutineHandle& handle) {
    return CurrentScenes().Routines().IsRunning(handle);
}

}  // namespace kavo::platform
