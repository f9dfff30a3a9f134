// Disposal interfaces of the long-lived services, and a plain disposable base for game code.
#pragma once

namespace kavo {

class IDisposer {
  public:
    virtual ~IDisposer() = default;
    virtual bool Disposed() const = 0;
    // True when this call disposed the object, false when it was already disposed.
    virtual bool Dispose() = 0;
};

// What SingletonMgr stores.
class ISingleton : public virtual IDisposer {};

// Disposes once: the first Dispose() runs OnDispose() and returns true, later ones return false.
class Disposer : public virtual IDisposer {
  public:
    bool Disposed() const override { return m_disposed; }
    bool Dispose() override;

  protected:
    virtual void OnDispose() = 0;

  private:
    bool m_disposed = false;
};

}  // namespace kavo
