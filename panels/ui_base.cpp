#include "panels/ui_base.h"

#include "foundation/logger.h"
#include "panels/kavo_factory.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/core/errors.h"
#include "platform/scene/transform.h"

namespace kavo {

UIBase::~UIBase() = default;

bool UIBase::ActiveSelf() const {
    const platform::SceneObject* owner = OwnerSceneObject.Get();
    return owner && owner->ActiveSelf();
}

void UIBase::SetActive(bool active) {
    if (platform::SceneObject* owner = OwnerSceneObject.Get()) owner->SetActive(active);
}

bool UIBase::InitUIBase(kavo::UIBindVo vo, platform::Handle<platform::SceneObject> owner) {
    platform::SceneObject* object = owner.Get();
    if (!object) {
        Logger::LogError("null对象无法初始化");
        return false;
    }
    // The relays hold the object, so it must be shared before anything is installed.
    std::shared_ptr<UIBase> self = std::static_pointer_cast<UIBase>(weak_from_this().lock());
    if (!self)
        throw InvalidOperationError(GetType().Name() + ": an interface object must be owned by a shared_ptr");
    OwnerSceneObject = owner;
    OwnerRectTransform = object->GetRectTransform();
    m_CDETable = object->GetComponent<UIBindCDETable>();
    if (!m_CDETable) {
        Logger::LogError(object->Name() + " 没有UIBindCDETable组件 这是必须的");
        return false;
    }
    m_ComponentTable = m_CDETable->ComponentTable;
    m_DataTable = m_CDETable->DataTable;
    m_EventTable = m_CDETable->EventTable;
    m_UIBaseInit = true;
    m_UIBindVo = std::move(vo);
    m_PanelMgr = PanelMgr::Inst();
    m_CDETable->BindUIBase(self);
    UIBaseInitialize(self);
    return true;
}

void UIBase::UIBaseInitialize(const std::shared_ptr<UIBase>& self) {
    UIBindCDETable& cde = *m_CDETable;
    // Installing replaces what an earlier object bound to the same component had installed.
    cde.UIBaseStart = [self] {
        self->SealedStart();
        self->OnStart();
    };
    cde.UIBaseOnDestroy = [self] {
        // The template reference goes back even when a hook throws: the instance is going either way.
        try {
            self->UnUIBind();
            self->OnDestroyed();
            self->SealedOnDestroy();
        } catch (...) {
            KAVOFactory::Destroy(self.get());
            throw;
        }
        KAVOFactory::Destroy(self.get());
    };
    try {
        SealedInitialize();
        UIBind();
        Initialize();
        if (ActiveSelf())
            OnActivate();
        else
            OnDeactivate();
        // Only now, so that enable and disable calls made by the hooks above do not reach them.
        cde.UIBaseOnEnable = [self] { self->OnActivate(); };
        cde.UIBaseOnDisable = [self] { self->OnDeactivate(); };
    } catch (...) {
        Logger::LogError(DescribeCurrentException());
        throw;
    }
}

KAVO_TYPE(UIBase);

}  // namespace kavo
