// The paths of one drop by kind (folders, zipped folders, other files), each
// list in name order, owned until a job takes them.
#pragma once

#include <utility>

#include "PathList.h"

struct DroppedPaths {
    PathList* folders = nullptr;
    PathList* zips = nullptr;
    PathList* files = nullptr;

    DroppedPaths() = default;
    ~DroppedPaths() {
        Drop(folders);
        Drop(zips);
        Drop(files);
    }
    DroppedPaths(DroppedPaths&& other) noexcept
        : folders(std::exchange(other.folders, nullptr)),
          zips(std::exchange(other.zips, nullptr)),
          files(std::exchange(other.files, nullptr)) {}
    DroppedPaths(const DroppedPaths&) = delete;
    DroppedPaths& operator=(const DroppedPaths&) = delete;
    DroppedPaths& operator=(DroppedPaths&&) = delete;

    bool empty() const { return !folders && !zips && !files; }
    // Frees the list and clears the pointer.
    static void Drop(PathList*& list) {
        DeletePathList(list);
        list = nullptr;
    }
};
