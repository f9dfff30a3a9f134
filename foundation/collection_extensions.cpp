/*
 * Keeps one random engine for the whole process, which drawing and seeding reach under the same
 * mutex, and passes dictionary errors to the logger and id requests to IdSource::Default().
 */
#include "foundation/collection_extensions.h"

#include <mutex>
#include <random>

#include "foundation/logger.h"
#include "platform/core/id_source.h"

namespace kavo {

namespace {

// The one route to the error log of this file.
void LogError(std::string_view text) {
    Logger::LogError(text);
}

struct DefaultRandom {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

DefaultRandom& Random() {
    static auto* random = new DefaultRandom();  // leaky: usable during static destruction
    return *random;
}

}  // namespace

int DefaultRandomRange(int minInclusive, int maxExclusive) {
    // An empty or reversed range answers its lower bound without advancing the engine, so (5, 5)
    // gives 5.
    if (maxExclusive <= minInclusive) return minInclusive;
    DefaultRandom& r = Random();
    std::lock_guard lock(r.mutex);
    // The distribution includes both ends, hence the minus one: (0, 3) draws 0, 1 or 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(r.engine);
}

void SeedDefaultRandom(uint64_t seed) {
    DefaultRandom& r = Random();
    std::lock_guard lock(r.mutex);
    r.engine.seed(seed);
}

namespace detail {
void LogDictionaryError(const std::string& text) {
    LogError(text);
}
}  // namespace detail

int32_t IDHelper::GetGuid() {
    return IdSource::Default().Next();
}

void IDHelper::Release(int32_t id) {
    IdSource::Default().Release(id);
}

}  // namespace kavo
