#include "startup/protected_number.h"

#include <optional>
#include <string>

#include "platform/core/errors.h"

namespace kavo {

// Arbitrary non-zero defaults, so that plain numbers never sit in memory even when game code sets no masks.
int32_t ProtectedConst::XOR_INT = 0x2E5B71C9;
int64_t ProtectedConst::XOR_LONG = 0x61D4A3F70B9C2E85;
int32_t startup::ProtectedConst::XOR_INT = 0x5A3C96E1;
int64_t startup::ProtectedConst::XOR_LONG = 0x3B7E15C4D2906AF1;

namespace protected_detail {

void ThrowOverflow(std::string_view value, int bits) {
    throw OverflowError(Format("{0} is outside the range of a {1}-bit integer", value, bits));
}

int32_t NearestInt32(double v) {
    const std::optional<int32_t> r = NearestInteger<int32_t>(v);
    if (!r) ThrowOverflow(ToInvariantText(v), 32);
    return *r;
}

int64_t NearestInt64(double v) {
    const std::optional<int64_t> r = NearestInteger<int64_t>(v);
    if (!r) ThrowOverflow(ToInvariantText(v), 64);
    return *r;
}

}  // namespace protected_detail

}  // namespace kavo
