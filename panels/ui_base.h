// The interface object base: the plain object paired with one template instance. Panels, views and reusable
// components derive from it; the factory (KAVOFactory) makes them and calls InitUIBase, which binds the object
// to the UIBindCDETable on the instance's root and runs the first hooks.
//
// Lifecycle:
//   made by the factory            not bound yet
//   InitUIBase(vo, owner) true     bound: SealedInitialize, UIBind, Initialize, then OnActivate when the owner
//                                  is active itself, else OnDeactivate
//   engine Start of the component  SealedStart, OnStart
//   engine enable / disable        OnActivate / OnDeactivate (not while InitUIBase runs)
//   owner destroyed                UnUIBind, OnDestroyed, SealedOnDestroy, then the template reference of
//                                  the instance is given back (KAVOFactory::Destroy)
// After the owner is gone the object keeps its fields: ActiveSelf is false and SetActive does nothing.
//
// Ownership: the object must be owned by a std::shared_ptr (the factory makes it so). The binding component
// holds it through m_UIBase and through the relays it installs; the object itself holds only handles to
// engine objects, so nothing keeps a destroyed template alive.
//
// Exceptions from the hooks run by InitUIBase are logged and passed on to the caller; the enable and disable
// relays then stay uninstalled, while the start and destroy relays are already in place. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "binding/ui_bind_component_table.h"
#include "binding/ui_bind_data_table.h"
#include "binding/ui_bind_event_table.h"
#include "panels/ui_bind_vo.h"
#include "platform/core/engine_object.h"
#include "platform/core/ref_object.h"
#include "platform/scene/scene_object.h"

namespace kavo {

class UIBindCDETable;
class PanelMgr;

class UIBase : public RefObject {
  public:
    ~UIBase() override;

    // The owner exists and its own active flag is set (activeSelf, not active in the hierarchy). Panels and
    // views answer the window interface's ActiveSelf with it.
    bool ActiveSelf() const;
    bool UIBaseInit() const { return m_UIBaseInit; }
    const std::string& UIPkgName() const { return m_UIBindVo.PkgName; }
    const std::string& UIResName() const { return m_UIBindVo.ResName; }
    // Framework-internal: the record the object was made from.
    const kavo::UIBindVo& UIBindVo() const { return m_UIBindVo; }

    // Framework-internal (the factory's call). False with an error log for a missing owner, and for an owner
    // without a UIBindCDETable (the owner fields stay set then, and no hook runs). Rethrows what a hook
    // throws, after logging it.
    bool InitUIBase(kavo::UIBindVo vo, platform::Handle<platform::SceneObject> owner);
    // Shows or hides the owner; nothing when it is gone.
    void SetActive(bool active);

    platform::Handle<platform::SceneObject> OwnerSceneObject;
    platform::Handle<platform::RectTransform> OwnerRectTransform;

  protected:
    UIBase() = default;

    const platform::Handle<UIBindCDETable>& CDETable() const { return m_CDETable; }
    const platform::Handle<UIBindComponentTable>& ComponentTable() const { return m_ComponentTable; }
    const platform::Handle<UIBindDataTable>& DataTable() const { return m_DataTable; }
    const platform::Handle<UIBindEventTable>& EventTable() const { return m_EventTable; }

    // Hooks for the generated and hand-written subclasses; empty here. Declaration order is slot order (the
    // downloaded module is compiled against this header).
    // Binds the generated members to the tables.
    virtual void UIBind() {}
    // User initialisation.
    virtual void Initialize() {}
    // Once, when the engine starts the template's binding component.
    virtual void OnStart() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // Releases the generated bindings.
    virtual void UnUIBind() {}
    // The template instance is being destroyed.
    virtual void OnDestroyed() {}
    // Reserved for the framework's own subclasses (BaseComponent, BasePanel, BaseView seal them).
    virtual void SealedInitialize() {}
    virtual void SealedStart() {}
    virtual void SealedOnDestroy() {}

    platform::Handle<UIBindCDETable> m_CDETable;
    platform::Handle<UIBindComponentTable> m_ComponentTable;
    platform::Handle<UIBindDataTable> m_DataTable;
    platform::Handle<UIBindEventTable> m_EventTable;
    bool m_UIBaseInit = false;
    // Taken from PanelMgr::Inst() during initialisation (which makes the manager when there is none); null
    // while the singletons are unavailable. The manager's panel records hold the panels in turn, so the
    // manager must let go of its records when it is disposed.
    std::shared_ptr<PanelMgr> m_PanelMgr;
    kavo::UIBindVo m_UIBindVo;

  private:
    // Installs the relays and runs the first hooks.
    void UIBaseInitialize(const std::shared_ptr<UIBase>& self);
};

}  // namespace kavo
