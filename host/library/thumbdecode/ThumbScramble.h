// The scramble of image-sample thumbnails: the file as little-endian 32-bit
// words, word i XORed with a mask of (seed - i). XOR makes it its own
// inverse, so whatever writes these files uses the same function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace thumbs {

// Mixed into the seed that a sample descriptor gives.
constexpr uint32_t kSeedConstant = 0x6D2B79F5u;

uint32_t ScrambleMask(uint32_t x);

// The seed of a sample from its two decimal texts: their product, XORed
// with kSeedConstant.
int32_t ScrambleSeed(int32_t a, int32_t b);

// Scrambles or unscrambles `size` bytes in place. The buffer must hold
// ceil(size / 4) whole words (up to 3 bytes past `size`).
void Descramble(uint8_t* data, size_t size, int32_t seed);

}  // namespace thumbs
