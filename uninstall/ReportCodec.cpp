#include "ReportCodec.h"

#include <vector>

namespace report {

const char* ReportAlphabet() {
    // Zero-initialised storage, no constructor: usable when the program is
    // loaded as a module and its runtime start-up never ran.
    static char alphabet[65];
    if (!alphabet[0]) {
        static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        // 37 is odd, so i -> 37 i + 11 (mod 64) visits every symbol once.
        for (int i = 63; i >= 0; --i) alphabet[i] = kSymbols[(i * 37 + 11) & 63];
    }
    return alphabet;
}

std::string EncodePayload(const uint8_t* data, size_t n, bool compressed) {
    const size_t groups = (n + 2 + 2) / 3;
    const unsigned pad = static_cast<unsigned>(3 * groups - (n + 2));
    std::vector<uint8_t> work(n + 5, 0);
    uint16_t reg = static_cast<uint16_t>(kCheckStart ^ (pad << 4));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        work[2 + i] = static_cast<uint8_t>(b ^ kMask ^ pad ^ (reg & 0xFF));
        reg = CheckStep(reg, b);
    }
    work[0] = static_cast<uint8_t>(reg >> 8);
    work[1] = static_cast<uint8_t>((reg & 0xF8) | (compressed ? 4 : 0) | pad);

    const char* symbols = ReportAlphabet();
    std::string text;
    text.reserve(4 * groups);
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t b0 = work[3 * g], b1 = work[3 * g + 1], b2 = work[3 * g + 2];
        text += symbols[b0 >> 2];
        text += symbols[((b0 << 4) | (b1 >> 4)) & 63];
        text += symbols[((b1 << 2) | (b2 >> 6)) & 63];
        text += symbols[b2 & 63];
    }
    return text;
}

}  // namespace report
