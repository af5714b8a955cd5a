// Hand-spelt file bytes for the golden tests: each call appends one field as
// the format describes it, independent of the writers under test.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace golden {

using Bytes = std::vector<uint8_t>;

class File {
public:
    File& u8(uint8_t v) { b_.push_back(v); return *this; }
    File& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    File& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    File& zeros(size_t n) { b_.insert(b_.end(), n, 0); return *this; }
    // The characters as UTF-16LE units, no terminator.
    File& units(const wchar_t* s) {
        for (; *s; ++s) u16(static_cast<uint16_t>(*s));
        return *this;
    }
    File& head(uint32_t version) { return u8('O').u8('R').u8('V').u8('N').u32(version); }
    File& rec(uint16_t length) { return u16(length).u16(0); }
    // A PlaylistHeader record: header {524}, the name, zeros to 522, type, 0.
    File& header(const wchar_t* name, uint8_t type) {
        rec(524);
        size_t n = 0;
        for (const wchar_t* p = name; *p; ++p) ++n;
        units(name).zeros(522 - 2 * n);
        return u8(type).u8(0);
    }
    const Bytes& bytes() const { return b_; }
    operator Bytes() const { return b_; }

private:
    Bytes b_;
};

// An item playlist: one folder entry "C:\v" with the removed name
// "\x.mp4", an item of that entry (parent 1, flags 5, settings 1..16) and a
// URL item `secondId` whose title is empty or, without `secondTitle`, absent.
inline Bytes ItemPlaylist(uint32_t secondId, bool secondTitle) {
    File f;
    f.head(0x10003).header(L"Mix", 1);
    f.rec(32).u8(0).u8(0).u8(16).zeros(29);
    f.rec(16).u32(1).u32(1).u32(2).u32(secondId);
    f.rec(12).u32(1).u32(1).u16(6).u8(0).u8(7).units(L"C:\\v").zeros(4);
    f.u16(8).u16(0).units(L"\\x.mp4").zeros(4);
    f.rec(32).u32(1).u32(0x05000001).u8(1).u8(1).u8(0).u8(0).u16(8).u16(2);
    for (int i = 0; i < 16; ++i) f.u8(static_cast<uint8_t>(i + 1));
    f.units(L"\\a.mp4").zeros(4).units(L"a").zeros(2);
    f.rec(32).u32(secondId).u32(0).u8(2).u8(4).u8(0).u8(0).u16(12).u16(secondTitle ? 2 : 0).zeros(16);
    f.units(L"https://h/w").zeros(2).zeros(secondTitle ? 4 : 0);
    return f;
}

// One to four bytes of `file` set to random values.
inline void Mutate(Bytes& file, std::mt19937& rng) {
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) file[rng() % file.size()] = static_cast<uint8_t>(rng());
}

}  // namespace golden
