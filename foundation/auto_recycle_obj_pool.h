// A pool whose loans expire by themselves: an element taken at clock value t stays the caller's until the
// first expiry sweep at a clock value of at least t + 1; the caller never gives it back. The clock is
// supplied by the caller. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace kavo {

class ITimeProvider {
  public:
    virtual ~ITimeProvider() = default;
    virtual int Time() const = 0;
};

template <class T>
class AutoRecycleObjPool {
  public:
    template <class U>
    struct PoolVo {
        int Timeout = 0;  // clock value at which the loan expires
        U Value;
    };

    // All three are required (ArgumentError otherwise).
    AutoRecycleObjPool(std::shared_ptr<ITimeProvider> timer, std::function<T()> newCallback,
                       std::function<void(T&)> clearCallback)
        : m_timer(std::move(timer)),
          m_newCallback(std::move(newCallback)),
          m_clearCallback(std::move(clearCallback)) {
        if (!m_timer) throw ArgumentError("AutoRecycleObjPool: timer is null");
        if (!m_newCallback) throw ArgumentError("AutoRecycleObjPool: newCallback is null");
        if (!m_clearCallback) throw ArgumentError("AutoRecycleObjPool: clearCallback is null");
    }

    // Sweeps, then lends the last freed element or a new one. The reference stays valid until the loan
    // expires.
    T& Get() {
        Update();
        std::unique_ptr<PoolVo<T>> record;
        if (m_frees.empty()) {
            record = std::make_unique<PoolVo<T>>(PoolVo<T>{0, m_newCallback()});
        } else {
            record = std::move(m_frees.back());
            m_frees.pop_back();
        }
        // The clock's arithmetic wraps at the end of its range.
        record->Timeout = static_cast<int>(static_cast<uint32_t>(m_timer->Time()) + 1u);
        m_uses.push_back(std::move(record));
        return m_uses.back()->Value;
    }

    // The expiry sweep; runs at most once per distinct clock value.
    void Update() {
        if (m_uses.empty()) return;
        int t = m_timer->Time();
        if (t == m_lastUpdateTime) return;
        m_lastUpdateTime = t;
        for (size_t i = 0; i < m_uses.size();) {
            if (t < m_uses[i]->Timeout) {
                ++i;
                continue;
            }
            auto record = std::move(m_uses[i]);
            m_uses[i] = std::move(m_uses.back());
            m_uses.pop_back();
            // Freed before the callback runs, so that a throwing callback loses no record.
            m_frees.push_back(std::move(record));
            m_clearCallback(m_frees.back()->Value);
        }
    }

  private:
    std::shared_ptr<ITimeProvider> m_timer;
    std::function<T()> m_newCallback;
    std::function<void(T&)> m_clearCallback;
    int m_lastUpdateTime = 0;
    std::vector<std::unique_ptr<PoolVo<T>>> m_uses;
    std::vector<std::unique_ptr<PoolVo<T>>> m_frees;
};

}  // namespace kavo
