// Many countdowns on one shared tick. Each countdown has a total time, a callback interval and a callback
// that receives the remaining, elapsed and total seconds; it is named by an id handed back to the caller,
// or by the callback itself (one countdown per callback).
//
//   auto mgr = CountDownMgr::Inst();
//   int id = 0;
//   mgr->Add(id, 5.0, [](double residue, double elapsed, double total) { ... }, true);  // (5, 0, 5) now
//   mgr->Remove(&id);                                                                   // id is 0 again
//   mgr->Add(CountDownMgr::TimerCallback(this, &Panel::OnTick), 10.0, 1.0, false);      // by callback
//
// The tick runs every 33 ms of scaled game time once the manager's asynchronous initialisation has run
// (MgrCenter::Register); taking the singleton alone does not start it, and the initialisation drops every
// countdown added before it. Elapsed time is real time since start-up: while the time scale is 0 no tick
// runs, and the first tick afterwards catches up at once.
//
// A countdown added now runs from the next tick; a removed or finished one leaves at the tick after. Ids
// come from IdSource::Default() (never 0, never one still in use) and are given back when the countdown
// leaves. A callback that throws is logged as an error and the other countdowns go on. Main thread only;
// callbacks may add, remove, restart or end countdowns.
//
// Overloads: the id-returning forms take the id by reference (`int& id`), so pass an int variable. A
// const or non-int integer in the id's place would silently become the total of Add(total, interval,
// ...): that call does not compile. A whole-number literal total is still fine (Add(10, 0.5, cb, false)).
// The id-clearing remove takes a pointer, Remove(&id), since Remove(int) already takes the id by value.
//
// Units: totals, intervals and the callback's values are seconds (double); the tick period,
// m_UpdataAsyncDelay, is milliseconds of scaled game time (it is awaited as a Delay in whole milliseconds).
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/mgr_singleton.h"
#include "foundation/ref_pool.h"
#include "platform/core/delegate.h"

namespace kavo {

class CountDownMgr final : public MgrSingleton<CountDownMgr> {
  public:
    using TimerCallback = Delegate<void(double residueTime, double elapseTime, double totalTime)>;

    // One countdown. Times are real time since start-up, in seconds.
    class CountDownData final : public IRefPool {
      public:
        int Guid = 0;
        double TotalTime = 0;
        double Interval = 0;
        double ElapseTime = 0;
        double StartTime = 0;
        double LastCallBackTime = 0;
        double EndTime = 0;
        bool Forver = false;  // restart at the end instead of finishing
        CountDownMgr::TimerCallback TimerCallback;

        void Reset(double total, double interval, CountDownMgr::TimerCallback callback, bool forever);
        // Zeroes every field and drops the callback.
        void Recycle() override;

      private:
        friend class CountDownMgr;
        bool m_removed = false;  // left the running list; its slot there goes at the next compaction
    };

    // ---- by id. `id` receives the new id, 0 when refused. A start callback is a call made at once with
    // (total, 0, total). Refused (error "已经达到可同时倒计时上限 请确认") once 1000 countdowns run.
    bool Add(int& id, double total, double interval, TimerCallback cb, bool startCallback);
    bool Add(double total, double interval, TimerCallback cb, bool startCallback);
    // The interval is the total.
    bool Add(int& id, double total, TimerCallback cb, bool startCallback);
    bool Add(double total, TimerCallback cb, bool startCallback);
    // Add(fixed, 5.0, cb, true) with a const int (or a long) id: refused at compile time, see above.
    template <std::integral Id>
    bool Add(const Id& id, double total, TimerCallback cb, bool startCallback) = delete;
    // A temporary cannot receive an id, so a whole number there is the total.
    template <std::integral Total>
    requires(!std::is_reference_v<Total>) bool Add(Total&& total, double interval, TimerCallback cb,
                                                   bool startCallback) {
        return Add(static_cast<double>(total), interval, std::move(cb), startCallback);
    }
    bool Add(int& id, double total, double interval, TimerCallback cb, bool forever, bool startCallback);

    // Queues the countdown's removal for the next tick; true for 0 (nothing to do), false for an id that
    // is neither pending nor running.
    bool Remove(int id);
    // The same, and sets *id to 0 on success.
    bool Remove(int* id);

    // These apply to running countdowns only (those added since the last tick are not yet running) and
    // answer false (0 for GetRemainTime) otherwise.
    // Stores the elapsed time until the next tick re-derives it; the next interval callback comes one
    // interval from now.
    bool SetElapseTime(int id, double elapsed);
    // TotalTime - ElapseTime as of the last tick.
    double GetRemainTime(int id);
    // Calls back with residue 0 and queues the removal.
    bool ForceToEndTime(int id);
    // Starts the countdown over from now.
    bool Restart(int id);

    // ---- by callback (callbacks are equal when they name the same method of the same object, or are
    // copies of one lambda Delegate). Refused with an error for a null callback
    // ("<color=red> 必须有callback </color>") and for one already added ("当前回调已存在 不能重复添加
    // 如果想重复添加请使用另外一个API 使用GUID"). The callback stays known after its countdown finished:
    // Remove(cb) it before adding it again.
    bool Add(TimerCallback cb, double total, double interval, bool startCallback);
    bool Add(TimerCallback cb, double total, bool startCallback);
    bool Add(TimerCallback cb, double total, double interval, bool forever, bool startCallback);
    // Forgets the callback and queues its countdown's removal; false when the callback is not known.
    bool Remove(const TimerCallback& cb);
    bool ExistTimerCallback(const TimerCallback& cb) const;
    // The id of the callback's countdown, or 0.
    int GetTimerCallbackGuid(const TimerCallback& cb) const;
    bool SetElapseTime(const TimerCallback& cb, double elapsed);
    double GetRemainTime(const TimerCallback& cb);
    bool ForceToEndTime(const TimerCallback& cb);
    bool Restart(const TimerCallback& cb);

    // One tick; normally called only by the tick loop.
    void ManagerUpdate();

  protected:
    void OnDispose() override {}
    // Runs Initialize(), then the base initialisation.
    Task<bool> MgrAsyncInit() override;

  private:
    using Record = std::shared_ptr<CountDownData>;

    // Drops every countdown (their ids and records go back), resets the running count and starts the
    // tick loop.
    void Initialize();
    Task<void> UpdateLoop();

    // The running record with this id, or null.
    CountDownData* Running(int id);
    void Call(CountDownData& data);
    void RestartRecord(CountDownData& data, double now);
    void Release(Record record);
    void EndBusy();

    // Running countdowns: looked up by id, walked in the order they started.
    std::unordered_map<int, Record> m_AllCountDown;
    std::vector<Record> m_RunningOrder;
    std::vector<Record> m_ToAddCountDown;  // in order of addition
    std::unordered_map<TimerCallback, int> m_CallbackGuidDic;
    std::vector<int> m_RemoveGuid;
    int m_MaxCount = 1000;
    int m_AtCount = 0;
    int m_UpdataAsyncDelay = 33;  // milliseconds of scaled time between ticks
    int m_busy = 0;               // ticks and callbacks running
    bool m_initializePending = false;
};

}  // namespace kavo
