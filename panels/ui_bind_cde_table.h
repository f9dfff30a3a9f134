// The binding component on the root of every interface template: the template's three binding tables, its
// package and resource names, the binding components of nested child templates, and a registry of the child
// interface objects made for them. The engine's start, enable, disable and destroy calls are relayed to the
// bound UIBase through the four relays it installs (UIBase::InitUIBase).
//
// Authored with the template (and copied by Instantiate): the three tables, PkgName, ResName,
// AllChildCdeTable, IsSplitData and PanelSplitData. Filled at run time: the bound object, the child registry
// and the relays. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "binding/ui_bind_component_table.h"
#include "binding/ui_bind_data_table.h"
#include "binding/ui_bind_event_table.h"
#include "panels/ui_base.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace kavo {

// What a panel template whose views are split out records of them; the panel base reads the lists.
struct UIPanelSplitData {
    platform::Handle<platform::SceneObject> Panel;
    // Container of the view parents.
    platform::Handle<platform::RectTransform> AllViewParent;
    // Views created with the panel and always present.
    std::vector<platform::Handle<platform::RectTransform>> AllCommonView;
    // Views created on demand.
    std::vector<platform::Handle<platform::RectTransform>> AllCreateView;
    // Container of the pop-up view parents.
    platform::Handle<platform::RectTransform> AllPopupViewParent;
    std::vector<platform::Handle<platform::RectTransform>> AllPopupView;

    KAVO_FIELDS(UIPanelSplitData, Panel, AllViewParent, AllCommonView, AllCreateView, AllPopupViewParent,
                AllPopupView)
};

class UIBindCDETable : public platform::Behaviour {
  public:
    using Relay = Delegate<void()>;

    platform::Handle<UIBindComponentTable> ComponentTable;
    platform::Handle<UIBindDataTable> DataTable;
    platform::Handle<UIBindEventTable> EventTable;
    // The template's package and resource names: the key of its binding record.
    std::string PkgName;
    std::string ResName;
    // Binding components of nested child templates, in authored order (an entry may be absent).
    std::vector<platform::Handle<UIBindCDETable>> AllChildCdeTable;
    // The template is a panel whose views are split out.
    bool IsSplitData = false;
    UIPanelSplitData PanelSplitData;

    // The relays to the bound object, empty until installed; the engine's hooks call them.
    Relay UIBaseOnEnable;
    Relay UIBaseStart;
    Relay UIBaseOnDisable;
    Relay UIBaseOnDestroy;

    // The object bound to this template instance (m_UIBase), or null.
    const std::shared_ptr<UIBase>& BoundUIBase() const { return m_UIBase; }
    // The child interface objects by the child object's name.
    const std::map<std::string, std::shared_ptr<UIBase>, std::less<>>& AllChildUIBase() const {
        return m_AllChildUIBase;
    }

    // The child object registered under `name` as T: null (after the miss log of FindUIBase) when there is
    // none; CastError when it is not a T.
    template <class T>
    std::shared_ptr<T> FindUIBase(std::string_view name) const {
        static_assert(std::is_base_of_v<UIBase, T>, "FindUIBase<T> needs a UIBase class");
        std::shared_ptr<UIBase> ui = FindUIBase(name);
        if (!ui) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(ui);
        if (!typed) ThrowWrongUIBaseType(*ui, TypeOf<T>());
        return typed;
    }

    // Framework-internal. The entry, or null after the error "<object> 不存在 <name> 请检查".
    std::shared_ptr<UIBase> FindUIBase(std::string_view name) const;
    // Framework-internal. A name already taken keeps its first entry and logs
    // "<object> 已存在 <name> 请检查为何重复添加 是否存在同名组件".
    void AddUIBase(std::string name, std::shared_ptr<UIBase> ui);
    // Framework-internal. Binding again logs "<object> m_UIBase 已存在 请检查为何重复调用"; the new object
    // replaces the old either way.
    void BindUIBase(std::shared_ptr<UIBase> ui);

    // Each calls its relay when one is installed; what the relay throws is logged and passed on.
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIBindCDETable>& f);

  private:
    [[noreturn]] static void ThrowWrongUIBaseType(const UIBase& ui, const TypeInfo& wanted);

    std::shared_ptr<UIBase> m_UIBase;
    std::map<std::string, std::shared_ptr<UIBase>, std::less<>> m_AllChildUIBase;
};

}  // namespace kavo
