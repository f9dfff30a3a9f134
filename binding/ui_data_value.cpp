/*
 * Registers the kinds and value classes with the type system and holds what the value templates
 * call out of line: running the untyped subscribers, logging, and the text of floats, vectors and
 * colours. SetValue enters here after a store, comparisons and text forms through the traits of
 * their kind. The functions in detail keep no state.
 */
#include "binding/ui_data_value.h"

#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"
#include "platform/document/field_codecs.h"

namespace kavo {

// Fourteen kinds but twelve concrete classes below: Ulong and Double are registered as names only.
KAVO_ENUM(EUIBindDataType, Bool, String, Int, Float, Vector3, List_Int, List_Long, List_String, Long, Uint,
          Ulong, Double, Vector2, Color);
KAVO_RECORD_TYPE(UIDataValue);
KAVO_RECORD_TYPE(UIDataValueBool, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueString, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueInt, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueFloat, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueVector3, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueListInt, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueListLong, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueListString, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueLong, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueUInt, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueVector2, UIDataValue);
KAVO_RECORD_TYPE(UIDataValueColor, UIDataValue);

void UIDataValue::InvokeValueChangAction() {
    try {
        m_OnValueChangAction.Invoke();
    } catch (...) {
        detail::LogValueCallbackException();
        throw;
    }
}

namespace detail {

// Call it only from inside a catch block, since it describes the exception in flight; the callers
// rethrow afterwards.
void LogValueCallbackException() {
    Logger::LogError(DescribeCurrentException());
}

// Composed first and logged as a message, so that braces in type names stay as they are.
void LogSetValueFromAbsent(const TypeInfo& valueType) {
    Logger::LogError(Format("{0} 失败，Value为空", valueType.Name()));
}

void LogSetValueFromMismatch(const TypeInfo& valueType, const TypeInfo& given) {
    Logger::LogError(Format("失败，类型不一致 当前类型 {0} 传入类型 {1}", valueType.Name(), given.Name()));
}

void LogBoolOrdering(UIDataOrder op) {
    // Indexed by the UIDataOrder value, so both must keep the same order: GreaterEqual is 2 and
    // picks ">=".
    static constexpr const char* kOps[] = {">", "<", ">=", "<="};
    Logger::LogError(std::string("注意你正在对比2个bool的 大小 ") + kOps[static_cast<int>(op)]);
}

void LogColorOrdering() {
    Logger::LogError(Format("请不要比较这个类型 {0}", "Color"));
}

// An unforced SetValue gets here from the equality test, a forced one from the store step, in both
// cases before the owned list is touched.
void ThrowAbsentList() {
    throw ArgumentError("a list value cannot be assigned or compared with an absent list");
}

std::string FloatText(float v) {
    return ToInvariantText(v);
}

std::string VectorText(Vector3 v) {
    return "X:" + ToInvariantText(v.x) + " Y:" + ToInvariantText(v.y) + " Z:" + ToInvariantText(v.z);
}

std::string VectorText(Vector2 v) {
    return "X:" + ToInvariantText(v.x) + " Y:" + ToInvariantText(v.y);
}

std::string ColorText(Color c) {
    return "RGBA(" + ToFixedText(c.r, 3) + ", " + ToFixedText(c.g, 3) + ", " + ToFixedText(c.b, 3) + ", " +
           ToFixedText(c.a, 3) + ")";
}

}  // namespace detail
}  // namespace kavo
