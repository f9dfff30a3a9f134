// The pooled holder of one untyped open parameter: the panel and view open paths wrap the caller's
// argument (a value, or a list of values) in a ParamVo, hand it to the open handler, and put it back
// afterwards. Handlers read typed values by index and get a result code instead of an exception.
//
//   auto param = ParamVo::Get(Object(std::vector<Object>{"hero", 3}));
//   std::string name;
//   if (param->Get(&name, 0) == ParamGetResult::Success) ...
//   int level = param->Get<int>(1, -1);
//   ParamVo::Put(std::move(param));
//
// Holders come from the reference pool. Put takes the caller's pointer (moved in) and queues the holder only
// when nobody else still holds it, so one holder is never handed to two users at once. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/ref_pool.h"
#include "foundation/str_conv.h"
#include "platform/core/object.h"

namespace kavo {

enum class ParamGetResult { Success = 0, DataIsNull = 1, IndexIsLess = 2, IndexIsOut = 3, ParseErr = 4 };

class ParamVo final : public IRefPool {
  public:
    // The parameter: a single value or a list (a boxed std::vector of any element type counts).
    Object Data;

    ParamVo() = default;
    explicit ParamVo(Object data) : Data(std::move(data)) {}

    void Reset() { Data = Object(); }
    void Recycle() override { Reset(); }

    // A holder from the pool (a new one when none is free) carrying `data`.
    static std::shared_ptr<ParamVo> Get(Object data = Object());
    // Clears the holder and gives it back; `value` is left empty, so a repeated Put finds nothing to put.
    // An empty pointer is ignored. A holder that is still shared with someone else is cleared but not
    // pooled, so that it is never handed out again while that copy exists.
    static void Put(std::shared_ptr<ParamVo>&& value);

    // The element at `index` read as exactly T (see detail::ReadParamElement) into *outResult; on any failure
    // *outResult is `defaultValue`. The out parameter is a pointer so that ParamVo::Get(value) always means
    // the pool's Get; a null outResult only reports the code.
    template <class T>
    requires(!std::is_const_v<T>) ParamGetResult
        Get(T* outResult, int index = 0, std::type_identity_t<T> defaultValue = T())
    const;
    // The typed read's value; the result code is dropped.
    template <class T>
    T Get(int index = 0, std::type_identity_t<T> defaultValue = T()) const {
        T result = defaultValue;
        Get<T>(&result, index, std::move(defaultValue));
        return result;
    }
};

namespace detail {

// The typed read both parameter holders share: item `index` of `data` (a boxed list, else the value itself
// at index 0) read as exactly T into `out`. `Result` is the caller's result enumeration; its members have
// the same names and values in both holders.
template <class Result, class T>
Result ReadParamItem(const Object& data, int index, T& out);

template <class Result, class T>
Result ReadParamElement(const Object& element, T& out);

}  // namespace detail

template <class T>
requires(!std::is_const_v<T>) ParamGetResult ParamVo::Get(T* outResult, int index,
                                                          std::type_identity_t<T> defaultValue)
const {
    T scratch{};
    T& out = outResult ? *outResult : scratch;
    const ParamGetResult result = detail::ReadParamItem<ParamGetResult>(Data, index, out);
    if (result != ParamGetResult::Success) out = std::move(defaultValue);
    return result;
}

template <class Result, class T>
Result detail::ReadParamItem(const Object& data, int index, T& out) {
    if (data.IsNull()) return Result::DataIsNull;
    if (index < 0) return Result::IndexIsLess;
    if (const std::vector<Object>* items = data.Items()) {
        return static_cast<size_t>(index) >= items->size()
                   ? Result::IndexIsOut
                   : ReadParamElement<Result>((*items)[static_cast<size_t>(index)], out);
    }
    return index != 0 ? Result::IndexIsOut : ReadParamElement<Result>(data, out);
}

// A text read as a number is parsed (invariant, exact type); anything else must already be a T: no
// widening or narrowing between numeric types, a reference reads as any of its base classes, Object takes
// the element as it is. A null element reads as null for a reference T (and as "" for a text) and fails
// for a value type.
template <class Result, class T>
Result detail::ReadParamElement(const Object& element, T& out) {
    if constexpr (std::is_same_v<T, Object>) {
        out = element;
        return Result::Success;
    } else {
        if constexpr (detail::NumericValue<T>) {
            if (element.IsText())
                return TryParseNumber(element.As<std::string>(), out) ? Result::Success : Result::ParseErr;
        }
        if (element.IsNull()) {
            if constexpr (detail::IsSharedPtr<T>::value) {
                out = nullptr;
                return Result::Success;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.clear();
                return Result::Success;
            } else {
                return Result::ParseErr;
            }
        }
        return element.TryGet(out) ? Result::Success : Result::ParseErr;
    }
}

}  // namespace kavo
