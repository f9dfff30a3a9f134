// The manager interfaces: a manager is a singleton that initialises asynchronously, reports whether that
// succeeded, can be switched on and off, and may take the per-frame calls that MgrCenter forwards.
#pragma once

#include "foundation/disposer.h"
#include "foundation/singleton_mgr.h"
#include "platform/async/task.h"

namespace kavo {

class IManager : public virtual ISingleton {
  public:
    virtual bool InitedSucceed() const = 0;
    virtual bool Enabled() const = 0;
};

class IManagerAsyncInit : public virtual IManager {
  public:
    virtual Task<bool> ManagerAsyncInit() = 0;
};

class IManagerUpdate : public virtual IManager {
  public:
    virtual void ManagerUpdate() = 0;
};

class IManagerLateUpdate : public virtual IManager {
  public:
    virtual void ManagerLateUpdate() = 0;
};

class IManagerFixedUpdate : public virtual IManager {
  public:
    virtual void ManagerFixedUpdate() = 0;
};

namespace detail {

// Where a manager keeps the flags behind its sealed Disposed() and Enabled(): MgrCenter reads them
// directly every frame instead of making two virtual calls per manager. The disposed flag changes only
// inside Dispose(), which counts it (NoteSingletonDisposed), so the centre looks for disposed managers
// only after some singleton was disposed.
class ManagerFlagSource {
  public:
    virtual ~ManagerFlagSource() = default;
    virtual const SingletonState* GetManagerState() const noexcept = 0;
};

}  // namespace detail

}  // namespace kavo
