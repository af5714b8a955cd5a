// Hand-spelt file bytes for the golden tests: each call appends one field as
// the format describes it, independent of the writers under test.
#pragma once

#include <cstdint>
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

}  // namespace golden
