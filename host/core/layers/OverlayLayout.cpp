/*
 * Computes the loading squares from the time alone.
 */
#include "OverlayLayout.h"

#include <cmath>

namespace overlay {

Square SquareAt(int i, double t, int w, int b) {
    const float scale = Scale(w);
    // Each square shrinks from 48 units to 0 in 3.2 s, and square i starts 0.4 s after its left
    // neighbour.
    const double f = std::fmod((8 - i) + 2.5 * t, 8.0);
    const float size = static_cast<float>((8.0 - f) * 6.0 * scale);
    const float x = static_cast<float>((i * 0.125 + 0.0625 - 0.5) * 525.0 * scale + w / 2.0 - size / 2.0);
    const float y = static_cast<float>((b / 2.0) / 2.0 - size / 2.0);
    return {x, y, size};
}

}  // namespace overlay
