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

// Adds a playlist of `count` items to the library made above, last in the
// list: the demonstration's pictures over and over, each shown for an hour
// and titled with its id (its row number from 1) and a name, some
// Japanese, some very long. With a thumbnail folder, every tenth row (positions 7, 17,
// ...) is an online video instead, whose preview picture is put into that
// folder (the shell's thumbnails of local files are missing under Wine).
// Its number is the last of `out.numbers`.
bool AddLongPlaylist(DemoLibrary& out, int count, const std::wstring& thumbFolder, std::string& error);
// The title AddLongPlaylist gives the item at `position`.
std::wstring LongPlaylistTitle(int position);
// Whether AddLongPlaylist makes the item at `position` an online video.
inline bool LongPlaylistOnline(int position) { return position % 10 == 7; }

// Copies the launcher and the player module `module` (its base name) from
// the folder `from` into the installation folder the engine starts its
// children from.
bool InstallLauncherAndPlayer(const std::wstring& from, const char* module);

// The picture files are PNGs of a solid colour with a darker band, so each
// is told apart on a screenshot; `rgb` is 0xRRGGBB.
bool WriteColourPng(const std::wstring& path, int w, int h, uint32_t rgb);

}  // namespace tb
