// Little-endian integers in byte buffers: every integer in the mission and picture formats is
// stored this way, whatever the machine's own order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace missionfix::text {

inline void putU16le(std::byte* out, std::uint16_t value) {
    out[0] = static_cast<std::byte>(value & 0xFFu);
    out[1] = static_cast<std::byte>(value >> 8);
}

inline void putU32le(std::byte* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFFu);
    }
}

inline std::uint16_t getU16le(const std::byte* in) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(in[0]) |
                                      std::to_integer<unsigned>(in[1]) << 8);
}

inline std::uint32_t getU32le(const std::byte* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | std::to_integer<std::uint32_t>(in[i]);
    }
    return value;
}

inline std::int32_t getI32le(const std::byte* in) {
    return static_cast<std::int32_t>(getU32le(in));
}

inline void putI32le(std::byte* out, std::int32_t value) {
    putU32le(out, static_cast<std::uint32_t>(value));
}

} // namespace missionfix::text
