/*
 * Turns a binding record into an interface object placed in the scene. The public forms look the
 * record up, load an instance of its template and pass it through BuildInstance to CreateByObjVo,
 * which builds the nested children before the root object. SetParent comes last, so initialisation
 * hooks run before the factory has placed the object under its parent. CreatePanel and
 * CreatePanelAsync stop before that step, and CreateCommon starts from an object that already
 * exists. Plain instances use no record and carry a component that gives the template reference
 * back.
 */
#include "panels/kavo_factory.h"

#include <utility>

#include "foundation/kavo_load_helper.h"
#include "foundation/logger.h"
#include "panels/kavo_rect_factory.h"
#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

using platform::SceneObject;

// ---- interface objects ----

std::shared_ptr<UIBase> KAVOFactory::Instantiate(const TypeInfo* uiType, const Parent& parent) {
    auto vo = UIBindHelper::GetBindVoByType(uiType);
    if (!vo) return nullptr;
    return Instantiate(*vo, parent);
}

std::shared_ptr<UIBase> KAVOFactory::Instantiate(const UIBindVo& vo, const Parent& parent) {
    std::shared_ptr<UIBase> ui = Create(vo);
    if (!ui) return nullptr;
    SetParent(*ui, parent);
    return ui;
}

std::shared_ptr<UIBase> KAVOFactory::Instantiate(std::string_view pkgName, std::string_view resName,
                                                 const Parent& parent) {
    auto vo = UIBindHelper::GetBindVoByPath(pkgName, resName);
    if (!vo) return nullptr;
    return Instantiate(*vo, parent);
}

Task<std::shared_ptr<UIBase>> KAVOFactory::InstantiateAsync(const TypeInfo* uiType, Parent parent) {
    auto vo = UIBindHelper::GetBindVoByType(uiType);
    if (!vo) co_return nullptr;
    co_return co_await InstantiateAsync(std::move(*vo), std::move(parent));
}

// The record and the parent are taken by value so that the coroutine frame owns them; a reference
// to a caller's temporary could dangle while the template loads.
Task<std::shared_ptr<UIBase>> KAVOFactory::InstantiateAsync(UIBindVo vo, Parent parent) {
    std::shared_ptr<UIBase> ui = co_await CreateAsync(std::move(vo));
    if (!ui) co_return nullptr;
    // The parent is examined only after the load, so one destroyed in the meantime counts as
    // absent and the object goes to the cache layer or the scene root.
    SetParent(*ui, parent);
    co_return ui;
}

Task<std::shared_ptr<UIBase>> KAVOFactory::InstantiateAsync(std::string pkgName, std::string resName,
                                                            Parent parent) {
    auto vo = UIBindHelper::GetBindVoByPath(pkgName, resName);
    if (!vo) co_return nullptr;
    co_return co_await InstantiateAsync(std::move(*vo), std::move(parent));
}

// ---- plain template instances ----

KAVOFactory::Instance KAVOFactory::InstantiateSceneObject(std::string_view pkgName,
                                                          std::string_view resName) {
    Instance instance = KAVOLoadHelper::LoadAssetInstantiate(pkgName, resName);
    if (!instance) {
        LogNotLoaded(pkgName, resName);
        return nullptr;
    }
    // Added only after a successful load, so each of these components stands for one template
    // reference to give back.
    instance->AddComponent<KAVOReleaseInstantiate>();
    return instance;
}

Task<KAVOFactory::Instance> KAVOFactory::InstantiateSceneObjectAsync(std::string pkgName,
                                                                     std::string resName) {
    Instance instance = co_await KAVOLoadHelper::LoadAssetAsyncInstantiate(pkgName, resName);
    if (!instance) {
        LogNotLoaded(pkgName, resName);
        co_return nullptr;
    }
    instance->AddComponent<KAVOReleaseInstantiate>();
    co_return instance;
}

void KAVOReleaseInstantiate::OnDestroy() {
    KAVOFactory::Destroy(GetSceneObject());
}

// ---- framework-internal ----

std::shared_ptr<UIBase> KAVOFactory::CreatePanel(const PanelInfo& info) {
    return Create(info.PkgName(), info.ResName());
}

