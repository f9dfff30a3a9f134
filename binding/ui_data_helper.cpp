/*
 * Creates the value object for a data type, turns a held value into a generic Object, and guards a
 * datum's change subscriptions against a missing value object. The two conversions switch on
 * EUIBindDataType without a default branch, so a kind that no case returns for drops to an error
 * log and a fallback after the switch. A new data type needs a case in both. The functions keep no
 * state of their own.
 */
#include "binding/ui_data_helper.h"

#include "foundation/logger.h"
#include "platform/core/format.h"

namespace kavo {

std::shared_ptr<UIDataValue> UIDataHelper::GetNewDataValue(EUIBindDataType dataType) {
    switch (dataType) {
        case EUIBindDataType::Bool:
            return std::make_shared<UIDataValueBool>();
        case EUIBindDataType::String:
            return std::make_shared<UIDataValueString>();
        case EUIBindDataType::Int:
            return std::make_shared<UIDataValueInt>();
        case EUIBindDataType::Float:
            return std::make_shared<UIDataValueFloat>();
        case EUIBindDataType::Vector3:
            return std::make_shared<UIDataValueVector3>();
        case EUIBindDataType::List_Int:
            return std::make_shared<UIDataValueListInt>();
        case EUIBindDataType::List_Long:
            return std::make_shared<UIDataValueListLong>();
        case EUIBindDataType::List_String:
            return std::make_shared<UIDataValueListString>();
        case EUIBindDataType::Long:
            return std::make_shared<UIDataValueLong>();
        case EUIBindDataType::Uint:
            return std::make_shared<UIDataValueUInt>();
        case EUIBindDataType::Vector2:
            return std::make_shared<UIDataValueVector2>();
        case EUIBindDataType::Color:
            return std::make_shared<UIDataValueColor>();
        // These two kinds have no value class to create here, although GetValueObject can read
        // them. They share the path of an unknown kind.
        case EUIBindDataType::Ulong:
        case EUIBindDataType::Double:
            break;
    }
    Logger::LogError(Format("没有实现这个类型 {0}", EnumName(dataType)));
    // The result is never null, but after the error it is an int value whatever type was asked
    // for, so a caller that relies on the type has to check it.
    return std::make_shared<UIDataValueInt>();
}

Object UIDataHelper::GetValueObject(const UIDataValue& self) {
    const EUIBindDataType kind = self.UIBindDataType();
    switch (kind) {
        case EUIBindDataType::Bool:
            return GetValue<bool>(self);
        case EUIBindDataType::String: {
            // A null text becomes an empty Object, while an empty text stays a string of length 0,
            // so the two remain distinguishable.
            UIDataText text = GetValue<UIDataText>(self);
            return text ? Object(std::move(*text)) : Object();
        }
        case EUIBindDataType::Int:
            return GetValue<int32_t>(self);
        case EUIBindDataType::Float:
            return GetValue<float>(self);
        case EUIBindDataType::Vector3:
            return GetValue<Vector3>(self);
        case EUIBindDataType::List_Int:
            // The list is tested before it is dereferenced; a null list gives an empty Object, not
            // an empty list.
            if (auto list = GetValue<UIDataListInt>(self)) return Object(*list);
            return Object();
        case EUIBindDataType::List_Long:
            if (auto list = GetValue<UIDataListLong>(self)) return Object(*list);
            return Object();
        case EUIBindDataType::List_String:
            if (auto list = GetValue<UIDataListString>(self)) return Object(*list);
            return Object();
        case EUIBindDataType::Long:
            return GetValue<int64_t>(self);
        case EUIBindDataType::Uint:
            return GetValue<uint32_t>(self);
        case EUIBindDataType::Ulong:
            return GetValue<uint64_t>(self);
        case EUIBindDataType::Double:
            return GetValue<double>(self);
        case EUIBindDataType::Vector2:
            return GetValue<Vector2>(self);
        case EUIBindDataType::Color:
            return GetValue<Color>(self);
    }
    Logger::LogError(Format("此类型未实现 {0}", EnumName(kind)));
    // The fallback is the four-letter text, not an empty Object, so a test for emptiness does not
    // detect an unknown kind.
    return Object(std::string("null"));
}

void UIDataHelper::AddValueChangeAction(const UIData& self, const UIDataValue::Action& action) {
    // Without a value object the action is dropped after the log and is not kept for later, so the
    // value has to be in place before subscribing.
    if (HasValue(self)) self.DataValue()->AddValueChangeAction(action);
}

void UIDataHelper::RemoveValueChangeAction(const UIData& self, const UIDataValue::Action& action) {
    // The action must equal the one that was added. The value object asked is the current one, so
    // remove the action before replacing that object.
    if (HasValue(self)) self.DataValue()->RemoveValueChangeAction(action);
}

void UIDataHelper::LogTypeMismatch(const UIDataValue& self, const TypeInfo& wanted) {
    // Only reports the mismatch, with the actual type first and the wanted type second; what to
    // return instead is left to the caller.
    Logger::LogError(
        Format("获取值转型失败，当前类型是: {0} 不是：{1}", self.UIDataValueType().Name(), wanted.Name()));
}

bool UIDataHelper::HasValue(const UIData& self) {
    // Tests for the value object, not its content, so a datum holding 0 or an empty text counts as
    // having a value. A negative answer also logs an error, which makes this unsuited to silent
    // probing.
    if (self.DataValue()) return true;
    Logger::LogError(self.Name() + " 这个数据没有值");
    return false;
}

}  // namespace kavo
