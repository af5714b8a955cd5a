// The report's payload encoding: a check register over the data, scrambled
// bytes behind a two-byte header, written as text in the report alphabet
// (the bit layout of Base64, URL-safe symbols, no filler at the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace report {

// Shared with the report service: changing any of them makes every report
// unreadable there.
constexpr uint8_t kMask = 0xA7;
constexpr uint16_t kCheckStart = 0x6C3B;

// The 64 symbols (letters, digits, '-' and '_') in the report's own order,
// built on first use.
const char* ReportAlphabet();

// One step of the check register (CRC-16/CCITT, most significant bit first).
constexpr uint16_t CheckStep(uint16_t reg, uint8_t b) {
    unsigned t = (reg >> 8) ^ b;
    t ^= t >> 4;
    return static_cast<uint16_t>(((reg << 8) ^ (t << 12) ^ (t << 5) ^ t) & 0xFFFF);
}

// `n` bytes as text of 4 * ceil((n + 2) / 3) symbols; `compressed` goes into
// the header for the receiver.
std::string EncodePayload(const uint8_t* data, size_t n, bool compressed);

}  // namespace report
