/*
 * Draws every random value from one lazily created source, whose Next yields either the injected
 * generator's bits or the built-in sequence. Floats, ranges and points are all derived from
 * NextBits, so the number and order of calls decide what a seeded run produces.
 */
#include "platform/engine/random.h"

#include <random>
#include <utility>

namespace kavo {

namespace {

struct Source {
    uint64_t state = 0;
    std::function<uint32_t()> generator;

    explicit Source(uint64_t seed) { Seed(seed); }
    void Seed(uint64_t seed) {
        state = seed ^ 0x9E3779B97F4A7C15ull;
        // A zero state would stay zero through every shift and xor.
        if (state == 0) state = 0x2545F4914F6CDD1Dull;
    }
    uint32_t Next() {
        // The seeded state does not advance meanwhile, so removing the generator resumes the
        // sequence where it stopped.
        if (generator) return generator();
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
    }
};

Source& TheSource() {
    static Source source{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
    return source;
}

}  // namespace

void Random::InitState(uint64_t seed) {
    TheSource().generator = nullptr;
    TheSource().Seed(seed);
}

void Random::SetGenerator(std::function<uint32_t()> generator) {
    TheSource().generator = std::move(generator);
}

uint32_t Random::NextBits() {
    return TheSource().Next();
}

float Random::Value() {
    // 24 bits: every value is exact in a float, and the top one is 1.
    return static_cast<float>(NextBits() >> 8) / static_cast<float>((1u << 24) - 1);
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, since a range such as INT32_MIN to INT32_MAX overflows 32 signed bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-and-reject: uniform over the span without the bias of a plain modulo.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t bits = NextBits();
    // For a span of 10 the limit is 4294967290: the top six values are redrawn, leaving each
    // remainder equally likely.
    while (bits >= limit)
        bits = NextBits();
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(bits % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = Value();
    return minInclusive + (maxInclusive - minInclusive) * t;
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        // Braces evaluate left to right, which fixes the order of the draws.
        const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1) return p;
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1) return p;
    }
}

}  // namespace kavo
