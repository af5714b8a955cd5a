// The texts of the file dialog as the playlist manager shows it, from the
// translation tables (section "S"), with words of our own where the tables
// have none.
#pragma once

struct PickRequest;

namespace pm {

enum class PickPurpose {
    kItems,           // files, folders and zipped folders for an item playlist
    kTreeRoots,       // root folders for a folder tree
    kFolderPlaylist,  // the folder of a new folder playlist
    kZipPlaylist,     // the zipped folder of a new zip playlist
};

// The title, the two captions and the five filter names of the request.
void FillPickTexts(PickRequest* request, PickPurpose purpose);

}  // namespace pm
