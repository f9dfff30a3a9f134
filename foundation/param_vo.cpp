#include "foundation/param_vo.h"

#include <utility>

namespace kavo {

std::shared_ptr<ParamVo> ParamVo::Get(Object data) {
    auto value = RefPool::Get<ParamVo>();
    value->Data = std::move(data);
    return value;
}

void ParamVo::Put(std::shared_ptr<ParamVo>&& value) {
    if (!value) return;
    std::shared_ptr<ParamVo> taken = std::move(value);
    if (taken.use_count() > 1) {
        // Someone kept a copy past the open: pooling it would hand one holder to two users.
        taken->Reset();
        return;
    }
    RefPool::Put(std::move(taken));
}

}  // namespace kavo
