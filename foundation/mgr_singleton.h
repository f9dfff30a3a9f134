// Base of plain-object managers: `class PanelMgr : public MgrSingleton<PanelMgr>`. A manager starts
// disabled and uninitialised; MgrCenter::Register awaits its ManagerAsyncInit(), and forwards the frame
// calls of the update interfaces it implements only while SetEnabled(true) holds.
#pragma once

#include "foundation/logger.h"
#include "foundation/manager.h"
#include "foundation/singleton.h"

namespace kavo {

template <class T>
class MgrSingleton : public Singleton<T>, public virtual IManagerAsyncInit, public detail::ManagerFlagSource {
  public:
    // Awaits MgrAsyncInit(): a second call after success logs "T已成功初始化过 请勿重复初始化" and answers
    // true; a false result logs "T 初始化失败" and answers false (a later call may try again). An exception
    // faults the task and leaves InitedSucceed() false. T is the simple name of the class.
    Task<bool> ManagerAsyncInit() final;
    bool InitedSucceed() const final { return m_InitedSucceed; }
    bool Enabled() const final { return this->State().enabled; }
    void SetEnabled(bool enabled) { this->State().enabled = enabled; }

    const detail::SingletonState* GetManagerState() const noexcept final { return &this->State(); }

  protected:
    void OnInitSingleton() final {}
    // Default: completes at once with true.
    virtual Task<bool> MgrAsyncInit() { return Task<bool>::FromResult(true); }

  private:
    bool m_InitedSucceed = false;
};

template <class T>
Task<bool> MgrSingleton<T>::ManagerAsyncInit() {
    auto keep = this->weak_from_this().lock();  // disposal may drop the last reference while this waits
    if (m_InitedSucceed) {
        Logger::LogError(TypeOf<T>().Name() + "已成功初始化过 请勿重复初始化");
        co_return true;
    }
    const bool ok = co_await MgrAsyncInit();
    if (!ok) {
        Logger::LogError(TypeOf<T>().Name() + " 初始化失败");
        co_return false;
    }
    m_InitedSucceed = true;
    co_return true;
}

}  // namespace kavo
