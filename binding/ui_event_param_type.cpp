/*
 * Answers, for a kind of event parameter, which type it stands for and what that type is called.
 * One table indexed by the kind's number holds it all; the three helpers share the bounds-checked
 * lookup in Row and differ in the column they read and in their fallback.
 */
#include "binding/ui_event_param_type.h"

#include "binding/ui_bind_param_vo.h"
#include "foundation/logger.h"
#include "platform/scene/scene_object.h"

namespace kavo {

KAVO_ENUM(EUIEventParamType, ParamVo, Object, Bool, String, Int, Float, Vector3, List_Int, List_Long,
          List_String, Long, Uint, Ulong, Double, Vector2, EngineSceneObject);

namespace {

// The type is held as a function, so it is resolved when asked for and not while the table is
// initialised.
struct KindRow {
    const TypeInfo& (*type)();
    const char* shortName;
    const char* nameSpace;
};

// Indexed by the kind's value.
const KindRow kKinds[] = {
    {&TypeOf<UIBindParamVo>, "UIBindParamVo", "kavo"},
    {&TypeOf<Object>, "object", "std"},
    {&TypeOf<bool>, "bool", "std"},
    {&TypeOf<std::string>, "string", "std"},
    {&TypeOf<int32_t>, "int", "std"},
    {&TypeOf<float>, "float", "std"},
    {&TypeOf<Vector3>, "Vector3", "kavo"},
    {&TypeOf<std::vector<int32_t>>, "List<int>", "std"},
    {&TypeOf<std::vector<int64_t>>, "List<long>", "std"},
    {&TypeOf<std::vector<std::string>>, "List<string>", "std"},
    {&TypeOf<int64_t>, "long", "std"},
    {&TypeOf<uint32_t>, "uint", "std"},
    {&TypeOf<uint64_t>, "ulong", "std"},
    {&TypeOf<double>, "double", "std"},
    {&TypeOf<Vector2>, "Vector2", "kavo"},
    {&TypeOf<platform::SceneObject>, "SceneObject", "kavo::platform"},
};
// Checks the number of rows, not their order: a new kind needs its row at the index equal to its
// value, besides its KindOfType entry.
static_assert(std::size(kKinds) == 16);

// The row of `kind`, or null after the error for a kind outside the table.
const KindRow* Row(EUIEventParamType kind) {
    // The signed value lets one range test catch negative numbers as well as 16 and above.
    const auto value = static_cast<int32_t>(kind);
    if (value >= 0 && value < static_cast<int32_t>(std::size(kKinds))) return &kKinds[value];
    Logger::LogError("没有实现这个新类型 {0}", value);
    return nullptr;
}

}  // namespace

// For ParamVo and EngineSceneObject this is the class itself, while KindOf takes a pointer or a
// handle to it.
const TypeInfo& UIEventParamTypeHelper::GetParamType(EUIEventParamType kind) {
    const KindRow* row = Row(kind);
    return row ? row->type() : TypeOf<int32_t>();
}

std::string UIEventParamTypeHelper::GetParamTypeString(EUIEventParamType kind) {
    const KindRow* row = Row(kind);
    return row ? row->shortName : "";
}

std::string UIEventParamTypeHelper::GetParamTypeFullString(EUIEventParamType kind) {
    const KindRow* row = Row(kind);
    return row ? std::string(row->nameSpace) + "::" + row->shortName : "";
}

}  // namespace kavo
