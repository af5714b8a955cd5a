/*
 * Appends framed records and texts to a growing byte vector, and reads them back through a cursor
 * over bytes that the caller keeps alive. Everything the reader takes passes a check against the
 * bytes left, in Read or in the view form of Text, and the first failure stops all later reads.
 */
#include "RecordCodec.h"

#include <cstring>

namespace rec {

std::wstring ToString(const TextView& text) {
    std::wstring s(static_cast<size_t>(text.length), L'\0');
    // Copied in one piece: the units may sit at an odd address.
    if (text.length) memcpy(&s[0], text.units, static_cast<size_t>(text.length) * 2);
    return s;
}

void RecordWriter::Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void RecordWriter::Head(uint32_t version) {
    U32(kMagic);
    U32(version);
}

void RecordWriter::RecordHeader(uint16_t length) {
    U16(length);
    U16(0);
}

void RecordWriter::Record(const void* data, uint16_t length) {
    RecordHeader(length);
    Bytes(data, length);
}

// Writes exactly `units` units whatever the length, as the reader skips that many. Length 5 with 6
// units gives 5 characters and one zero; a text too long to store has 0 units and writes nothing.
void RecordWriter::TextUnitsOf(const wchar_t* text, int length, int units) {
    const int chars = length < units ? length : units;
    if (chars > 0) Bytes(text, static_cast<size_t>(chars) * 2);
    bytes_.resize(bytes_.size() + static_cast<size_t>(units - (chars > 0 ? chars : 0)) * 2, 0);
}

void RecordWriter::TextWithHeader(const wchar_t* text, int length) {
    const int units = TextUnits(length, text != nullptr);
    U16(static_cast<uint16_t>(units));
    U16(0);
    TextUnitsOf(text, length, units);
}

bool RecordReader::Read(void* out, size_t n) {
    if (!ok_) return false;
    // Compared with the bytes left, because pos_ + n could wrap for a huge n; pos_ never passes
    // size_, so the subtraction cannot.
    if (n > size_ - pos_) return Fail();
    if (n) memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool RecordReader::Head(uint32_t version) {
    uint32_t magic = 0, v = 0;
    if (!U32(magic) || !U32(v)) return false;
    if (magic != kMagic || v != version) return Fail();
    return true;
}

int RecordReader::RecordHeader() {
    uint16_t length = 0, reserved = 0;
    // The reserved half is read to move past it, but its value is not checked.
    if (!U16(length) || !U16(reserved)) return -1;
    return length;
}

bool RecordReader::Record(void* out, size_t fullSize, bool exact) {
    const int length = RecordHeader();
    if (length < 0) return false;
    if (static_cast<size_t>(length) > fullSize || (exact && static_cast<size_t>(length) != fullSize)) return Fail();
    // Cleared before the read, so a short record leaves zeros in its tail instead of the caller's
    // old bytes.
    memset(out, 0, fullSize);
    return Read(out, static_cast<size_t>(length));
}

bool RecordReader::Text(int units, TextView& out) {
    out = TextView();
    if (!ok_) return false;
    if (units < 0 || units > kMaxTextUnits) return Fail();
    const size_t bytes = static_cast<size_t>(units) * 2;
    if (bytes > size_ - pos_) return Fail();
    const uint8_t* p = data_ + pos_;
    // Each unit is tested as two bytes, which works at an odd address. With 6 units holding 5
    // characters and a zero, length is 5 but the position moves on by all 12 bytes.
    int n = 0;
    while (n < units && (p[2 * n] | p[2 * n + 1]) != 0) ++n;
    out.units = p;
    out.length = n;
    pos_ += bytes;
    return true;
}

bool RecordReader::Text(int units, std::wstring& out) {
    TextView view;
    const bool read = Text(units, view);
    // After a failed read the view is empty, so `out` becomes an empty string.
    out = ToString(view);
    return read;
}

// The text header {N; 0} has the shape of a record header.
bool RecordReader::TextWithHeader(TextView& out) {
    // A missing header gives -1, and the text is then not attempted.
    const int units = RecordHeader();
    return units >= 0 && Text(units, out);
}

bool RecordReader::TextWithHeader(std::wstring& out) {
    const int units = RecordHeader();
    return units >= 0 && Text(units, out);
}

}  // namespace rec
