// The interface object factory: finds the binding record (UIBindHelper), loads and instantiates the template
// through KAVOLoadHelper, builds the interface objects of the template and of its nested child templates
// (deepest first), binds each to its binding component (UIBase::InitUIBase) and parents the result.
//
//   auto shop = KAVOFactory::Instantiate<ShopView>(content);          // under `content`
//   auto tip = co_await KAVOFactory::InstantiateAsync("Common", "Tip", nullptr);  // under the cache layer
//
// Parenting: under `parent` when it is alive, else under the panel manager's cache layer (PanelMgr::UICache)
// when the manager exists, else at the scene root; without keeping the world position, then
// KAVORectFactory::AutoReset.
//
// Build order: for each entry of the root's AllChildCdeTable in order, the child's own children first, then
// the child's object (registered in its parent's component under the child object's name), the template's
// own object last. An object inactive itself is activated for the duration of its build, so it sees
// OnActivate during initialisation and OnDeactivate when it is made inactive again. A child without a record
// is skipped and keeps its activity.
//
// Failures give null after an error log: no record (the registry's log), a template that does not load, a
// template root without a UIBindCDETable. An instance the factory instantiated itself and could not build
// (no binding component, or an exception from an initialisation hook) is destroyed at once and its template
// reference given back; the exception is then thrown on. The generic forms raise CastError when the object
// made is not a T. Main thread only; the asynchronous forms interleave with other work only while the
// template loads, and complete without suspending when it is already loaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "panels/ui_base.h"
#include "panels/ui_bind_helper.h"
#include "panels/ui_bind_vo.h"
#include "platform/async/task.h"
#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

class PanelInfo;
class UIBindCDETable;

class KAVOFactory {
  public:
    using Parent = platform::Handle<platform::Transform>;
    using Instance = platform::Handle<platform::SceneObject>;

    KAVOFactory() = delete;

    // ---- interface objects ----
    template <class T>
    static std::shared_ptr<T> Instantiate(const Parent& parent = nullptr) {
        auto vo = UIBindHelper::GetBindVoByType<T>();
        if (!vo) return nullptr;
        return Instantiate<T>(*vo, parent);
    }
    template <class T>
    static std::shared_ptr<T> Instantiate(const UIBindVo& vo, const Parent& parent = nullptr) {
        return As<T>(Instantiate(vo, parent));
    }
    static std::shared_ptr<UIBase> Instantiate(const TypeInfo* uiType, const Parent& parent = nullptr);
    static std::shared_ptr<UIBase> Instantiate(const UIBindVo& vo, const Parent& parent = nullptr);
    static std::shared_ptr<UIBase> Instantiate(std::string_view pkgName, std::string_view resName,
                                               const Parent& parent = nullptr);

    template <class T>
    static Task<std::shared_ptr<T>> InstantiateAsync(Parent parent = nullptr) {
        auto vo = UIBindHelper::GetBindVoByType<T>();
        if (!vo) co_return nullptr;
        co_return As<T>(co_await InstantiateAsync(*vo, std::move(parent)));
    }
    template <class T>
    static Task<std::shared_ptr<T>> InstantiateAsync(UIBindVo vo, Parent parent = nullptr) {
        co_return As<T>(co_await InstantiateAsync(std::move(vo), std::move(parent)));
    }
    static Task<std::shared_ptr<UIBase>> InstantiateAsync(const TypeInfo* uiType, Parent parent = nullptr);
    static Task<std::shared_ptr<UIBase>> InstantiateAsync(UIBindVo vo, Parent parent = nullptr);
    static Task<std::shared_ptr<UIBase>> InstantiateAsync(std::string pkgName, std::string resName,
                                                          Parent parent = nullptr);

    // ---- plain template instances that give their template reference back when destroyed ----
    // Null after "没有加载到这个资源 pkg/res" when the template does not load.
    static Instance InstantiateSceneObject(std::string_view pkgName, std::string_view resName);
    static Task<Instance> InstantiateSceneObjectAsync(std::string pkgName, std::string resName);

    // ---- framework-internal ----
    // The panel's object from its record's package and resource names, not parented.
    static std::shared_ptr<UIBase> CreatePanel(const PanelInfo& info);
    static Task<std::shared_ptr<UIBase>> CreatePanelAsync(const PanelInfo& info);
    // Binds an object that already exists (a view placed inside a panel template). An exception from a hook
    // is thrown on; the object is left as it is.
    static std::shared_ptr<UIBase> CreateCommon(std::string_view pkgName, std::string_view resName,
                                                const Instance& obj);
    // Destroys the object's owner; "此UI 是空对象 请检查pkg res" when it is gone.
    static void Destroy(const UIBase* ui);
    static void Destroy(const std::shared_ptr<UIBase>& ui) { Destroy(ui.get()); }
    // Gives back the template reference of an instance; the object itself is not destroyed (this runs while
    // the engine destroys it).
    static void Destroy(const platform::SceneObject* obj);

  private:
    template <class T>
    static std::shared_ptr<T> As(const std::shared_ptr<UIBase>& ui) {
        static_assert(std::is_base_of_v<UIBase, T>, "the factory makes UIBase classes");
        if (!ui) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(ui);
        if (!typed) ThrowWrongType(*ui, TypeOf<T>());
        return typed;
    }
    [[noreturn]] static void ThrowWrongType(const UIBase& ui, const TypeInfo& wanted);

    static std::shared_ptr<UIBase> Create(std::string_view pkgName, std::string_view resName);
    static std::shared_ptr<UIBase> Create(const UIBindVo& vo);
    static Task<std::shared_ptr<UIBase>> CreateAsync(UIBindVo vo);
    // Builds an instance the factory has just instantiated; one it cannot build is destroyed.
    static std::shared_ptr<UIBase> BuildInstance(const UIBindVo& vo, const Instance& instance);
    static std::shared_ptr<UIBase> CreateByObjVo(const UIBindVo& vo, const Instance& obj);
    static void CreateComponent(UIBindCDETable& cde);
    // A new object of the record's creator class; InvalidOperationError when it has no parameterless
    // factory or is not a UIBase.
    static std::shared_ptr<UIBase> NewUIBase(const UIBindVo& vo);
    static void SetParent(UIBase& ui, const Parent& parent);
    static void LogNotLoaded(std::string_view pkgName, std::string_view resName);
};

// On a plain template instance: gives its template reference back when the engine destroys it.
class KAVOReleaseInstantiate : public platform::Component {
  public:
    void OnDestroy() override;
};

}  // namespace kavo
