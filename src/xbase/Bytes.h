// Little-endian integers in the files' headers and pages, byte by byte.
#pragma once

#include <cstdint>

namespace xbase {

// Assembles four bytes lowest first, so bytes 01 02 03 04 read as 0x04030201; reading them as
// unsigned char stops bytes of 0x80 and up from spreading their sign.
inline uint32_t get32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
inline uint16_t get16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | u[1] << 8);
}
// Stores v lowest byte first, the reverse of get32.
inline void put32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Stores only the two low bytes of v: 0x12345 is written as 45 23, and its higher bits are
// dropped.
inline void put16(char* p, uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace xbase
