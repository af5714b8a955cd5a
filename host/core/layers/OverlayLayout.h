// Where the overlays draw, as plain arithmetic: sizes scale with the
// monitor's width against 1920 pixels; the loading band is centred on the
// monitor and holds eight squares that pulse in turn.
#pragma once

namespace overlay {

// The band a monitor of height `h` shows: its height and its top relative
// to the monitor's top (centred).
struct Band {
    int height;
    int top;
};
constexpr Band BandFor(int h) { return {2 * (h / 8), h / 2 - h / 8}; }

// Square `i` (0-7) of the animation at `t` seconds in a band `w` x `b`.
struct Square {
    float x, y, size;
};
Square SquareAt(int i, double t, int w, int b);

// Sizes scale with the width against 1920 pixels.
constexpr float Scale(int w) { return static_cast<float>(w) / 1920.0f; }
constexpr float kCaptionEm = 76.0f;
constexpr float kSourceEm = 36.0f;

}  // namespace overlay
