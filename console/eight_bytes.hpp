// Eight characters handled as one 64-bit number, the first character in the lowest byte
// whatever the processor's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/always_inline.hpp"

namespace console {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

CONSOLE_ALWAYS_INLINE std::uint64_t load_eight(const char* at) {
    std::uint64_t bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bytes, at, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            bytes |= std::uint64_t{static_cast<unsigned char>(at[i])} << 8 * i;
    }
    return bytes;
}

CONSOLE_ALWAYS_INLINE void store_eight(char* at, std::uint64_t bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &bytes, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            at[i] = static_cast<char>(bytes >> 8 * i);
    }
}

}  // namespace console
