// The source of the identifiers that are random in nature (data ids, handles): never 0 and never equal to
// an id still held. Callers Release an id they no longer hold. Deterministic when seeded (tests), and
// replaceable by a generator of one's own. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <unordered_set>

namespace kavo {

class IdSource {
  public:
    // Seeded from the system's random device.
    IdSource();
    explicit IdSource(uint64_t seed);
    IdSource(const IdSource&) = delete;
    IdSource& operator=(const IdSource&) = delete;

    // The process-wide source.
    static IdSource& Default();

    // A new id: non-zero and not held; it is held until released. Throws InvalidOperationError when the
    // generator keeps giving 0 or held ids (only an injected generator can).
    int32_t Next();
    // Releasing an id that is not held does nothing.
    void Release(int32_t id);
    bool IsHeld(int32_t id) const;
    size_t HeldCount() const;

    // From now on the draws follow this seed (and a replaced generator is dropped).
    void SetSeed(uint64_t seed);
    // Draws come from `generator` (its values are read as int32); null goes back to the seeded draws.
    void SetGenerator(std::function<uint32_t()> generator);
    // Forgets every held id (between tests).
    void Reset();

  private:
    mutable std::mutex m_mutex;
    std::mt19937 m_random;
    std::function<uint32_t()> m_generator;
    std::unordered_set<int32_t> m_held;
};

}  // namespace kavo
