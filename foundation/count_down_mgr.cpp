/*
 * Runs many timed callbacks from one periodic tick. Adding and removing only fill side lists;
 * ManagerUpdate merges these into the id map and the ordered running list before it walks that
 * list. The overloads that take a callback look up its id in a separate map and hand over to the
 * overloads that take an id. m_busy counts the ticks and callbacks in progress: while it is above
 * 0 a nested tick does nothing and Initialize is postponed. Records come from a pool and ids from
 * a shared source, and Release gives both back.
 */
#include "foundation/count_down_mgr.h"

#include <algorithm>
#include <utility>

#include "foundation/logger.h"
#include "platform/async/awaitables.h"
#include "platform/core/errors.h"
#include "platform/core/id_source.h"
#include "platform/runtime/world.h"

namespace kavo {

namespace {

double Now() {
    return platform::CurrentClock().RealtimeSinceStartup();
}

}  // namespace

// ---- CountDownData ----

void CountDownMgr::CountDownData::Reset(double total, double interval, CountDownMgr::TimerCallback callback,
                                        bool forever) {
    const double now = Now();
    TotalTime = total;
    Interval = interval;
    ElapseTime = 0;
    StartTime = now;
    LastCallBackTime = now;
    EndTime = now + total;
    Forver = forever;
    TimerCallback = std::move(callback);
    m_removed = false;
}

// Dropping the callback matters as much as the zeroes: an idle record must not hold on to what the
// callback captured.
void CountDownMgr::CountDownData::Recycle() {
    Guid = 0;
    TotalTime = 0;
    Interval = 0;
    ElapseTime = 0;
    StartTime = 0;
    LastCallBackTime = 0;
    EndTime = 0;
    Forver = false;
    TimerCallback = nullptr;
    m_removed = false;
}

// ---- adding and removing by id ----

bool CountDownMgr::Add(int& id, double total, double interval, TimerCallback cb, bool forever,
                       bool startCallback) {
    if (m_AtCount >= m_MaxCount) {
        Logger::LogError("已经达到可同时倒计时上限 请确认");
        // Remove takes 0 as nothing to do, so a caller may still pass this id to it.
        id = 0;
        return false;
    }
    Record data = RefPool::Get<CountDownData>();
    data->Reset(total, interval, std::move(cb), forever);
    data->Guid = IdSource::Default().Next();
    m_ToAddCountDown.push_back(data);
    // The record is queued and the id written before the start callback runs, so that callback can
    // already use the id, for example to remove its own countdown.
    id = data->Guid;
    if (startCallback) Call(*data);  // ElapseTime is 0: (total, 0, total)
    return true;
}

bool CountDownMgr::Add(int& id, double total, double interval, TimerCallback cb, bool startCallback) {
    return Add(id, total, interval, std::move(cb), false, startCallback);
}

bool CountDownMgr::Add(double total, double interval, TimerCallback cb, bool startCallback) {
    int id = 0;
    return Add(id, total, interval, std::move(cb), false, startCallback);
}

bool CountDownMgr::Add(int& id, double total, TimerCallback cb, bool startCallback) {
    // With the interval equal to the total, the tick reaches its end test first and calls back
    // once per round: a total of 5 gives (0, 5, 5) and no interval call before it.
    return Add(id, total, total, std::move(cb), false, startCallback);
}

bool CountDownMgr::Add(double total, TimerCallback cb, bool startCallback) {
    int id = 0;
    return Add(id, total, total, std::move(cb), false, startCallback);
}

bool CountDownMgr::Remove(int id) {
    if (id == 0) return true;
    // A countdown added since the last tick is not in the map yet, so the pending list has to be
    // searched too. The tick starts it and then removes it before the walk, so it gets no call
    // from the tick.
    const bool pending = std::any_of(m_ToAddCountDown.begin(), m_ToAddCountDown.end(),
                                     [id](const Record& data) { return data->Guid == id; });
    if (!pending && !m_AllCountDown.contains(id)) return false;
    m_RemoveGuid.push_back(id);
    return true;
}

bool CountDownMgr::Remove(int* id) {
    if (!id) return false;
    if (!Remove(*id)) return false;
    *id = 0;
    return true;
}

// ---- operations on running countdowns ----

CountDownMgr::CountDownData* CountDownMgr::Running(int id) {
    auto it = m_AllCountDown.find(id);
    return it == m_AllCountDown.end() ? nullptr : it->second.get();
}

bool CountDownMgr::SetElapseTime(int id, double elapsed) {
    CountDownData* data = Running(id);
    if (!data) return false;
    data->ElapseTime = elapsed;
    data->LastCallBackTime = Now();
    return true;
}

double CountDownMgr::GetRemainTime(int id) {
    CountDownData* data = Running(id);
    // With a total of 0 the result goes negative as time passes: 3 seconds after the start it is
    // -3.
    return data ? data->TotalTime - data->ElapseTime : 0;
}

bool CountDownMgr::ForceToEndTime(int id) {
    CountDownData* data = Running(id);
    if (!data) return false;
    data->ElapseTime = data->TotalTime;
    Call(*data);
    // Forver is not looked at, so this also ends a repeating countdown.
    m_RemoveGuid.push_back(id);
    return true;
}

bool CountDownMgr::Restart(int id) {
    CountDownData* data = Running(id);
    if (!data) return false;
    RestartRecord(*data, Now());
    return true;
}

void CountDownMgr::RestartRecord(CountDownData& data, double now) {
    data.ElapseTime = 0;
    data.StartTime = now;
    data.LastCallBackTime = now;
    data.EndTime = now + data.TotalTime;
}

// ---- by callback ----

bool CountDownMgr::Add(TimerCallback cb, double total, double interval, bool forever, bool startCallback) {
    if (cb.IsEmpty()) {
        Logger::LogError("<color=red> 必须有callback </color>");
        return false;
    }
    if (m_CallbackGuidDic.contains(cb)) {
        Logger::LogError("当前回调已存在 不能重复添加 如果想重复添加请使用另外一个API 使用GUID");
        return false;
    }
    int id = 0;
    // The callback is copied here because the map entry below still needs it. That entry is made
    // after the start callback has returned, so during that call GetTimerCallbackGuid still
    // answers 0.
    if (!Add(id, total, interval, cb, forever, startCallback)) return false;
    m_CallbackGuidDic.emplace(std::move(cb), id);
    return true;
}

bool CountDownMgr::Add(TimerCallback cb, double total, double interval, bool startCallback) {
    return Add(std::move(cb), total, interval, false, startCallback);
}

bool CountDownMgr::Add(TimerCallback cb, double total, bool startCallback) {
    return Add(std::move(cb), total, total, false, startCallback);
}

bool CountDownMgr::Remove(const TimerCallback& cb) {
    auto it = m_CallbackGuidDic.find(cb);
    if (it == m_CallbackGuidDic.end()) return false;
    // The result is ignored on purpose: the countdown may have finished long ago, and the entry
    // must still go so that the callback can be added again.
    Remove(it->second);
    m_CallbackGuidDic.erase(it);
    return true;
}

bool CountDownMgr::ExistTimerCallback(const TimerCallback& cb) const {
    return m_CallbackGuidDic.contains(cb);
}

int CountDownMgr::GetTimerCallbackGuid(const TimerCallback& cb) const {
    auto it = m_CallbackGuidDic.find(cb);
    return it == m_CallbackGuidDic.end() ? 0 : it->second;
}

bool CountDownMgr::SetElapseTime(const TimerCallback& cb, double elapsed) {
    const int id = GetTimerCallbackGuid(cb);
    return id != 0 && SetElapseTime(id, elapsed);
}

double CountDownMgr::GetRemainTime(const TimerCallback& cb) {
    const int id = GetTimerCallbackGuid(cb);
    return id != 0 ? GetRemainTime(id) : 0;
}

bool CountDownMgr::ForceToEndTime(const TimerCallback& cb) {
    const int id = GetTimerCallbackGuid(cb);
    return id != 0 && ForceToEndTime(id);
}

bool CountDownMgr::Restart(const TimerCallback& cb) {
    const int id = GetTimerCallbackGuid(cb);
    return id != 0 && Restart(id);
}

// ---- the tick ----

namespace {

// A countdown without a callback still finishes, restarts and leaves; only the call is skipped.
inline void CallBack(CountDownMgr::CountDownData& data) {
    if (!data.TimerCallback) return;
    // No exception may leave this function. Call and the tick lower m_busy after it without a
    // guard object, so an escaping exception would leave the count above 0 and block every later
    // tick.
    try {
        data.TimerCallback(data.TotalTime - data.ElapseTime, data.ElapseTime, data.TotalTime);
    } catch (...) {
        Logger::LogError(DescribeCurrentException());
    }
}

}  // namespace

// For calls made outside the tick's own walk; the walk uses CallBack directly because the tick is
// already counted. Inside a tick the count goes 1, 2, 1, so a postponed Initialize still waits for
// the tick.
void CountDownMgr::Call(CountDownData& data) {
    ++m_busy;
    CallBack(data);
    EndBusy();
}

void CountDownMgr::Release(Record record) {
    // The id is read first, since the next line gives the record away.
    IdSource::Default().Release(record->Guid);
    RefPool::Put(std::move(record));
}

void CountDownMgr::ManagerUpdate() {
    // A tick asked for from inside a callback would drop records while they are in use: it does nothing.
    if (m_busy > 0) return;
    ++m_busy;
    // Read once, so that all countdowns of this tick are measured against the same moment however
    // long the callbacks take.
    const double now = Now();

    // 1. Pending countdowns start running.
    if (!m_ToAddCountDown.empty()) {
        auto adding = std::move(m_ToAddCountDown);
        // A moved-from vector has no promised content, hence the explicit clear.
        m_ToAddCountDown.clear();
        for (Record& data : adding) {
            if (m_AllCountDown.contains(data->Guid)) {
                Logger::LogError("<color=red> 添加的这个已经存在 :{0}</color>", data->Guid);
                RefPool::Put(std::move(data));  // the running one keeps its id
                continue;
            }
            // The map gets a copy of the pointer and the list takes the original, so both share
            // one record. The move has to come last because it empties data.
            m_AllCountDown.emplace(data->Guid, data);
            m_RunningOrder.push_back(std::move(data));
            ++m_AtCount;
        }
    }

    // 2. Queued removals leave.
    if (!m_RemoveGuid.empty()) {
        auto removing = std::move(m_RemoveGuid);
        m_RemoveGuid.clear();
        bool any = false;
        for (int id : removing) {
            auto it = m_AllCountDown.find(id);
            // An id can be queued twice, as when Remove(7) is called two times. The second 7 is no
            // longer in the map and is skipped, so m_AtCount drops once per countdown.
            if (it == m_AllCountDown.end()) continue;
            it->second->m_removed = true;
            m_AllCountDown.erase(it);
            --m_AtCount;
            any = true;
        }
        if (any) {
            // The flags let a single pass drop all leaving slots while the others keep their
            // order.
            std::erase_if(m_RunningOrder, [this](Record& data) {
                if (!data->m_removed) return false;
                Release(std::move(data));
                return true;
            });
        }
    }

    // 3. Callbacks add and remove through the side lists only, so the running list keeps its shape while
    // it is walked; the tick's busy count covers every call in it.
    for (size_t i = 0; i < m_RunningOrder.size(); ++i) {
        CountDownData& data = *m_RunningOrder[i];
        data.ElapseTime = now - data.StartTime;
        // A total of 0 never ends and only makes interval calls. The end is tested before the
        // interval, so the last tick makes one call: total 3 and interval 1 call at about 1, 2 and
        // 3 seconds. A last tick at 3.02 still reports (0, 3, 3), because the elapsed time is cut
        // to the total.
        if (data.TotalTime != 0 && data.ElapseTime >= data.TotalTime) {
            data.ElapseTime = data.TotalTime;
            CallBack(data);
            if (data.Forver) {
                // The new round starts at this tick, not at the planned end: a total of 5 reached
                // at 5.02 is next due at 10.02.
                RestartRecord(data, now);
            } else {
                // Only queued here; the next tick removes it before its walk, so the final call is
                // not repeated.
                m_RemoveGuid.push_back(data.Guid);
            }
        } else if (now - data.LastCallBackTime >= data.Interval) {
            // Moves on by one interval instead of jumping to now, which keeps the rhythm: with
            // interval 1, a call at 1.02 leaves the next due at 2, not 2.02. After a long gap the
            // missed calls follow one per tick.
            data.LastCallBackTime += data.Interval;
            CallBack(data);
        }
    }
    EndBusy();
}

void CountDownMgr::EndBusy() {
    if (--m_busy == 0 && m_initializePending) Initialize();
}

// ---- start-up ----

Task<bool> CountDownMgr::MgrAsyncInit() {
    Initialize();
    co_return co_await MgrSingleton<CountDownMgr>::MgrAsyncInit();
}

void CountDownMgr::Initialize() {
    // Not under a running callback or tick: it would recycle the records in use. It runs when they end.
    if (m_busy > 0) {
        m_initializePending = true;
        return;
    }
    m_initializePending = false;
    // The map shares these records, so walking the list alone gives each id back once.
    for (Record& data : m_RunningOrder)
        Release(std::move(data));
    for (Record& data : m_ToAddCountDown)
        Release(std::move(data));
    m_RunningOrder.clear();
    m_AllCountDown.clear();
    m_ToAddCountDown.clear();
    m_CallbackGuidDic.clear();
    m_RemoveGuid.clear();
    m_AtCount = 0;
    UpdateLoop().Forget();
}

Task<void> CountDownMgr::UpdateLoop() {
    auto keep = weak_from_this().lock();  // the manager lives while its loop runs
    // Tested again after each delay, so a disposed manager gets no further tick from this loop.
    while (!Disposed()) {
        ManagerUpdate();
        co_await Delay(m_UpdataAsyncDelay, DelayType::DeltaTime, Phase::Update);
    }
}

}  // namespace kavo
