/*
 * Packs a launch record into token symbols and unpacks it again, three bytes to four symbols, with
 * each byte XORed with a slice of a running 16-bit key. Both directions step that key with the
 * group's plain first byte, so they agree only when they start from the same key and take the
 * groups in order.
 */
#include "ChildToken.h"


namespace token {

int SymbolIndex(wchar_t c) {
    for (int i = 0; i < 64; ++i) {
        if (static_cast<wchar_t>(kAlphabet[i]) == c) return i;
    }
    return -1;
}

bool IsTokenText(const wchar_t* text) {
    if (!text) return false;
    for (int i = 0; i < kLength; ++i) {
        if (SymbolIndex(text[i]) < 0) return false;  // also stops at the terminator
    }
    return true;
}

void Encode(const LaunchRecord& record, uint16_t key, wchar_t (&out)[kLength + 1]) {
    const auto* r = reinterpret_cast<const uint8_t*>(&record);
    uint16_t k = key;
    for (int g = 0; g < kGroups; ++g) {
        const uint8_t t = r[3 * g], w = r[3 * g + 1], a = r[3 * g + 2];
        const uint8_t t2 = static_cast<uint8_t>(t ^ k);
        const uint8_t w2 = static_cast<uint8_t>(w ^ (k >> 4));
        const uint8_t a2 = static_cast<uint8_t>(a ^ (k >> 8));
        wchar_t* s = out + 4 * g;
        // With key 0, the bytes 1, 2, 3 become symbol numbers 0, 16, 8 and 3.
        s[0] = kAlphabet[t2 >> 2];
        s[1] = kAlphabet[((t2 & 3) << 4) | (w2 >> 4)];
        s[2] = kAlphabet[((w2 & 0x0F) << 2) | (a2 >> 6)];
        s[3] = kAlphabet[a2 & 0x3F];
        k = StepKey(k, t);
    }
    out[kLength] = L'\0';
}

void Decode(const wchar_t* text, uint16_t key, LaunchRecord* record) {
    auto* r = reinterpret_cast<uint8_t*>(record);
    uint16_t k = key;
    for (int g = 0; g < kGroups; ++g) {
        int i[4];
        for (int j = 0; j < 4; ++j) {
            const int v = SymbolIndex(text[4 * g + j]);
            i[j] = v < 0 ? 0 : v;
        }
        const uint8_t t = static_cast<uint8_t>(((i[0] << 2) + (i[1] >> 4)) ^ k);
        // The cast to a byte drops the bits of i[1] that belong to t: numbers 16 and 8 give 2 +
        // 256, kept as 2.
        const uint8_t w = static_cast<uint8_t>(((i[2] >> 2) + (i[1] << 4)) ^ (k >> 4));
        const uint8_t a = static_cast<uint8_t>(((i[2] << 6) + i[3]) ^ (k >> 8));
        r[3 * g] = t;
        r[3 * g + 1] = w;
        r[3 * g + 2] = a;
        k = StepKey(k, t);
    }
}

}  // namespace token
