// The kinds of event parameters, the C++ type each stands for, and their names.
//
//   KindOf<int32_t>                                    // EUIEventParamType::Int
//   UIEventParamTypeHelper::GetParamTypeString(EUIEventParamType::List_Int)   // "List<int>"
//
// Kind and type map one to one: an event's parameter types are recognised by their kinds alone.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/engine/vector.h"
#include "platform/scene/scene_object.h"

namespace kavo {

class UIBindParamVo;

enum class EUIEventParamType : int32_t {
    ParamVo = 0,
    Object = 1,
    Bool = 2,
    String = 3,
    Int = 4,
    Float = 5,
    Vector3 = 6,
    List_Int = 7,
    List_Long = 8,
    List_String = 9,
    Long = 10,
    Uint = 11,
    Ulong = 12,
    Double = 13,
    Vector2 = 14,
    EngineSceneObject = 15,
};

namespace detail {

template <class T>
struct KindOfType;  // no kind: the type cannot be an event parameter

template <EUIEventParamType K>
struct KindTag {
    static constexpr EUIEventParamType value = K;
};

// clang-format off
template <> struct KindOfType<UIBindParamVo*> : KindTag<EUIEventParamType::ParamVo> {};
template <> struct KindOfType<kavo::Object> : KindTag<EUIEventParamType::Object> {};
template <> struct KindOfType<bool> : KindTag<EUIEventParamType::Bool> {};
template <> struct KindOfType<std::string> : KindTag<EUIEventParamType::String> {};
template <> struct KindOfType<int32_t> : KindTag<EUIEventParamType::Int> {};
template <> struct KindOfType<float> : KindTag<EUIEventParamType::Float> {};
template <> struct KindOfType<kavo::Vector3> : KindTag<EUIEventParamType::Vector3> {};
template <> struct KindOfType<std::vector<int32_t>> : KindTag<EUIEventParamType::List_Int> {};
template <> struct KindOfType<std::vector<int64_t>> : KindTag<EUIEventParamType::List_Long> {};
template <> struct KindOfType<std::vector<std::string>> : KindTag<EUIEventParamType::List_String> {};
template <> struct KindOfType<int64_t> : KindTag<EUIEventParamType::Long> {};
template <> struct KindOfType<uint32_t> : KindTag<EUIEventParamType::Uint> {};
template <> struct KindOfType<uint64_t> : KindTag<EUIEventParamType::Ulong> {};
template <> struct KindOfType<double> : KindTag<EUIEventParamType::Double> {};
template <> struct KindOfType<kavo::Vector2> : KindTag<EUIEventParamType::Vector2> {};
template <> struct KindOfType<platform::Handle<platform::SceneObject>> : KindTag<EUIEventParamType::EngineSceneObject> {};
// clang-format on

}  // namespace detail

// The kind of parameter type T; a type without a kind does not compile.
template <class T>
inline constexpr EUIEventParamType KindOf = detail::KindOfType<T>::value;

template <class T>
concept UIEventParam = requires {
    detail::KindOfType<T>::value;
};

class UIEventParamTypeHelper {
  public:
    // The type the kind stands for; a kind outside the table logs "没有实现这个新类型 {0}" and gives Int's.
    static const TypeInfo& GetParamType(EUIEventParamType kind);
    // The short name ("int", "List<int>", "SceneObject"); "" (after the error) outside the table.
    static std::string GetParamTypeString(EUIEventParamType kind);
    // The short name qualified with the namespace of its type ("kavo::UIBindParamVo",
    // "kavo::Vector2", "std::List<int>", "std::int"); "" (after the error) outside the table.
    static std::string GetParamTypeFullString(EUIEventParamType kind);
};

}  // namespace kavo
