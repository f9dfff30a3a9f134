/*
 * Draws random 32-bit ids and records them in a held set until they are released. Draws and
 * changes to the set share one mutex.
 */
#include "platform/core/id_source.h"

#include "platform/core/errors.h"

namespace kavo {

namespace {
// Far beyond what chance gives with a real generator; only a broken injected one reaches it.
constexpr int kMaxDraws = 10000;
}  // namespace

IdSource::IdSource() : m_random(std::random_device{}()) {}

// XOR folds the high half into the 32 bits the engine uses, so seeds 1 and 2^32 + 1 start
// different sequences.
IdSource::IdSource(uint64_t seed) : m_random(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))) {}

IdSource& IdSource::Default() {
    static auto* source = new IdSource();  // leaky: ids may be released during static destruction
    return *source;
}

int32_t IdSource::Next() {
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kMaxDraws; ++i) {
        // An injected generator runs with the mutex held, so it must not call back into this
        // source.
        uint32_t bits = m_generator ? m_generator() : static_cast<uint32_t>(m_random());
        auto id = static_cast<int32_t>(bits);
        // insert both tests and claims the id; a 0 or an id already held costs one draw.
        if (id != 0 && m_held.insert(id).second) return id;
    }
    throw InvalidOperationError("IdSource: the generator gave no free id");
}

void IdSource::Release(int32_t id) {
    std::lock_guard lock(m_mutex);
    m_held.erase(id);
}

bool IdSource::IsHeld(int32_t id) const {
    std::lock_guard lock(m_mutex);
    return m_held.count(id) != 0;
}

size_t IdSource::HeldCount() const {
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

// Held ids survive reseeding, so repeating a sequence exactly also needs Reset.
void IdSource::SetSeed(uint64_t seed) {
    std::lock_guard lock(m_mutex);
    m_random.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    m_generator = nullptr;
}

void IdSource::SetGenerator(std::function<uint32_t()> generator) {
    std::lock_guard lock(m_mutex);
    m_generator = std::move(generator);
}

void IdSource::Reset() {
    std::lock_guard lock(m_mutex);
    m_held.clear();
}

}  // namespace kavo
