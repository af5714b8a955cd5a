// The resource-archive format, shared by the reader in host.dll and by the
// packer that runs on the build machine. Platform-free and free of Abi.h,
// since the packer is a 64-bit host program.
//
// Layout (little-endian): ArchiveHeader, entryCount ArchiveEntry records,
// the scrambled names one after the other, then at dataOffset each entry's
// scrambled data padded to whole 32-bit words, in table order.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ArchiveHeader {
    uint16_t entryCount;
    uint16_t dataOffset;  // from the start of the archive
};
static_assert(offsetof(ArchiveHeader, entryCount) == 0, "ArchiveHeader.entryCount must sit at 0");
static_assert(offsetof(ArchiveHeader, dataOffset) == 2, "ArchiveHeader.dataOffset must sit at 2");
static_assert(sizeof(ArchiveHeader) == 4, "ArchiveHeader must be 4 bytes");

struct ArchiveEntry {
    uint8_t nameKey;      // XORed into every name byte
    uint8_t seedByte;     // the first four bytes, read as one word, seed the data scramble
    uint8_t nameLength;   // narrow name without terminator
    uint8_t nameStep;     // from this name to the next in the name area
    uint32_t storedWord;  // bit 0: zlib-compressed; bits 8-31: stored length in bytes
    uint32_t plainLength; // length after inflating (compressed entries only)
};
static_assert(offsetof(ArchiveEntry, nameKey) == 0, "ArchiveEntry.nameKey must sit at 0");
static_assert(offsetof(ArchiveEntry, seedByte) == 1, "ArchiveEntry.seedByte must sit at 1");
static_assert(offsetof(ArchiveEntry, nameLength) == 2, "ArchiveEntry.nameLength must sit at 2");
static_assert(offsetof(ArchiveEntry, nameStep) == 3, "ArchiveEntry.nameStep must sit at 3");
static_assert(offsetof(ArchiveEntry, storedWord) == 4, "ArchiveEntry.storedWord must sit at 4");
static_assert(offsetof(ArchiveEntry, plainLength) == 8, "ArchiveEntry.plainLength must sit at 8");
static_assert(sizeof(ArchiveEntry) == 12, "ArchiveEntry must be 12 bytes");

#pragma pack(pop)

namespace archive {

constexpr uint32_t kCompressedBit = 1;
constexpr uint32_t kMaxStoredLength = 0xFFFFFF;  // 24 bits

inline uint32_t StoredLength(const ArchiveEntry& e) { return e.storedWord >> 8; }
inline bool IsCompressed(const ArchiveEntry& e) { return (e.storedWord & kCompressedBit) != 0; }
inline uint32_t StoredWords(const ArchiveEntry& e) { return (StoredLength(e) + 3) / 4; }

// What a compressed entry may claim to inflate to: deflate gives at most
// 1,032 bytes per stored byte, and no entry of ours comes near 64 MiB. A
// length read from the data is bounded before anything is allocated for it.
constexpr uint32_t kMaxDeflateRatio = 1032;
constexpr uint32_t kMaxPlainLength = 64u << 20;
inline bool PlainLengthPlausible(const ArchiveEntry& e) {
    const uint64_t bound = uint64_t{StoredLength(e)} * kMaxDeflateRatio;
    return e.plainLength <= kMaxPlainLength && e.plainLength <= bound;
}

inline uint32_t DataSeed(const ArchiveEntry& e) {
    return static_cast<uint32_t>(e.nameKey) | static_cast<uint32_t>(e.seedByte) << 8 |
           static_cast<uint32_t>(e.nameLength) << 16 | static_cast<uint32_t>(e.nameStep) << 24;
}

// The word-mixing function: x XOR a cascade of left shifts and XORs of x.
inline uint32_t MixWord(uint32_t x) {
    uint32_t g = x << 3;
    g ^= g << 9;
    g ^= g << 14;
    g ^= x << 23;
    return x ^ g;
}

// Stored name byte j = plain byte j XOR j XOR the entry's key; its own inverse.
inline uint8_t ScrambleNameByte(uint8_t b, uint32_t j, uint8_t key) {
    return static_cast<uint8_t>(b ^ static_cast<uint8_t>(j) ^ key);
}

// Word i of the data XOR MixWord(seed + i), in place; its own inverse.
// Reads and writes through memcpy, so the words need no alignment.
void ScrambleWords(uint8_t* words, uint32_t count, uint32_t seed);

}  // namespace archive
