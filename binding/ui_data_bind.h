// Data binds: components that keep an engine component (a text, an image, an active flag) in line with
// data of the template's data table.
//
// UIDataBind finds its table and runs unbind -> bind -> refresh when initialised (the table's first
// activation does that for every bind below it); it unbinds when destroyed. UIDataBindSelectBase keeps a
// selection of data by name, subscribes OnValueChanged to each selected datum and applies the data once
// at every binding:
//
//   Initialize(refresh): UnBindData(); BindData() { subscribe + re-point each selected name;
//                        OnValueChanged() once }; OnRefreshData()
//
// A subscription is identified by the bind and its OnValueChanged, so a datum holds a bind once however
// often it binds. Lookup failures are logged and the bind goes on with the data it found.
//
// Thread affinity: main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/ui_data.h"
#include "binding/ui_data_helper.h"
#include "platform/core/engine_object.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class UIBindDataTable;

class UIDataBind : public platform::Behaviour {
  public:
    // The table: set in the template, else found at initialisation (this object or the nearest ancestor).
    platform::Handle<UIBindDataTable> DataTable() const { return m_DataTable; }
    void SetDataTable(platform::Handle<UIBindDataTable> table) { m_DataTable = std::move(table); }
    bool IsBinded() const { return m_Binded; }

    // Called by the data table's walk: nothing when `refresh` is false and the bind is bound; otherwise
    // finds the table when it is missing or destroyed and runs UnBindData, BindData, OnRefreshData.
    void Initialize(bool refresh);
    // The datum of the bind's table; absent (logged) for an empty name, no table or an unknown name.
    std::shared_ptr<UIData> FindData(std::string_view dataName) const;

    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIDataBind>& f);

  protected:
    // The component field, taken from the own object when it was not set (a bind that applies its data
    // again and again takes it at its first application).
    template <class C>
    C* TakeOwn(platform::Handle<C>& field) const {
        if (C* component = field.Get()) return component;
        field = GetComponent<C>();
        return field.Get();
    }

    virtual void BindData() = 0;
    virtual void UnBindData() = 0;
    virtual void OnRefreshData() = 0;

  private:
    platform::Handle<UIBindDataTable> m_DataTable;
    bool m_Binded = false;
};

// One selected datum: the name and kind as authored, and the datum (the bind's stored reference until
// binding re-points it to the table's live datum).
class UIDataSelect {
  public:
    UIDataSelect() = default;
    explicit UIDataSelect(std::shared_ptr<UIData> uiData) { RefreshData(std::move(uiData)); }
    // As stored with a template.
    UIDataSelect(std::string dataName, EUIBindDataType dataType, std::shared_ptr<UIData> data)
        : m_Data(std::move(data)), m_DataName(std::move(dataName)), m_DataType(dataType) {}

    const std::shared_ptr<UIData>& Data() const { return m_Data; }
    const std::string& DataName() const { return m_DataName; }
    EUIBindDataType DataType() const { return m_DataType; }

    void RefreshData(std::shared_ptr<UIData> uiData);
    // The name only; the selection's key stays.
    void ChangeName(std::string name) { m_DataName = std::move(name); }

    static void DescribeFields(platform::FieldList<UIDataSelect>& f);
    friend bool operator==(const UIDataSelect&, const UIDataSelect&) = default;

  private:
    std::shared_ptr<UIData> m_Data;  // first: what every update of a bind reads
    std::string m_DataName;
    EUIBindDataType m_DataType = EUIBindDataType::Bool;
};

class UIDataBindSelectBase : public UIDataBind {
  public:
    // The selection keyed by data name, in authored order ("first" and text formatting follow it).
    using SelectList = OrderedDictionary<std::string, UIDataSelect>;

    const SelectList& DataSelectDic() const { return m_DataSelectDic; }
    // Authoring (templates and code that builds one): appends, or replaces the entry of that key.
    void SetDataSelect(std::string key, UIDataSelect select);
    void SelectData(std::string dataName) { SetDataSelect(dataName, UIDataSelect(dataName, {}, nullptr)); }

    // The kinds (bits 1 << kind) and how many data the authoring tool lets a bind select.
    virtual int32_t Mask() const = 0;
    virtual int32_t SelectMax() const { return std::numeric_limits<int32_t>::max(); }

    // Runs on every change of a selected datum, and once at each binding.
    virtual void OnValueChanged() = 0;

    static void DescribeFields(platform::FieldList<UIDataBindSelectBase>& f);

  protected:
    void BindData() override;
    void UnBindData() override;
    void OnRefreshData() override {}

    // The first entry's datum read as T; `defaultValue` when there is none (or, logged, another type).
    template <class T>
    T GetFirstValue(const T& defaultValue) const {
        const UIData* data = FirstData();
        return data ? UIDataHelper::GetValue<T>(*data, defaultValue) : defaultValue;
    }
    template <class T>
    void SetFirstValue(const T& value, bool force) {
        if (const UIData* data = FirstData()) UIDataHelper::Set<T>(*data, value, force);
    }
    // The first entry's datum when it has a value, else null.
    const UIData* FirstData() const {
        if (m_DataSelectDic.IsEmpty()) return nullptr;
        const UIData* data = m_DataSelectDic.Entries().front().second.Data().get();
        return data && data->DataValue() ? data : nullptr;
    }

    // Brings per-datum records (comparisons, writes) in step with the selection by datum id: each entry
    // with a datum refreshes the first record of that id or appends a new one; then records whose datum
    // matches no entry, or that hold none, are removed. Records keep their order and settings.
    template <class Ref>
    void KeepInStep(std::vector<Ref>& refs) const {
        auto sameId = [](const std::shared_ptr<UIData>& a, const std::shared_ptr<UIData>& b) {
            return a && b && a->DataGuid() == b->DataGuid();
        };
        for (const auto& entry : m_DataSelectDic) {
            const std::shared_ptr<UIData>& data = entry.second.Data();
            if (!data) continue;
            auto it =
                std::find_if(refs.begin(), refs.end(), [&](const Ref& r) { return sameId(r.Data(), data); });
            if (it != refs.end()) {
                it->Refresh(data);
            } else {
                refs.emplace_back(data);
            }
        }
        for (size_t i = refs.size(); i-- > 0;) {
            const bool selected =
                std::any_of(m_DataSelectDic.begin(), m_DataSelectDic.end(),
                            [&](const auto& entry) { return sameId(refs[i].Data(), entry.second.Data()); });
            if (!selected) refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    UIDataValue::Action ChangeAction() {
        return UIDataValue::Action(this, &UIDataBindSelectBase::OnValueChanged);
    }

    SelectList m_DataSelectDic;
};

}  // namespace kavo
