#include "foundation/auto_list_pool.h"

namespace kavo {

bool AutoListPool::g_dirty = false;

namespace {
std::vector<Recycler*>& Recyclers() {
    static auto* recyclers = new std::vector<Recycler*>();  // leaky, like the stores it lists
    return *recyclers;
}
}  // namespace

void AutoListPool::Register(Recycler* recycler) {
    Recyclers().push_back(recycler);
}

void AutoListPool::RecycleAll() {
    if (!g_dirty) return;
    g_dirty = false;
    auto& recyclers = Recyclers();
    // By index: a recycler may hand out a list of a new type and so register another store.
    for (size_t i = 0; i < recyclers.size(); ++i) {
        if (recyclers[i]->Dirty) recyclers[i]->Recycle();
    }
}

}  // namespace kavo
