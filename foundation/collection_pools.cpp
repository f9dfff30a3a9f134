#include "foundation/collection_pools.h"

namespace kavo {

namespace {
using SbStore = detail::CollectionStore<std::string, 5>;
SbStore& Builders() {
    static auto* store = new SbStore();  // leaky: text may be built during static destruction
    return *store;
}
}  // namespace

SbPool::Handle SbPool::Get() {
    return Builders().Get();
}

void SbPool::Put(Handle&& sb) {
    Builders().Put(std::move(sb), "SbPool.Put: sb is null");
}

std::string SbPool::PutAndToStr(Handle&& sb) {
    if (!sb) throw ArgumentError("SbPool.PutAndToStr: sb is null");
    std::string text(*sb);
    Put(std::move(sb));
    return text;
}

}  // namespace kavo
