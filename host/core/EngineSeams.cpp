// Stand-in bodies of the engine's seams (see EngineSeams.h). Each goes when
// the part it stands for lands.
#include "EngineSeams.h"

#include <windows.h>

namespace seam {

namespace {
void* volatile textFallback = nullptr;
void* volatile textCurrent = nullptr;
}  // namespace

void SetTextTables(void* fallback, void* current) {
    textFallback = fallback;
    textCurrent = current;
}

uint32_t SystemVolumeSerial() {
    wchar_t windows[MAX_PATH] = {};
    if (!GetWindowsDirectoryW(windows, MAX_PATH) || windows[1] != L':') return 0;
    const wchar_t root[] = {windows[0], L':', L'\\', L'\0'};
    DWORD serial = 0;
    if (!GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
    return serial;
}

void* LoadSettings(const wchar_t*) { return nullptr; }
void SaveSettings(void*, const wchar_t*) {}

cResourceArchive* OpenArchive(void*, int) { return nullptr; }
void DeleteArchive(cResourceArchive*) {}

void RefreshOverlayTexts(cMediaLayer*) {}

}  // namespace seam
