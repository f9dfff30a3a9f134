// The change bind: writes the values authored for its selected data into them when its object is clicked
// (or a condition bind fires it, or code calls ChangeDataValue), then runs its change action. Tabs, radio
// buttons and state toggles without code.
//
// Every write assigns with force and notify set, so a datum notifies even when it already holds the value.
// The writes are kept in step with the selection by datum id after every binding; the bind ignores changes
// of its own data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/ui_data.h"
#include "binding/ui_data_bind.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/ui/event_system/event_handlers.h"

namespace kavo {

namespace platform::ui {
class PointerEventData;
class Selectable;
}  // namespace platform::ui

// One write: the datum and the value written into it.
class UIDataChangeRef {
  public:
    UIDataChangeRef() = default;
    explicit UIDataChangeRef(std::shared_ptr<UIData> data) { Refresh(std::move(data)); }
    // As stored with a template.
    UIDataChangeRef(std::shared_ptr<UIData> data, std::shared_ptr<UIDataValue> changeData)
        : m_Data(std::move(data)), m_ChangeData(std::move(changeData)) {
        if (m_Data) m_DataName = m_Data->Name();
    }

    const std::shared_ptr<UIData>& Data() const { return m_Data; }
    const std::string& DataName() const { return m_DataName; }
    const std::shared_ptr<UIDataValue>& ChangeData() const { return m_ChangeData; }

    // Points the write at `data`; a change value that is absent or of another kind becomes a fresh value of
    // the datum's kind.
    void Refresh(std::shared_ptr<UIData> data);

    static void DescribeFields(platform::FieldList<UIDataChangeRef>& f);
    friend bool operator==(const UIDataChangeRef&, const UIDataChangeRef&) = default;

  private:
    std::shared_ptr<UIData> m_Data;
    std::string m_DataName;
    std::shared_ptr<UIDataValue> m_ChangeData;
};

class UIDataBindChange : public UIDataBindSelectBase, public platform::ui::IPointerClickHandler {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindChange>& f);
    using Action = Delegate<void()>;

    const std::vector<UIDataChangeRef>& Datas() const { return m_Datas; }
    // Authoring (documents and code that builds a template).
    std::vector<UIDataChangeRef>& EditDatas() { return m_Datas; }
    bool InvokeClick() const { return m_InvokeClick; }
    void SetInvokeClick(bool value) { m_InvokeClick = value; }
    bool SkipWhenDrag() const { return m_SkipWhenDrag; }
    void SetSkipWhenDrag(bool value) { m_SkipWhenDrag = value; }
    platform::Handle<platform::ui::Selectable> GetSelectable() const { return m_Selectable; }
    void SetSelectable(platform::Handle<platform::ui::Selectable> selectable) {
        m_Selectable = std::move(selectable);
    }

    // Writes every entry in list order, then runs the change action; nothing without entries. An entry
    // without a datum is logged and skipped. A subscriber's exception (of a datum or of the change action)
    // is logged and reaches the caller; later entries are not written.
    void ChangeDataValue();

    // The change action, run after every write; a callback is never added twice.
    void AddChangeAction(const Action& changeAction) {
        OnChangeDataValueAction.Remove(changeAction);
        OnChangeDataValueAction.Add(changeAction);
    }
    void RemoveChangeAction(const Action& changeAction) { OnChangeDataValueAction.Remove(changeAction); }

    int32_t Mask() const override { return -1; }
    void OnValueChanged() override {}
    // A click writes, unless clicks are off, the selectable's own flag is off, or it ends a drag that
    // m_SkipWhenDrag ignores.
    void OnPointerClick(platform::ui::PointerEventData& eventData) override;

    MulticastDelegate<void()> OnChangeDataValueAction;

  protected:
    void OnRefreshData() override;
    // Whether a click may write: clicks enabled, and the selectable's own flag (when one is set) on.
    bool AcceptsClick(bool isDrag) const;

    std::vector<UIDataChangeRef> m_Datas;
    bool m_InvokeClick = true;
    bool m_SkipWhenDrag = false;
    platform::Handle<platform::ui::Selectable> m_Selectable;
};

}  // namespace kavo
