// The seed of a new shuffle order, made the same way on both sides.
#pragma once

#include <cstdint>

// ((low 32 bits of a first performance-counter reading) x 65,536 AND
// 0x7FFF0000) OR (low 16 bits of a second reading taken after a yield), so
// two renewals in a row differ.
int32_t NewShuffleSeed();
