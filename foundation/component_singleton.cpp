/*
 * Runs the life cycle that both component singleton families share. Set-up prepares and registers
 * the object, asynchronous initialisation records its success, and disposal asks the engine to
 * destroy the object. The disposed flag links disposal to the destroy handler, which reads it to
 * tell a Dispose() call from a direct deletion.
 */
#include "foundation/component_singleton.h"

#include "foundation/singleton.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/scene_object.h"

namespace kavo {

Task<bool> DisposerComponentSingleton::ManagerAsyncInit() {
    auto keep = weak_from_this().lock();  // the object may be destroyed while this waits
    if (m_InitedSucceed) {
        Logger::LogError(Name() + "已成功初始化过 请勿重复初始化");
        co_return true;
    }
    const bool ok = co_await MgrAsyncInit();
    if (!ok) {
        Logger::LogError(Name() + " 初始化失败");
        co_return false;
    }
    // Reached only on success, so a false result or an exception leaves a later attempt possible.
    m_InitedSucceed = true;
    co_return true;
}

Task<bool> DisposerComponentSingleton::MgrAsyncInit() {
    return Task<bool>::FromResult(true);
}

bool DisposerComponentSingleton::Dispose() {
    if (m_state.disposed) return false;
    auto keep = weak_from_this().lock();
    // Set before OnDispose() and Destroy(), so a nested Dispose() returns false and the destroy
    // handler logs nothing.
    m_state.disposed = true;
    detail::NoteSingletonDisposed();
    OnDispose();
    // Unregistering follows in the destroy handler, when the engine destroys the object.
    if (auto* object = GetSceneObject(); object && object->IsAlive()) platform::Destroy(object);
    return true;
}

void DisposerComponentSingleton::OnDestroy() {
    if (!m_state.disposed && GetKeepAcrossScenes() && UIOperationHelper::IsPlaying())
        Logger::LogError(Name() +
                         " 请调用 Dispose/DisposeInst 来移除Component单例 而非直接删除SceneObject对象");
}

void DisposerComponentSingleton::SetUpInstance(const std::shared_ptr<ISingleton>& self, std::string name) {
    platform::SceneObject* object = GetSceneObject();
    object->SetName(std::move(name));
    if (GetKeepAcrossScenes()) object->DontDestroyOnLoad();
    if (GetHiddenUnsaved()) object->SetHideFlags(platform::HideFlags::HideAndDontSave);
    SingletonMgr::Add(self);
    // Both callers fill T's slot before calling this method, so an Inst() call made from the hook
    // finds this instance instead of creating another.
    OnInitSingleton();
}

void KeepAcrossScenesSelf::Awake() {
    if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
}

namespace detail {

void LogNotPlaying() {
    Logger::LogError("非运行时 禁止调用");
}

void LogSceneSingletonMissing(const TypeInfo& type) {
    Logger::LogError(" " + type.Name() +
                     " g_inst == null 这个是ComponentSceneSingleton 需要自己创建对象的单例 不会自动创建");
}

void LogSceneSingletonDuplicate(const TypeInfo& type) {
    Logger::LogError(type.Name() + "是单例组件，不能在场景中存在多个");
}

}  // namespace detail

}  // namespace kavo
