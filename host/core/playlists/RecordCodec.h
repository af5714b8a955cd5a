// The framing shared by every own file (playlists, view files, the playlist
// list): the magic "ORVN", a 32-bit version, then records that each carry a
// {u16 length; u16 reserved} header, and texts stored as a u16 unit count N
// followed by N UTF-16 units. Files are read into memory in one read and
// built in memory before one write; this codec works on those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rec {

constexpr uint32_t kMagic = 0x4E56524Fu;  // "ORVN" read as a little-endian u32
constexpr uint32_t kVersionPlaylistList = 0x10001;
constexpr uint32_t kVersionView = 0x10002;
constexpr uint32_t kVersionItems = 0x10003;
constexpr uint32_t kVersionTree = 0x10004;
constexpr uint32_t kVersionWebList = 0x10005;

constexpr int kMaxTextUnits = 32767;  // readers reject a larger unit count

// The unit count a writer stores for a text of `length` characters: the text
// and one zero unit, raised to an even count; 0 for an absent text or one of
// 32,767 characters or more. A text of 32,766 characters gets 32,767 units
// (one terminator) so that readers still take it.
constexpr int TextUnits(int length, bool present = true) {
    if (!present || length < 0 || length >= kMaxTextUnits) return 0;
    const int even = (length + 2) & ~1;
    return even > kMaxTextUnits ? kMaxTextUnits : even;
}

// A text left in the bytes it was read from: `length` little-endian UTF-16
// units at `units`, at any alignment, with no terminator.
struct TextView {
    const uint8_t* units = nullptr;
    int length = 0;
};

std::wstring ToString(const TextView& text);

class RecordWriter {
public:
    // Magic and version.
    void Head(uint32_t version);
    void RecordHeader(uint16_t length);
    // A record: its header and its bytes.
    void Record(const void* data, uint16_t length);
    void Bytes(const void* data, size_t n);
    void U16(uint16_t v) { Bytes(&v, 2); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    // The N units of a text whose N was written elsewhere (TextUnits of its
    // length): the characters and zero units up to N.
    void TextUnitsOf(const wchar_t* text, int length, int units);
    // A text with its own 4-byte header {N; 0}; null is an absent text.
    void TextWithHeader(const wchar_t* text, int length);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads over bytes in memory; every read is bounds-checked and a failed one
// leaves the reader failed for good, so a caller may check once at the end.
class RecordReader {
public:
    RecordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }
    bool AtEnd() const { return pos_ == size_; }

    // True when the head is "ORVN" and exactly `version`.
    bool Head(uint32_t version);
    // A record header; its length, or -1 (and failed) when missing.
    int RecordHeader();
    // A record of at most `fullSize` bytes (exactly, when `exact`) into `out`,
    // the bytes it does not cover zeroed.
    bool Record(void* out, size_t fullSize, bool exact = false);
    bool Read(void* out, size_t n);
    bool U16(uint16_t& v) { return Read(&v, 2); }
    bool U32(uint32_t& v) { return Read(&v, 4); }
    // N units of text (N at most 32,767): the units before the first zero.
    bool Text(int units, TextView& out);
    bool Text(int units, std::wstring& out);
    // A text with its own 4-byte header.
    bool TextWithHeader(TextView& out);
    bool TextWithHeader(std::wstring& out);

    bool Fail() { ok_ = false; return false; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace rec
