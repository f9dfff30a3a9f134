// Component singletons: services that live on a scene object and so receive the engine's per-frame calls.
//
// - ComponentSingleton<T>: T::Inst() makes its own hidden object "[Singleton]T", kept across scene loads.
// - ComponentSceneSingleton<T>: the component is placed in a scene; the first one registers itself when it
//   awakes, a second one destroys its own object.
//
// Both register with SingletonMgr and are managers (IManagerAsyncInit) that MgrCenter can initialise but
// never forwards frame calls to. Dispose() marks the instance disposed, runs OnDispose() and asks the
// engine to destroy the object; the object goes at the end of the frame, and only then does the instance
// leave the registry. Until then Inst() still returns the disposed instance (Exist() stays true). Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/logger.h"
#include "foundation/manager.h"
#include "foundation/singleton_mgr.h"
#include "foundation/ui_operation_helper.h"
#include "platform/core/type_registry.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

class DisposerComponentSingleton : public platform::Behaviour,
                                   public virtual IManagerAsyncInit,
                                   public detail::ManagerFlagSource {
  public:
    // Awaits MgrAsyncInit() once: a second call after success logs "<name>已成功初始化过 请勿重复初始化"
    // and answers true; a false result logs "<name> 初始化失败" and answers false (a later call may try
    // again). An exception from MgrAsyncInit() faults the task. <name> is the object's name.
    Task<bool> ManagerAsyncInit() final;
    bool InitedSucceed() const final { return m_InitedSucceed; }
    // The manager's flag, always true (the engine's enabled flag is Behaviour::Enabled()).
    bool Enabled() const final { return true; }
    bool Disposed() const final { return m_state.disposed; }
    bool Dispose() final;

    // Destroy guard: destroying the object of a kept, undisposed instance while the game runs logs
    // "<name> 请调用 Dispose/DisposeInst 来移除Component单例 而非直接删除SceneObject对象".
    void OnDestroy() override;

    virtual bool GetKeepAcrossScenes() const { return true; }
    // Hidden and never saved (HideFlags::HideAndDontSave).
    virtual bool GetHiddenUnsaved() const { return false; }

    const detail::SingletonState* GetManagerState() const noexcept final { return &m_state; }

  protected:
    virtual void OnDispose() {}
    virtual void OnInitSingleton() {}
    virtual void OnUseSingleton() {}
    // Default: completes at once with true.
    virtual Task<bool> MgrAsyncInit();

    // Renames, keeps and hides a new instance's object as the overrides ask, registers it and runs
    // OnInitSingleton(); shared by both families.
    void SetUpInstance(const std::shared_ptr<ISingleton>& self, std::string name);

  private:
    detail::SingletonState m_state{.disposed = false, .enabled = true};
    bool m_InitedSucceed = false;
};

namespace detail {
// "非运行时 禁止调用"
void LogNotPlaying();
// "<type> g_inst == null 这个是ComponentSceneSingleton ..."
void LogSceneSingletonMissing(const TypeInfo& type);
// "<type>是单例组件，不能在场景中存在多个"
void LogSceneSingletonDuplicate(const TypeInfo& type);
// " <type> 单例管理器已释放或未初始化 禁止使用"
void LogSingletonUnavailable(const TypeInfo& type);
}  // namespace detail

// The statics both component-singleton families share: T's one instance slot seen from outside.
template <class T>
class ComponentSingletonStatics {
  public:
    // A live instance exists (true until its object is destroyed, disposed or not).
    static bool Exist() {
        const auto& inst = detail::SlotOf<T>().inst;
        return inst && inst->IsAlive();
    }
    // True when there is no instance; otherwise the instance's Dispose().
    static bool DisposeInst() {
        auto inst = detail::SlotOf<T>().inst;
        return inst ? inst->Dispose() : true;
    }
    // "[Singleton]" followed by the simple name of T.
    static std::string GetCreateName() { return "[Singleton]" + TypeOf<T>().Name(); }
};

