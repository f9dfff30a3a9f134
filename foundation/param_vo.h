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

    // The element at `index` read as exactly T (see ReadElement) into *outResult; on any failure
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

  private:
    template <class T>
    static ParamGetResult ReadElement(const Object& element, T& out);
};

template <class T>
requires(!std::is_const_v<T>) ParamGetResult ParamVo::Get(T* outResult, int index,
                                                          std::type_identity_t<T> defaultValue)
const {
    T scratch{};
    T& out = outResult ? *outResult : scratch;
    ParamGetResult result;
    if (Data.IsNull()) {
        result = ParamGetResult::DataIsNull;
    } else if (index < 0) {
        result = ParamGetResult::IndexIsLess;
    } else if (const std::vector<Object>* items = Data.Items()) {
        result = static_cast<size_t>(index) >= items->size()
                     ? ParamGetResult::IndexIsOut
                     : ReadElement((*items)[static_cast<size_t>(index)], out);
    } else {
        result = index != 0 ? ParamGetResult::IndexIsOut : ReadElement(Data, out);
    }
    if (result != ParamGetResult::Success) out = std::move(defaultValue);
    return result;
}

// A text read as a number is parsed (invariant, exact type); anything else must already be a T: no
// widening or narrowing between numeric types, a reference reads as any of its base classes, Object takes
// the element as it is. A null element reads as null for a reference T (and as "" for a text) and fails
// for a value type.
template <class T>
ParamGetResult ParamVo::ReadElement(const Object& element, T& out) {
    if constexpr (std::is_same_v<T, Object>) {
        out = element;
        return ParamGetResult::Success;
    } else {
        if constexpr (detail::NumericValue<T>) {
            if (element.IsText()) {
                return TryParseNumber(element.As<std::string>(), out) ? ParamGetResult::Success
                                                                               : ParamGetResult::ParseErr;
            }
        }
        if (element.IsNull()) {
            if constexpr (detail::IsSharedPtr<T>::value) {
                out = nullptr;
                return ParamGetResult::Success;
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.clear();
                return ParamGetResult::Success;
            } else {
                return ParamGetResult::ParseErr;
            }
        }
        return element.TryGet(out) ? ParamGetResult::Success : ParamGetResult::ParseErr;
    }
}

}  // namespace kavo
