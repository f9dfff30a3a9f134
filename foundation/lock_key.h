// The lock key of a name: the 32-bit FNV-1a hash of its UTF-8 bytes, widened to 64 bits with its sign.
// Panel and view names key AsyncLockMgr with it; the value is the same in every run and every process.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavo {

constexpr uint32_t Fnv1a32(std::string_view text) noexcept {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

constexpr int64_t LockKey(std::string_view name) noexcept {
    return static_cast<int64_t>(static_cast<int32_t>(Fnv1a32(name)));
}

}  // namespace kavo
