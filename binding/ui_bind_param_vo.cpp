/*
 * Keeps one shared pool of parameter holders, whose cleanup callback empties the value so that a
 * pooled holder does not keep the raiser's data alive.
 */
#include "binding/ui_bind_param_vo.h"

#include <utility>

namespace kavo {

ObjectPool<UIBindParamVo>& UIBindParamVo::g_CacheParam() {
    static ObjectPool<UIBindParamVo> pool(nullptr, [](UIBindParamVo& value) { value.m_Data = Object(); });
    return pool;
}

std::unique_ptr<UIBindParamVo> UIBindParamVo::Get(Object data) {
    auto value = g_CacheParam().Get();
    value->m_Data = std::move(data);
    return value;
}

void UIBindParamVo::Put(std::unique_ptr<UIBindParamVo>&& value) {
    if (!value) return;
    g_CacheParam().Release(std::move(value));
}

}  // namespace kavo
