// The fixed string hash: stable across runs, processes and platforms (unlike std::hash), so that keys
// derived from names agree everywhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavo {

// 32-bit FNV-1a over the UTF-8 bytes of the text.
constexpr uint32_t StableHash32(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// The lock key of a name: its StableHash32 read as a signed 32-bit value, widened with its sign.
constexpr int64_t LockKey(std::string_view name) {
    return static_cast<int64_t>(static_cast<int32_t>(StableHash32(name)));
}

}  // namespace kavo