// Not a coroutine itself: `info` is read before the call returns and only the record is carried
// into CreateAsync, so the PanelInfo need not outlive the load.
Task<std::shared_ptr<UIBase>> KAVOFactory::CreatePanelAsync(const PanelInfo& info) {
    auto vo = UIBindHelper::GetBindVoByPath(info.PkgName(), info.ResName());
    if (!vo) return Task<std::shared_ptr<UIBase>>::FromResult(nullptr);
    return CreateAsync(std::move(*vo));
}

// Goes straight to CreateByObjVo, past the clean-up in BuildInstance, because the object belongs
// to the template around it and must survive a failed build.
std::shared_ptr<UIBase> KAVOFactory::CreateCommon(std::string_view pkgName, std::string_view resName,
                                                  const Instance& obj) {
    auto vo = UIBindHelper::GetBindVoByPath(pkgName, resName);
    if (!vo) return nullptr;
    return CreateByObjVo(*vo, obj);
}

void KAVOFactory::Destroy(const UIBase* ui) {
    if (!ui || !ui->OwnerSceneObject) {
        Logger::LogError("此UI 是空对象 请检查" + (ui ? ui->UIPkgName() : std::string()) + " " +
                         (ui ? ui->UIResName() : std::string()));
        return;
    }
    Destroy(ui->OwnerSceneObject.Get());
}

void KAVOFactory::Destroy(const SceneObject* obj) {
    KAVOLoadHelper::ReleaseInstantiate(obj);
}

// ---- building ----

std::shared_ptr<UIBase> KAVOFactory::Create(std::string_view pkgName, std::string_view resName) {
    auto vo = UIBindHelper::GetBindVoByPath(pkgName, resName);
    if (!vo) return nullptr;
    return Create(*vo);
}

std::shared_ptr<UIBase> KAVOFactory::Create(const UIBindVo& vo) {
    Instance instance = KAVOLoadHelper::LoadAssetInstantiate(vo.PkgName, vo.ResName);
    if (!instance) {
        LogNotLoaded(vo.PkgName, vo.ResName);
        return nullptr;
    }
    return BuildInstance(vo, instance);
}

Task<std::shared_ptr<UIBase>> KAVOFactory::CreateAsync(UIBindVo vo) {
    Instance instance = co_await KAVOLoadHelper::LoadAssetAsyncInstantiate(vo.PkgName, vo.ResName);
    if (!instance) {
        LogNotLoaded(vo.PkgName, vo.ResName);
        co_return nullptr;
    }
    co_return BuildInstance(vo, instance);
}

std::shared_ptr<UIBase> KAVOFactory::BuildInstance(const UIBindVo& vo, const Instance& instance) {
    // A half-built instance would stay at the scene root holding its template: give the reference back
    // (the destroy relay, where one was installed, then finds nothing to give) and destroy it now.
    auto discard = [&instance] {
        KAVOLoadHelper::ReleaseInstantiate(instance);
        platform::DestroyImmediate(instance);
    };
    std::shared_ptr<UIBase> ui;
    try {
        ui = CreateByObjVo(vo, instance);
    } catch (...) {
        discard();
        throw;
    }
    // Null means the root has no UIBindCDETable; the other build failures arrive as exceptions and
    // were handled above.
    if (!ui) discard();
    return ui;
}

std::shared_ptr<UIBase> KAVOFactory::CreateByObjVo(const UIBindVo& vo, const Instance& obj) {
    UIBindCDETable* cde = obj->GetComponent<UIBindCDETable>().Get();
    if (!cde) {
        Logger::LogError(obj->Name() + " 没有 UIBindCDETable 组件 无法创建 请检查");
        return nullptr;
    }
    SceneObject& owner = *cde->GetSceneObject();
    const bool wasActive = owner.ActiveSelf();
    if (!wasActive) owner.SetActive(true);
    // Must come before the root's InitUIBase, so that the children are already registered in `cde`
    // when the root's hooks run.
    CreateComponent(*cde);
    std::shared_ptr<UIBase> ui = NewUIBase(vo);
    ui->InitUIBase(vo, obj);
    if (!wasActive) owner.SetActive(false);
    return ui;
}

