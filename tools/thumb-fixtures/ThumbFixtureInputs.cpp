// Writes the raw pictures that the thumbnail tests' fixtures are encoded
// from (PPM for cwebp, Y4M for aomenc). Runs on the build machine.
//   thumb-fixture-inputs OUTDIR
#include <cstdio>
#include <string>
#include <vector>

#include "RawPicture.h"

namespace {

// Y4M with `frames` copies of one picture; `chroma444` picks C444 over 4:2:0.
bool WriteY4m(const std::string& path, int w, int h, int frames, bool chroma444,
              unsigned char (*luma)(int x, int y), unsigned char u, unsigned char v) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "YUV4MPEG2 W%d H%d F30:1 Ip A1:1 %s\n", w, h, chroma444 ? "C444" : "C420jpeg");
    const int cw = chroma444 ? w : w / 2, ch = chroma444 ? h : h / 2;
    for (int n = 0; n < frames; ++n) {
        fputs("FRAME\n", f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) fputc(luma(x, y), f);
        for (int i = 0; i < cw * ch; ++i) fputc(u, f);
        for (int i = 0; i < cw * ch; ++i) fputc(v, f);
    }
    return fclose(f) == 0;
}

// Three bands of 16 columns: luma 16, 235 and 255.
unsigned char Bands(int x, int) { return x < 16 ? 16 : (x < 32 ? 235 : 255); }
unsigned char Ramp(int x, int y) { return static_cast<unsigned char>((x * 3 + y) & 0xFF); }

std::vector<unsigned char> Pattern(int w, int h, int salt) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 37 + salt) & 0xFF);
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string out = argv[1];
    // 3 x 2: red, green, blue / white, black, grey 0x80.
    const std::vector<unsigned char> six = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    bool ok = WritePpm(out + "/six.ppm", 3, 2, six);
    ok = WritePpm(out + "/blob-a.ppm", 8, 4, Pattern(8, 4, 1)) && ok;
    ok = WritePpm(out + "/blob-b.ppm", 6, 5, Pattern(6, 5, 2)) && ok;
    // A thumbnail of a usual size, for the benchmark.
    std::vector<unsigned char> thumb(320 * 180 * 3);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            unsigned char* p = &thumb[(y * 320 + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / 319);
            p[1] = static_cast<unsigned char>(y * 255 / 179);
            p[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
        }
    ok = WritePpm(out + "/thumb.ppm", 320, 180, thumb) && ok;
    ok = WritePpm(out + "/wide.ppm", 4097, 1, Pattern(4097, 1, 3)) && ok;
    ok = WriteY4m(out + "/bands.y4m", 48, 16, 1, false, Bands, 128, 128) && ok;
    ok = WriteY4m(out + "/bands2.y4m", 48, 16, 2, false, Bands, 128, 128) && ok;
    ok = WriteY4m(out + "/full444.y4m", 16, 16, 1, true, Bands, 128, 128) && ok;
    ok = WriteY4m(out + "/hd.y4m", 1920, 1080, 1, false, Ramp, 100, 150) && ok;
    return ok ? 0 : 1;
}
