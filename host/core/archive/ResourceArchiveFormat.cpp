/*
 * Applies the data scramble that the packer and the reader share.
 */
#include "ResourceArchiveFormat.h"

#include <cstring>

namespace archive {

void ScrambleWords(uint8_t* words, uint32_t count, uint32_t seed) {
    uint32_t i = 0;
    // Four words a round: the mixes are independent, so they overlap.
    for (; i + 4 <= count; i += 4) {
        uint32_t w[4];
        std::memcpy(w, words + i * 4, sizeof w);
        w[0] ^= MixWord(seed + i);
        w[1] ^= MixWord(seed + i + 1);
        w[2] ^= MixWord(seed + i + 2);
        w[3] ^= MixWord(seed + i + 3);
        std::memcpy(words + i * 4, w, sizeof w);
    }
    // Up to three words remain and i carries on: with count 6, these are words 4 and 5, mixed with
    // seed + 4 and seed + 5.
    for (; i < count; ++i) {
        uint32_t w;
        std::memcpy(&w, words + i * 4, 4);
        w ^= MixWord(seed + i);
        std::memcpy(words + i * 4, &w, 4);
    }
}

}  // namespace archive
