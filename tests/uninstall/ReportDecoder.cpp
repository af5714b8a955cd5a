/*
 * Turns report texts back into bytes and splits request targets, so that tests can check what was
 * encoded and sent. DecodePayload maps four symbols to three bytes, unmasks the data while a
 * 16-bit check register runs over it, compares the register with the header and hands compressed
 * data to InflateRaw. QueryParameters gets the encoded texts out of a target. A failed step
 * returns with ok still false.
 */
#include "ReportDecoder.h"

#include <zlib.h>

#include <cstring>

namespace rt {

namespace {
constexpr uint8_t kMask = 0xA7;
constexpr uint16_t kStart = 0x6C3B;

// Feeds one byte into a CRC-16 with polynomial 0x1021, highest bit first.
uint16_t Step(uint16_t reg, uint8_t b) {
    reg ^= uint16_t(b) << 8;
    for (int i = 0; i < 8; ++i) reg = (reg & 0x8000) ? uint16_t((reg << 1) ^ 0x1021) : uint16_t(reg << 1);
    return reg;
}
}  // namespace

Decoded DecodePayload(const std::string& text, const char* alphabet) {
    Decoded d;
    if (text.empty() || text.size() % 4 != 0) return d;
    std::vector<uint8_t> work;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char* at = strchr(alphabet, text[i + k]);
            // strchr also finds the terminator when the text holds a zero character, so that match
            // is refused too.
            if (!at || !*at) return d;
            v = v << 6 | uint32_t(at - alphabet);
        }
        work.push_back(uint8_t(v >> 16));
        work.push_back(uint8_t(v >> 8));
        work.push_back(uint8_t(v));
    }
    // The second header byte holds the pad count in bits 0 and 1, the compressed flag in bit 2 and
    // check bits in the upper five.
    const unsigned pad = work[1] & 3;
    if (pad > 2 || work.size() < 2 + pad) return d;
    d.compressed = (work[1] >> 2) & 1;
    const size_t n = work.size() - 2 - pad;
    uint16_t reg = uint16_t(kStart ^ (pad << 4));
    std::vector<uint8_t> plain;
    for (size_t i = 0; i < n; ++i) {
        // The mask depends on the register before this byte, so bytes must be decoded in order.
        const uint8_t b = uint8_t(work[2 + i] ^ kMask ^ pad ^ (reg & 0xFF));
        plain.push_back(b);
        reg = Step(reg, b);
    }
    if ((reg >> 8) != work[0] || (reg & 0xF8) != (work[1] & 0xF8)) return d;
    for (size_t i = 2 + n; i < work.size(); ++i) {
        if (work[i] != 0) return d;  // the filler bytes are zero
    }
    if (d.compressed && !InflateRaw(plain, &d.bytes)) return d;
    if (!d.compressed) d.bytes = plain;
    d.ok = true;
    return d;
}

bool InflateRaw(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    z_stream s = {};
    if (inflateInit2(&s, -15) != Z_OK) return false;
    std::vector<uint8_t> buffer(65536);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = buffer.data();
    s.avail_out = static_cast<uInt>(buffer.size());
    const int r = inflate(&s, Z_FINISH);
    const size_t produced = buffer.size() - s.avail_out;
    // Input left over after the stream's end counts as a failure too.
    const bool whole = r == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    if (!whole) return false;
    out->assign(buffer.begin(), buffer.begin() + produced);
    return true;
}

std::map<std::string, std::string> QueryParameters(const std::string& target) {
    std::map<std::string, std::string> result;
    const size_t q = target.find('?');
    if (q == std::string::npos) return result;
    size_t at = q + 1;
    while (at <= target.size()) {
        size_t end = target.find('&', at);
        if (end == std::string::npos) end = target.size();
        const std::string pair = target.substr(at, end - at);
        const size_t eq = pair.find('=');
        // A name that comes twice keeps its last value; a part without '=' is skipped.
        if (eq != std::string::npos) result[pair.substr(0, eq)] = pair.substr(eq + 1);
        at = end + 1;
    }
    return result;
}

}  // namespace rt
