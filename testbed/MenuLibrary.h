// Playlists for the menus' end-to-end tests, added to the demonstration's
// library: one of each type whose playlist menu differs (a folder, a folder
// tree and an online list, each over the demonstration's media), and an item
// playlist of one online video that the stand-in player plays from a side
// file (heights 240 to 1080), so that a change of its quality restarts it;
// and an item playlist of one item of each kind the item menus tell apart:
// a picture, a clip, a GIF, then two more pictures.
#pragma once

#include <string>

#include "DemoLibrary.h"

namespace tb {

struct MenuPlaylists {
    int32_t folder = 0;
    int32_t tree = 0;
    int32_t online = 0;
    int32_t webVideo = 0;
    int32_t kinds = 0;
    // The folder of the online video's side file (tbplayer's side folder).
    std::wstring sideFolder;
};

// Appends the five to `library` (their numbers last in `numbers`) and
// writes the list anew; false with `error` set when a file cannot be made.
bool AddMenuPlaylists(DemoLibrary& library, MenuPlaylists& out, std::string& error);

// The ids of the items of the playlist of kinds.
enum KindItem : int32_t { kKindPicture = 1, kKindClip, kKindGif, kKindPicture2, kKindPicture3 };

// The id of the demonstration playlist's first clip (DemoLibrary's second
// item), whose menu the demonstration opens.
constexpr int32_t kDemoFirstClip = 2;

// The online video the fourth playlist holds.
constexpr const wchar_t* kMenuWebVideo = L"https://www.youtube.com/watch?v=tbmenu";

}  // namespace tb
