// The thumbnail fixtures: encoded at build time by cwebp and aomenc into
// "thumbfix" beside the test executable, and small pictures made here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace thumbfix {

// Path of a fixture file.
std::wstring Path(const wchar_t* name);
std::vector<uint8_t> Read(const std::wstring& path);
std::vector<uint8_t> Fixture(const wchar_t* name);
bool Write(const std::wstring& path, const std::vector<uint8_t>& bytes);

// The B, G, R, A bytes of the six-pixel picture (six.ppm) as cwebp got it.
std::vector<uint8_t> SixPixelsBgra();

// A 32-bit PNG of one colour, written through GDI+ (which must be started).
bool WritePng(const std::wstring& path, int width, int height, uint32_t argb);

// An IVF file: the 32-byte header and the given frames.
std::vector<uint8_t> Ivf(uint16_t width, uint16_t height, uint32_t frameCount,
                         const std::vector<std::vector<uint8_t>>& frames);

}  // namespace thumbfix
