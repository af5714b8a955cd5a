// What screen checks read: a window's real pixels, and the process's GDI
// object count.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#include "GdiHandles.h"

namespace tb {

// A 32-bit top-down DIB section of w x h; its pixels (0x00RRGGBB) in `bits`.
UniqueGdiObject MakeDib32(int w, int h, void** bits);

// The pixels (0xRRGGBB, row by row) of the client area (x, y, w, h) of
// `hwnd`, read through BitBlt from its window DC (which also reads a covered
// window correctly); empty when they cannot be read.
std::vector<uint32_t> ReadWindowPixels(HWND hwnd, int x, int y, int w, int h);

// The windows below `parent` (its children and theirs), of any process.
int ChildWindowCount(HWND parent);

// GDI objects this process holds: GetGuiResources, or, where that reports
// nothing (Wine implements it as a stub returning 0), the live entries of
// this process's GDI handle table. -1 when neither way can count.
int GdiObjectCount();
// The same by the table's type byte (1 DC, 4 region, 5 bitmap, 0x10 brush,
// 0x30 pen, 0x41 memory DC, ...); empty when the table cannot be read.
std::map<int, int> GdiObjectTypes();

}  // namespace tb
