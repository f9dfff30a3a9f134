// Guards that give the pooled parameters of an open back to their pools however the open ends. Coroutine
// frames keep them, so they are named types of their own (a frame may hold only types with linkage).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "foundation/collection_pools.h"
#include "foundation/param_vo.h"
#include "platform/core/object.h"

namespace kavo {

// Owns a holder from ParamVo's pool.
class [[nodiscard]] PooledHolderReturn {
  public:
    explicit PooledHolderReturn(std::shared_ptr<ParamVo> holder) : m_holder(std::move(holder)) {}
    ~PooledHolderReturn() { ParamVo::Put(std::move(m_holder)); }
    PooledHolderReturn(const PooledHolderReturn&) = delete;
    PooledHolderReturn& operator=(const PooledHolderReturn&) = delete;

    const std::shared_ptr<ParamVo>& Holder() const { return m_holder; }

  private:
    std::shared_ptr<ParamVo> m_holder;
};

// Owns a list from ListPool<Object>.
class [[nodiscard]] PooledListReturn {
  public:
    explicit PooledListReturn(PooledList<Object> list) : m_list(std::move(list)) {}
    ~PooledListReturn() { ListPool<Object>::Put(std::move(m_list)); }
    PooledListReturn(const PooledListReturn&) = delete;
    PooledListReturn& operator=(const PooledListReturn&) = delete;

    std::vector<Object>& List() const { return *m_list; }

  private:
    PooledList<Object> m_list;
};

}  // namespace kavo
