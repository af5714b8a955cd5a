// Build-machine tool: writes the raw pictures of the thumbnails of the two
// built-in web-video samples, which cwebp encodes into archive 281 as
// "smplyv" (a video) and "smplyl" (a video of a list).
//   sample-images OUTDIR
#include <cstdlib>
#include <string>
#include <vector>

#include "RawPicture.h"

namespace {

constexpr int kWidth = 160, kHeight = 90;  // 16:9, the shape of a video's preview

struct Rgb {
    int r, g, b;
};

// A vertical fade from `top` to `bottom`.
std::vector<unsigned char> Fade(Rgb top, Rgb bottom) {
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            p[0] = static_cast<unsigned char>(top.r + (bottom.r - top.r) * y / (kHeight - 1));
            p[1] = static_cast<unsigned char>(top.g + (bottom.g - top.g) * y / (kHeight - 1));
            p[2] = static_cast<unsigned char>(top.b + (bottom.b - top.b) * y / (kHeight - 1));
        }
    return rgb;
}

void Fill(std::vector<unsigned char>& rgb, int x, int y) {
    unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
    p[0] = p[1] = p[2] = 255;
}

// A white play mark: a triangle pointing right, `size` high, centred on (cx, cy).
void PlayMark(std::vector<unsigned char>& rgb, int cx, int cy, int size) {
    for (int dy = -size / 2; dy <= size / 2; ++dy) {
        const int reach = size - 2 * std::abs(dy);  // the triangle narrows to its tip
        for (int dx = 0; dx < reach; ++dx) Fill(rgb, cx - size / 2 + dx, cy + dy);
    }
}

// White bars of a list, left of the play mark.
void ListBars(std::vector<unsigned char>& rgb) {
    for (int bar = 0; bar < 3; ++bar)
        for (int y = 30 + bar * 12; y < 36 + bar * 12; ++y)
            for (int x = 30; x < 78; ++x) Fill(rgb, x, y);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string out = argv[1];
    std::vector<unsigned char> video = Fade({150, 20, 30}, {60, 10, 20});
    PlayMark(video, kWidth / 2, kHeight / 2, 36);
    std::vector<unsigned char> list = Fade({20, 60, 140}, {10, 25, 60});
    ListBars(list);
    PlayMark(list, 112, kHeight / 2, 30);
    bool ok = WritePpm(out + "/smplyv.ppm", kWidth, kHeight, video);
    ok = WritePpm(out + "/smplyl.ppm", kWidth, kHeight, list) && ok;
    return ok ? 0 : 1;
}