// Walks the nested templates depth first. For a root with children A and B, where A contains A1,
// the objects are initialised in the order A1, A, B, and the caller then initialises the root.
void KAVOFactory::CreateComponent(UIBindCDETable& cde) {
    // By index: a hook may change the list (it should not), and the walk must not dangle then.
    for (size_t i = 0; i < cde.AllChildCdeTable.size(); ++i) {
        UIBindCDETable* child = cde.AllChildCdeTable[i].Get();
        if (!child) {
            Logger::LogError(cde.Name() + " 存在null对象的childCde 检查是否因为删除或丢失或未重新生成");
            // A lost entry costs only that child; its siblings are still built.
            continue;
        }
        platform::Handle<SceneObject> childObject = child->GetSceneObject();
        const bool wasActive = childObject->ActiveSelf();
        if (!wasActive) childObject->SetActive(true);
        // Without a record the child's nested children are not built either, since the recursion
        // is inside this branch.
        if (auto vo = UIBindHelper::GetBindVoByPath(child->PkgName, child->ResName)) {
            // The object is constructed before its nested children but initialised after them, so
            // its constructor can't rely on them while its initialisation hooks can.
            std::shared_ptr<UIBase> ui = NewUIBase(*vo);
            CreateComponent(*child);
            ui->InitUIBase(*vo, childObject);
            // Registered only once initialised, so an exception from the child's hooks leaves no
            // entry for it in the parent's component.
            cde.AddUIBase(childObject->Name(), std::move(ui));
        }
        if (!wasActive && childObject) childObject->SetActive(false);
    }
}

// Throws instead of returning null, so callers use the result unchecked. A nested child whose
// record has no creator class therefore fails the whole template, while a child with no record at
// all is merely skipped.
std::shared_ptr<UIBase> KAVOFactory::NewUIBase(const UIBindVo& vo) {
    if (!vo.CreatorType)
        throw InvalidOperationError("the binding record " + vo.PkgName + "/" + vo.ResName +
                                    " has no creator class");
    // The cast gives null both for a null instance and for an object of another class, so one
    // check below covers the two.
    auto ui = std::dynamic_pointer_cast<UIBase>(vo.CreatorType->CreateInstance());
    if (!ui)
        throw InvalidOperationError(vo.CreatorType->Name() +
                                    " cannot be made: not a UIBase class with a public parameterless "
                                    "constructor, or not registered");
    return ui;
}

void KAVOFactory::SetParent(UIBase& ui, const Parent& parent) {
    platform::SceneObject* owner = ui.OwnerSceneObject.Get();
    if (!owner) return;  // destroyed by its own initialisation
    platform::Transform* target = parent.Get();
    platform::Handle<platform::RectTransform> cache;
    // Reached when no parent was given or the given one is gone. If the manager or its cache layer
    // is missing too, `target` stays null, which puts the object at the scene root.
    if (!target && PanelMgr::Exist()) {
        if (auto mgr = PanelMgr::Inst()) cache = mgr->UICache();
        target = cache.Get();
    }
    owner->GetTransform().SetParent(target, false);
    // Comes after the re-parenting so that the reset applies under the final parent; an object
    // without a RectTransform skips it.
    if (platform::RectTransform* rect = ui.OwnerRectTransform.Get()) KAVORectFactory::AutoReset(*rect);
}

void KAVOFactory::LogNotLoaded(std::string_view pkgName, std::string_view resName) {
    Logger::LogError("没有加载到这个资源 " + std::string(pkgName) + "/" + std::string(resName));
}

void KAVOFactory::ThrowWrongType(const UIBase& ui, const TypeInfo& wanted) {
    // The message names the class actually made beside the one asked for, which shows whether the
    // record or the caller's T is the mismatch.
    throw CastError("the interface object " + ui.GetType().Name() + " is not a " + wanted.Name());
}

KAVO_COMPONENT(KAVOReleaseInstantiate, platform::Component);

}  // namespace kavo
