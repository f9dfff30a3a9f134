// The pooled holder behind the ParamVo event parameter kind: the raiser wraps one untyped value (a single
// value or a boxed list) in a holder, passes the holder to the subscribers, and puts it back afterwards.
//
//   auto param = UIBindParamVo::Get(Object(std::vector<Object>{"hero", 3}));
//   event.Invoke(param.get());                    // subscribers: param->Get<int>(1, -1) == 3
//   UIBindParamVo::Put(std::move(param));
//
// Reads are the same as ParamVo's (exact type, texts parse into numbers), with this namespace's own result
// enumeration. Holders come from their own pool. Main thread only.
#pragma once

#include <memory>
#include <type_traits>

#include "foundation/object_pool.h"
#include "foundation/param_vo.h"
#include "platform/core/object.h"

namespace kavo {

enum class UIBindParamGetResult {
    Success = 0,
    DataIsNull = 1,
    IndexIsLess = 2,
    IndexIsOut = 3,
    ParseErr = 4
};

class UIBindParamVo final {
  public:
    // The carried value: a single value or a list (a boxed std::vector of any element type counts).
    Object m_Data;

    UIBindParamVo() = default;
    explicit UIBindParamVo(Object data) : m_Data(std::move(data)) {}

    // A holder from the pool (a new one when the pool is empty) carrying `data`.
    static std::unique_ptr<UIBindParamVo> Get(Object data = Object());
    // Clears the holder and gives it back to the pool; an empty pointer is ignored.
    static void Put(std::unique_ptr<UIBindParamVo>&& value);
    // The pool, for inspection.
    static ObjectPool<UIBindParamVo>& g_CacheParam();

    // Item `index` read as exactly T, else `defaultValue` (see ParamVo::Get).
    template <class T>
    T Get(int index = 0, std::type_identity_t<T> defaultValue = T()) const {
        T result = defaultValue;
        if (kavo::detail::ReadParamItem<UIBindParamGetResult>(m_Data, index, result) !=
            UIBindParamGetResult::Success)
            result = std::move(defaultValue);
        return result;
    }
};

}  // namespace kavo
