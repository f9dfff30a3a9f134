// The scene graph's runner of routines (see routine.h for what game code uses).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/routine.h"

namespace kavo::platform {

class Clock;

namespace detail {
struct RoutineRecord {
    uint64_t id = 0;
    Component* owner = nullptr;
    RoutineRunner* runner = nullptr;
    Routine root;
    std::coroutine_handle<> current;  // the innermost suspended frame
    RoutineWait wait = RoutineWait::None;
    double until = 0;
    int frame = 0;          // frame count when it suspended
    uint64_t eofStamp = 0;  // end-of-frame passes done when it suspended
    std::function<bool()> predicate;
    bool running = false;
    bool finished = false;
    bool stopped = false;
};
}  // namespace detail

class RoutineRunner {
  public:
    explicit RoutineRunner(Clock& clock) : m_clock(clock) {}
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(const RoutineHandle& handle);
    void StopAll(Component& owner);
    bool IsRunning(const RoutineHandle& handle) const;
    // Resumes the routines due in the Update phase (next frame, timed waits, conditions), in start order.
    void ResumeUpdate();
    void ResumeEndOfFrame();
    // Destroys every routine frame without running it further.
    void Clear();
    size_t Count() const { return m_byId.size(); }

  private:
    friend void detail::SuspendRoutine(detail::RoutineRecord&, std::coroutine_handle<>, detail::RoutineWait,
                                       double, std::function<bool()>);
    friend class Routine::promise_type;

    void Resume(detail::RoutineRecord& record);
    void End(detail::RoutineRecord& record);  // frees the frames and forgets the owner
    bool Due(detail::RoutineRecord& record);
    void Compact();

    Clock& m_clock;
    std::vector<std::unique_ptr<detail::RoutineRecord>> m_records;  // start order
    std::unordered_map<uint64_t, detail::RoutineRecord*> m_byId;    // running ones
    uint64_t m_nextId = 0;
    uint64_t m_eofPasses = 0;
    int m_depth = 0;
    bool m_needsCompact = false;
};

}  // namespace kavo::platform
