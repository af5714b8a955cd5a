// Paths sorted by kind into folders, zipped folders and other files, each
// list in name order: what a drop (and a pick) hands to the playlist
// manager's jobs.
#pragma once

#include <string>
#include <vector>

#include "PathList.h"

// The three lists, owned until taken (each null when it has no path).
struct PathKinds {
    PathList* folders = nullptr;
    PathList* zips = nullptr;
    PathList* files = nullptr;

    PathKinds() = default;
    ~PathKinds();
    PathKinds(PathKinds&& other) noexcept;
    PathKinds(const PathKinds&) = delete;
    PathKinds& operator=(const PathKinds&) = delete;
    PathKinds& operator=(PathKinds&&) = delete;

    bool empty() const { return !folders && !zips && !files; }
    // Frees the list and clears the pointer.
    static void Drop(PathList*& list);
};

namespace pathkinds {

enum class Kind { kFolder, kZip, kFile };

// A folder when its attributes say so (a path whose attributes cannot be
// read is none), else a zipped folder by its name, else a file.
Kind KindOf(const std::wstring& path);

// The paths as a list in name order (nameorder::Less), equal names in the
// order given; null when there are none.
PathList* NameOrderedList(std::vector<std::wstring> paths);

// The paths by kind, each list in name order.
PathKinds SortByKind(std::vector<std::wstring> paths);

}  // namespace pathkinds
