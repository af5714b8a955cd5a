// A folder-tree playlist beside the demonstration's playlists: real folders
// on disk below the data folder, with pictures and clips (scripts the
// stand-in player follows), among them a folder with a Japanese name that
// holds one of its own and a folder with a very long name, under two root
// folders; appended to the demonstration's playlist list.
#pragma once

#include <string>
#include <vector>

#include "DemoLibrary.h"

namespace tb {

struct DemoTree {
    int32_t number = 0;               // last in the list
    std::wstring name;
    std::vector<std::wstring> roots;  // in the playlist's order
    // Folders and files of the first root, as paths.
    std::wstring japanese;            // a folder with a Japanese name
    std::wstring kyoto;               // a folder inside it, with a picture and a clip
    std::wstring longName;            // a folder with a very long name
    std::wstring clips;               // a folder of two clips
    std::vector<std::wstring> files;  // every media file, both roots
};

// Makes the folders and files, writes the tree's playlist file and the
// playlist list with it last (also into `library`'s numbers and names);
// false with `error` set when any of it cannot be written.
bool AddDemoTree(DemoLibrary& library, DemoTree& out, std::string& error);

}  // namespace tb
