// The static toolbox through which binds and game code work with data without knowing the value classes:
// a fresh value of a kind, typed reads and writes with a logged type check, the text and untyped forms,
// and the change hooks of a datum.
//
// "A value of type T" means a UIDataValueBase<T> for that very T (checked on the class, not the kind
// number; no widening: an Int value is not a long). A mismatch is logged and answered with T's zero value
// (false, 0, a zero vector, transparent black, an absent text or list), the given default or false; nothing
// is raised. The value or datum itself must be present: the callers guarantee it.
#pragma once

#include <memory>
#include <string>

#include "binding/ui_data.h"
#include "binding/ui_data_value.h"
#include "platform/core/object.h"

namespace kavo {

class UIDataHelper {
  public:
    // A new value of the kind's class with its initial value. A kind without a class (Ulong, Double) or
    // outside the enumeration logs "没有实现这个类型 {0}" and gives a new UIDataValueInt.
    static std::shared_ptr<UIDataValue> GetNewDataValue(EUIBindDataType dataType);
    // A fresh value of the same kind (not a copy of the current value).
    static std::shared_ptr<UIDataValue> GetNewDataValue(const UIDataValue& dataValue) {
        return GetNewDataValue(dataValue.UIBindDataType());
    }

    // ---- typed reads ----

    template <class T>
    static T GetValue(const UIDataValue& self) {
        return GetValue<T>(self, T{});
    }
    template <class T>
    static T GetValue(const UIDataValue& self, const T& defaultValue) {
        if (auto typed = As<T>(self)) return typed->GetValue();
        return defaultValue;
    }
    template <class T>
    static T GetValue(const UIData& self) {
        return GetValue<T>(*self.DataValue());
    }
    template <class T>
    static T GetValue(const UIData& self, const T& defaultValue) {
        return GetValue<T>(*self.DataValue(), defaultValue);
    }

    // ---- typed writes ----

    // True whenever `self` is a value of type T, changed or not.
    template <class T>
    static bool Set(UIDataValue& self, const T& value, bool force) {
        auto typed = As<T>(self);
        if (!typed) return false;
        typed->SetValue(value, force, true);
        return true;
    }
    template <class T>
    static bool Set(const UIData& self, const T& value, bool force) {
        return Set<T>(*self.DataValue(), value, force);
    }
    // Assignment from another value with force and notify set: its result.
    static bool SetValueFrom(const UIData& self, const UIDataValue* dataValue) {
        return self.DataValue()->SetValueFrom(dataValue);
    }
    // True whenever `self` is a value of type T, whatever the assignment gave.
    template <class T>
    static bool SetValueFrom(UIDataValue& self, const UIDataValue* dataValue, bool force) {
        auto typed = As<T>(self);
        if (!typed) return false;
        typed->SetValueFrom(dataValue, force, true);
        return true;
    }
    template <class T>
    static bool SetValueFrom(const UIData& self, const UIDataValue* dataValue, bool force) {
        return SetValueFrom<T>(*self.DataValue(), dataValue, force);
    }

    // ---- text and untyped forms ----

    static std::string GetValueToString(const UIDataValue& self) { return self.ToString(); }
    static std::string GetValueToString(const UIData& self) { return self.DataValue()->ToString(); }
    // The value as an untyped object, chosen by its kind; a kind outside the enumeration logs
    // "此类型未实现 {0}" and gives the text "null". A list comes as a boxed copy of its current elements, not
    // the value's own list: boxed lists are immutable (platform/core/object.h), so the live one cannot be
    // handed out.
    static Object GetValueObject(const UIDataValue& self);
    static Object GetValueObject(const UIData& self) { return GetValueObject(*self.DataValue()); }

    // ---- change hooks of a datum ----

    // A datum without a value logs `Name + " 这个数据没有值"` and does nothing else.
    static void AddValueChangeAction(const UIData& self, const UIDataValue::Action& action);
    static void RemoveValueChangeAction(const UIData& self, const UIDataValue::Action& action);
    template <class T>
    static void AddValueChangeAction(const UIData& self,
                                     const typename UIDataValueBase<T>::ChangeAction& action) {
        if (auto typed = TypedValueOf<T>(self)) typed->AddValueChangeAction(action);
    }
    template <class T>
    static void RemoveValueChangeAction(const UIData& self,
                                        const typename UIDataValueBase<T>::ChangeAction& action) {
        if (auto typed = TypedValueOf<T>(self)) typed->RemoveValueChangeAction(action);
    }

    // The value as a UIDataValueBase<T>, else null after the type-check error.
    template <class T>
    static UIDataValueBase<T>* As(UIDataValue& self) {
        auto typed = dynamic_cast<UIDataValueBase<T>*>(&self);
        if (!typed) LogTypeMismatch(self, UIDataValueTypeOf<T>::Get());
        return typed;
    }
    template <class T>
    static const UIDataValueBase<T>* As(const UIDataValue& self) {
        return As<T>(const_cast<UIDataValue&>(self));
    }

  private:
    static void LogTypeMismatch(const UIDataValue& self, const TypeInfo& wanted);
    static bool HasValue(const UIData& self);

    template <class T>
    static UIDataValueBase<T>* TypedValueOf(const UIData& self) {
        if (!HasValue(self)) return nullptr;
        return As<T>(*self.DataValue());
    }
};

}  // namespace kavo
