// Where the preview's caption stands at a moment: the source rectangle's
// corner in the caption bitmap. Platform-free.
#pragma once

#include <cstdint>

namespace saver {

constexpr double kScrollPixelsPerSecond = 30.0;

// The caption enters at the right edge and moves left at 30 px/s times the
// dpi scale, starting over once it has left. No caption and no window give
// the start position rather than a division by zero.
inline int CaptionSourceX(double seconds, float dpiScale, int captionWidth, int windowWidth) {
    const int64_t travelled = static_cast<int64_t>(seconds * kScrollPixelsPerSecond * dpiScale);
    const int64_t cycle = static_cast<int64_t>(captionWidth) + windowWidth;
    if (cycle <= 0) return -windowWidth;
    return static_cast<int>(travelled % cycle) - windowWidth;
}

// Centred vertically.
inline int CaptionSourceY(int windowHeight, int captionHeight) { return -((windowHeight - captionHeight) / 2); }

}  // namespace saver