template <class T>
class ComponentSingleton : public DisposerComponentSingleton, public ComponentSingletonStatics<T> {
  public:
    // The live instance; when there is none, a new object with a T is made and registered. Null with an
    // error log outside play mode ("非运行时 禁止调用", checked first) or while SingletonMgr is disposing.
    static std::shared_ptr<T> Inst();
    using ComponentSingletonStatics<T>::Exist;
    using ComponentSingletonStatics<T>::DisposeInst;
    using ComponentSingletonStatics<T>::GetCreateName;

    // The destroy guard, then unregistering (only when this is the registered instance).
    void OnDestroy() final;
    bool GetHiddenUnsaved() const override { return true; }
};

template <class T>
class ComponentSceneSingleton : public DisposerComponentSingleton, public ComponentSingletonStatics<T> {
  public:
    // The registered instance; never creates one. Null with an error log when there is none.
    static std::shared_ptr<T> Inst();
    using ComponentSingletonStatics<T>::Exist;
    using ComponentSingletonStatics<T>::DisposeInst;
    using ComponentSingletonStatics<T>::GetCreateName;

    // Creation: registers this component, unless SingletonMgr is disposing (error, stays unregistered)
    // or another instance is live (error, this component's object is destroyed).
    void Awake() final;
    // The destroy guard, then unregistering when this is the registered instance.
    void OnDestroy() final;
};

// Keeps its object across scene loads from the moment it is created.
class KeepAcrossScenesSelf : public platform::Component {
  public:
    void Awake() override;
};

// ---- templates ----

template <class T>
std::shared_ptr<T> ComponentSingleton<T>::Inst() {
    auto& slot = detail::SlotOf<T>();
    if (!slot.inst || !slot.inst->IsAlive()) {
        if (!UIOperationHelper::IsPlaying()) {
            detail::LogNotPlaying();
            return nullptr;
        }
        if (SingletonMgr::Disposing()) {
            detail::LogSingletonUnavailable(TypeOf<T>());
            return nullptr;
        }
        auto object = platform::SceneObject::Create();
        // A manager is a reference object too: the registry holds it as one.
        std::shared_ptr<T> inst = object->template AddComponent<T>()->template SharedAs<T>();
        slot.inst = inst;
        static_cast<ComponentSingleton&>(*inst).SetUpInstance(inst, GetCreateName());
    }
    std::shared_ptr<T> inst = slot.inst;
    static_cast<ComponentSingleton&>(*inst).OnUseSingleton();
    return inst;
}

template <class T>
void ComponentSingleton<T>::OnDestroy() {
    DisposerComponentSingleton::OnDestroy();
    auto& slot = detail::SlotOf<T>();
    // A T added by hand to another object must not unregister the real instance.
    if (slot.inst.get() == this) {
        SingletonMgr::Remove(this);
        auto old = std::move(slot.inst);
    }
}

template <class T>
std::shared_ptr<T> ComponentSceneSingleton<T>::Inst() {
    auto& slot = detail::SlotOf<T>();
    if (!slot.inst || !slot.inst->IsAlive()) {
        if (UIOperationHelper::IsPlaying()) {
            detail::LogSceneSingletonMissing(TypeOf<T>());
        } else {
            detail::LogNotPlaying();
        }
        return nullptr;
    }
    std::shared_ptr<T> inst = slot.inst;
    static_cast<ComponentSceneSingleton&>(*inst).OnUseSingleton();
    return inst;
}

template <class T>
void ComponentSceneSingleton<T>::Awake() {
    if (SingletonMgr::Disposing()) {
        detail::LogSingletonUnavailable(TypeOf<T>());
        return;
    }
    auto& slot = detail::SlotOf<T>();
    if (slot.inst && slot.inst->IsAlive() && slot.inst.get() != this) {
        detail::LogSceneSingletonDuplicate(TypeOf<T>());
        platform::Destroy(GetSceneObject());
        return;
    }
    auto self = SharedAs<T>();
    slot.inst = self;
    SetUpInstance(self, GetCreateName());
}

template <class T>
void ComponentSceneSingleton<T>::OnDestroy() {
    DisposerComponentSingleton::OnDestroy();
    auto& slot = detail::SlotOf<T>();
    if (slot.inst.get() == this) {
        SingletonMgr::Remove(this);
        auto old = std::move(slot.inst);
    }
}

}  // namespace kavo
