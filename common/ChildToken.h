// The child token: the 128-symbol command-line form of a LaunchRecord, 32
// groups of three bytes as four symbols each, mixed with a 16-bit running key
// that comes from the machine. Platform-free; the engine library builds
// tokens and the launcher reads them.
#pragma once

#include <cstdint>

#include "LaunchRecord.h"

namespace token {

constexpr int kLength = 128;   // symbols; buffers hold one more for the terminator
constexpr int kGroups = 32;

// Letters, digits, '-' and '_' in the system's own order: none of them is a
// blank, a quote or a backslash, so a token is one command-line argument and a
// valid mutex name, and no absolute path reads as a token.
constexpr char kAlphabet[] = "f4U2z8TYmC730KkFwsaAXdHWlieytSVuo65LRxZBb1J_nNhgqpQMDvIPO9jc-ErG";
static_assert(sizeof(kAlphabet) == 65, "64 symbols");

constexpr uint16_t kMixingConstant = 0x6B2D;

// The key of a machine whose program-files drive has volume serial `serial`.
constexpr uint16_t KeyFromSerial(uint32_t serial) {
    return static_cast<uint16_t>(((serial >> 16) ^ serial ^ kMixingConstant) & 0xFFFF);
}

// One byte of CRC-16/CCITT over the group's plain first byte.
constexpr uint16_t StepKey(uint16_t k, uint8_t t) {
    uint32_t x = ((k >> 8) ^ t) & 0xFF;
    x ^= x >> 4;
    return static_cast<uint16_t>((static_cast<uint32_t>(k) << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

// The symbol's place in the alphabet; -1 for a character outside it.
int SymbolIndex(wchar_t c);
// True when the first 128 characters of `text` are all symbols.
bool IsTokenText(const wchar_t* text);

// Writes 128 symbols and a terminator.
void Encode(const LaunchRecord& record, uint16_t key, wchar_t (&out)[kLength + 1]);
// Reads the first 128 characters of `text` (which must hold that many).
// A character outside the alphabet counts as symbol 0; callers that take
// the token from outside check IsTokenText first.
void Decode(const wchar_t* text, uint16_t key, LaunchRecord* record);

}  // namespace token
