// Where the engine object reaches parts of the engine that are built apart:
// the translation tables, the volume serial, the settings file, the resource
// archive, the library and the media layers; each body calls the part it
// names (EngineSeams.cpp, cSrcHostLibrary.cpp).
#pragma once

#include <cstdint>

class cResourceArchive;
class cMediaLayer;
class cSrcHost;

namespace seam {
// The process-wide TextTableFallback and TextTableCurrent.
void SetTextTables(void* fallback, void* current);
// The volume serial of the drive that holds the Windows folder.
uint32_t SystemVolumeSerial();
// The engine thread's settings document (a cSettingsFile): loaded from the
// data folder's settings file before the ready hand-shake, saved (to the
// file it was loaded from) and freed when the thread ends.
void* LoadSettings(const wchar_t* dataFolder);
void SaveSettings(void* settings);
// The archive over RCDATA `resource` of the engine module (an empty reader
// when the module has none).
cResourceArchive* OpenArchive(void* module, int resource);
void DeleteArchive(cResourceArchive* archive);

// The library's share of opening and refreshing, run with the store lock
// held for writing: attach, load or rebuild the playlist list, samples and
// demo playlists (and the one-time legacy import for a refresh).
void OpenLibrary(cSrcHost& host);
void RefreshLibrary(cSrcHost& host);
// Frees the library's shuffle order after the engine thread ended.
void ReleaseShuffle(cSrcHost& host);
// Frees the texts the library owns, as the engine object goes.
void ReleaseLibraryTexts(cSrcHost& host);
// Tells the overlays of a layer to prepare their texts again.
void RefreshOverlayTexts(cMediaLayer* layer);
}  // namespace seam
