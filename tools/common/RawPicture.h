// Raw pictures for the encoders the build runs: binary PPM (P6), which
// Debian's cwebp reads.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline bool WritePpm(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    fwrite(rgb.data(), 1, rgb.size(), f);
    return fclose(f) == 0;
}
