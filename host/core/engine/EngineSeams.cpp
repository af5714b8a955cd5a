// Bodies of the engine's seams (see EngineSeams.h): the translation tables,
// the volume serial, the settings file and the archive are the real parts
// (the library's are in cSrcHostLibrary.cpp); the layers' is a stand-in
// until that part lands.
#include "EngineSeams.h"

#include <windows.h>

#include "FileHelpers.h"
#include "cMediaLayer.h"
#include "TextTables.h"
#include "cResourceArchive.h"
#include "cSettingsFile.h"

namespace seam {

void SetTextTables(void* fallback, void* current) {
    TextTableFallback = static_cast<CSimpleIniCaseW*>(fallback);
    TextTableCurrent = static_cast<CSimpleIniCaseW*>(current);
}

uint32_t SystemVolumeSerial() {
    uint32_t serial = 0;
    return GetSystemVolumeSerial(&serial) ? serial : 0;
}

void* LoadSettings(const wchar_t* dataFolder) {
    auto* settings = new cSettingsFile();
    settings->Load(dataFolder);
    return settings;
}

void SaveSettings(void* settings) {
    auto* file = static_cast<cSettingsFile*>(settings);
    if (!file) return;
    file->Save();
    delete file;
}

cResourceArchive* OpenArchive(void* module, int resource) {
    auto* archive = new cResourceArchive();
    archive->Open(resource, static_cast<HMODULE>(module));
    return archive;
}

void DeleteArchive(cResourceArchive* archive) { delete archive; }

void RefreshOverlayTexts(cMediaLayer* layer) {
    if (layer) layer->RefreshTexts();
}

}  // namespace seam
