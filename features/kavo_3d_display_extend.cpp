/*
 * Turns a resource name into a scene object on the 3D display, by a direct and an awaiting route
 * that share one object pool and one camera pool. Each route looks the name up, instantiates and
 * stores on a miss, then hands the instance to Present, which picks the camera and shows it. The
 * awaiting route also parks later callers of a name until the first one has stored its result.
 */
#include "features/kavo_3d_display_extend.h"

#include <algorithm>

#include "foundation/engine_extensions.h"
#include "panels/kavo_factory.h"
#include "platform/engine/log.h"

namespace kavo {

using platform::Handle;
using platform::Log;
using platform::SceneObject;
using platform::render::Camera;

const KAVO3DDisplayExtend::Stored* KAVO3DDisplayExtend::Find(const std::string& resName) {
    const auto it = m_ObjPool.find(resName);
    if (it == m_ObjPool.end()) return nullptr;
    // A failed entry counts as found, so callers get its null instance and do not try the resource
    // again.
    if (it->second.failed || it->second.instance) return &it->second;
    // Destroyed since: made again, with its cameras looked up again.
    std::erase_if(m_CameraPool, [](const auto& entry) { return !entry.first; });
    m_ObjPool.erase(it);
    return nullptr;
}

void KAVO3DDisplayExtend::Store(const std::string& resName, const Instance& instance) {
    if (!instance) Log::Error("实例化失败 " + resName + "  请检查为何没有加载成功 是否配置");
    m_ObjPool[resName] = Stored{instance, !instance};
}

KAVO3DDisplayExtend::Instance KAVO3DDisplayExtend::Show(const std::string& resName,
                                                        const std::string& cameraName) {
    if (!m_UI3DDisplay) {
        Log::Error("没有3D显示组件");
        return nullptr;
    }
    const Stored* stored = Find(resName);
    if (!stored) {
        Store(resName, KAVOFactory::InstantiateSceneObject("", resName));
        // Store has just written this key, so the lookup returns that entry, with a null instance
        // if creation failed.
        stored = &m_ObjPool[resName];
    }
    return Present(stored->instance, cameraName);
}

Task<KAVO3DDisplayExtend::Instance> KAVO3DDisplayExtend::ShowAsync(std::string resName,
                                                                   std::string cameraName) {
    auto self = shared_from_this();
    if (!m_UI3DDisplay) {
        Log::Error("没有3D显示组件");
        co_return nullptr;
    }
    if (!Find(resName)) {
        if (auto pending = m_Pending.find(resName); pending != m_Pending.end()) {
            TaskCompletionSource<void> done;
            pending->second.push_back(done);
            co_await done.GetTask();
        } else {
            // The empty list marks the name as in progress before the first suspension, so an
            // overlapping call takes the branch above.
            m_Pending[resName];
            Instance made;
            try {
                made = co_await KAVOFactory::InstantiateSceneObjectAsync("", resName);
            } catch (...) {
                // The exception stops here and `made` stays null, so the failure is stored and the
                // waiters are still released.
                Log::Error(DescribeCurrentException());
            }
            Store(resName, made);
            // The list is moved out and the name erased before anyone is resumed, so a resumed
            // caller finds the stored entry and no stale pending one.
            auto waiters = std::move(m_Pending[resName]);
            m_Pending.erase(resName);
            for (auto& w : waiters)
                w.TrySetResult();
        }
        // The display may have gone while the template loaded.
        if (!m_UI3DDisplay) co_return nullptr;
    }
    // Looked up afresh because the pool may have changed during the wait; an instance destroyed
    // meanwhile yields null here.
    const Stored* stored = Find(resName);
    co_return stored ? Present(stored->instance, cameraName) : Instance();
}

// Uses m_UI3DDisplay unchecked, so callers test it first, after any wait as well.
KAVO3DDisplayExtend::Instance KAVO3DDisplayExtend::Present(const Instance& instance,
                                                           const std::string& cameraName) {
    SceneObject* model = instance.Get();
    if (!model) return nullptr;
    Camera* look = cameraName.empty() ? m_UI3DDisplay->ShowCamera() : FindCamera(*model, cameraName);
    if (look) m_UI3DDisplay->Show(model, look);
    return instance;
}

Camera* KAVO3DDisplayExtend::FindCamera(SceneObject& instance, const std::string& cameraName) {
    auto entry = std::find_if(m_CameraPool.begin(), m_CameraPool.end(),
                              [&](const auto& e) { return e.first.Get() == &instance; });
    if (entry == m_CameraPool.end()) {
        m_CameraPool.emplace_back(Handle<SceneObject>(&instance),
                                  std::unordered_map<std::string, Handle<Camera>>{});
        entry = std::prev(m_CameraPool.end());
    }
    auto& cameras = entry->second;
    if (const auto it = cameras.find(cameraName); it != cameras.end()) return it->second.Get();
    Handle<Camera> found;
    platform::Transform* node = TransformExtensions::FindChildByName(instance.GetTransform(), cameraName);
    if (!node)
        Log::Error(instance.Name() + " 没有找到目标摄像机 " + cameraName + " 请检查");
    else if (!(found = node->GetComponent<Camera>()))
        Log::Error(instance.Name() + " 没有找到目标摄像机组件 " + cameraName + " 请检查");
    // A null result is cached too, so a missing camera is searched for and logged once per
    // instance and name.
    cameras.emplace(cameraName, found);
    return found.Get();
}

}  // namespace kavo
