/*
 * Keeps a panel's data by name and starts the binds that belong to this table. AddData fills the
 * dictionary that FindData and FindValueChecked read, while InitializeBinds walks the object tree
 * from the table's own object downwards, parents before children, and leaves out branches owned by
 * another table.
 */
#include "binding/ui_bind_data_table.h"

#include "binding/ui_data_bind.h"
#include "foundation/collection_pools.h"
#include "foundation/logger.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIBindDataTable::DescribeFields(platform::FieldList<UIBindDataTable>& f) {
    f.Field("m_DataDic", &UIBindDataTable::m_DataDic);
}

KAVO_COMPONENT(UIBindDataTable, platform::Behaviour);

namespace {

using BindList = ListPool<platform::Handle<UIDataBind>>;

// Initialises the binds on `object` in component order; the list goes back to the pool on every path.
void InitializeBindsOn(const platform::SceneObject& object) {
    struct Lease {
        BindList::Handle list = BindList::Get();
        ~Lease() { BindList::Put(std::move(list)); }
    } lease;
    object.GetComponents<UIDataBind>(*lease.list);
    // An earlier Initialize may have destroyed a later bind in the list, so each handle is
    // resolved just before use.
    for (const auto& bind : *lease.list)
        if (UIDataBind* b = bind.Get()) b->Initialize(true);
}

void Visit(const platform::SceneObject& object) {
    // A nested table ends the walk: neither the binds on its object nor those below it are touched
    // here.
    if (object.GetComponent<UIBindDataTable>()) return;
    InitializeBindsOn(object);
    for (platform::SceneObject* child : object.Children())
        Visit(*child);
}

}  // namespace

void UIBindDataTable::AddData(std::shared_ptr<UIData> data) {
    if (!data) throw ArgumentError("UIBindDataTable.AddData: data is null");
    // The name is copied out first, because the next line moves from data and argument order is
    // unspecified.
    std::string name = data->Name();
    m_DataDic.Set(std::move(name), std::move(data));
}

// An empty or unknown name quietly gives null here, whereas FindValueChecked logs an error.
std::shared_ptr<UIData> UIBindDataTable::FindData(std::string_view dataName) const {
    if (dataName.empty()) return nullptr;
    const std::shared_ptr<UIData>* data = m_DataDic.Find(std::string(dataName));
    return data ? *data : nullptr;
}

const std::shared_ptr<UIDataValue>* UIBindDataTable::FindValueChecked(std::string_view dataName) const {
    const std::shared_ptr<UIData>* data = m_DataDic.Find(std::string(dataName));
    if (!data || !*data) {
        Logger::LogErrorContext(this, Name() + " 未找到这个数据请检查 " + std::string(dataName));
        return nullptr;
    }
    if (!(*data)->DataValue()) {
        Logger::LogErrorContext(this, Name() + " 数据没有初始化没有值 " + std::string(dataName));
        return nullptr;
    }
    // This is the address of the stored pointer, not a new share of the value, so it must not
    // outlive the data that holds it.
    return &(*data)->DataValue();
}

void UIBindDataTable::ThrowWrongValueType(const UIDataValue& value, const TypeInfo& wanted) {
    throw CastError("the value is a " + value.GetType().Name() + ", not a " + wanted.Name());
}

void UIBindDataTable::InitializeBinds() {
    const platform::SceneObject& self = *GetSceneObject();
    // The table's own object is handled apart from Visit, which would see this very table on it
    // and return at once.
    InitializeBindsOn(self);
    for (platform::SceneObject* child : self.Children())
        Visit(*child);
}

}  // namespace kavo
