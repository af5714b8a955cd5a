// The engine object's share of the library: opening it before the engine
// thread starts and the run-once refresh. Both run with the store lock held
// for writing by cSrcHost.
#include "EngineSeams.h"
#include "FixedTexts.h"
#include "EngineSharedBlock.h"
#include "HostGlobals.h"
#include "cResourceArchive.h"
#include "cSrcHost.h"

namespace {

void LoadSamples(cSrcHost& host) {
    uint32_t size = 0;
    void* text = host.archive281 ? host.archive281->ReadEntry(fixed::kEntrySamples, &size) : nullptr;
    host.library.LoadSamples(text, text ? size : 0);
    if (text) FreeArchiveBuffer(text);
}

// The list from its file (or, for a refresh, from nothing), completed by
// the playlist files found and checked against their headers.
void BuildPlaylistList(cSrcHost& host, bool fromFile) {
    cLibrary& lib = host.library;
    lib.Attach(&host.store, host.params, host.instance);
    if (fromFile) lib.LoadPlaylistList();
    else lib.ClearPlaylistList();
    lib.ScanPlaylistFiles();
    lib.ValidatePlaylists();
}

}  // namespace

namespace seam {

void OpenLibrary(cSrcHost& host) {
    cLibrary& lib = host.library;
    BuildPlaylistList(host, true);
    LoadSamples(host);
    if (host.shared()->playlistList.count == 0) {
        lib.CreateDemoPlaylists();
        // Saved at once: the demo playlists keep their place in the list even
        // when the engine ends before its first timer round.
        lib.SavePlaylistList();
    }
}

void RefreshLibrary(cSrcHost& host) {
    cLibrary& lib = host.library;
    BuildPlaylistList(host, false);
    if (host.shared()->playlistList.count == 0) {
        LoadSamples(host);
        lib.CreateDemoPlaylists();
        if (host.params->legacyImportDone == 0 && HostMode == kHostWallpaper) {
            lib.ImportLegacyPlaylists();
            host.params->legacyImportDone = 1;
        }
    }
    // The rebuilt list replaces the file, so the next start finds the
    // playlists in this order (no engine thread will save it later).
    host.shared()->playlistListDirty = 1;
    lib.SavePlaylistList();
}

void ReleaseShuffle(cSrcHost& host) { host.library.ReleaseShuffleOrder(); }

void ReleaseLibraryTexts(cSrcHost& host) { host.library.ReleaseTexts(); }

}  // namespace seam
