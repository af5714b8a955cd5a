/*
 * Applies a position-dependent XOR mask to a buffer, with the seed derived from two numbers.
 */
#include "ThumbScramble.h"

#include <cstring>

namespace thumbs {

uint32_t ScrambleMask(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    x ^= x >> 11;
    return x ^ 0xA5C3E187u;
}

int32_t ScrambleSeed(int32_t a, int32_t b) {
    // Multiplied unsigned, since signed overflow is undefined.
    const uint32_t product = static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
    return static_cast<int32_t>(product ^ kSeedConstant);
}

void Descramble(uint8_t* data, size_t size, int32_t seed) {
    // Rounds up: 5 bytes make 2 words, so bytes 5 to 7 change too.
    const size_t words = (size + 3) / 4;
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        memcpy(&w, data + i * 4, 4);
        w ^= ScrambleMask(static_cast<uint32_t>(seed) - static_cast<uint32_t>(i));
        memcpy(data + i * 4, &w, 4);
    }
}

}  // namespace thumbs
