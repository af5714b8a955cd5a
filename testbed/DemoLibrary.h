// The demonstration's own library: a temporary data folder with a few
// generated pictures, a few clips (scripts the stand-in player follows) and
// one missing file, an item playlist of them selected as the current one.
#pragma once

#include <string>
#include <vector>

namespace tb {

struct DemoLibrary {
    std::wstring dataFolder;         // the engine's data folder (settings, list)
    std::wstring mediaFolder;        // the items' files
    std::vector<std::wstring> items;  // in playlist order
    int32_t playlistNumber = 0;      // the current one, first in the list
    // Every playlist of the list, in list order: the demonstration's and
    // three more of its pictures and clips (one with a Japanese name, one
    // with a very long one).
    std::vector<int32_t> numbers;
    std::vector<std::wstring> names;
};

// Makes the folders, media and playlists below `dataFolder`; false with
// `error` set when any of it cannot be written.
bool MakeDemoLibrary(const std::wstring& dataFolder, DemoLibrary& out, std::string& error);

// Copies the launcher and the player module `module` (its base name) from
// the folder `from` into the installation folder the engine starts its
// children from.
bool InstallLauncherAndPlayer(const std::wstring& from, const char* module);

// The picture files are PNGs of a solid colour with a darker band, so each
// is told apart on a screenshot; `rgb` is 0xRRGGBB.
bool WriteColourPng(const std::wstring& path, int w, int h, uint32_t rgb);

}  // namespace tb
