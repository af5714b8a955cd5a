/*
 * Splits paths into folders, zips and other files by asking the file system and then the name, and
 * builds a sorted heap list for each kind. PathKinds owns the three lists and frees them through
 * Drop.
 */
#include "PathKinds.h"

#include <windows.h>

#include <utility>

#include "MediaKind.h"
#include "NameOrder.h"

PathKinds::~PathKinds() {
    Drop(folders);
    Drop(zips);
    Drop(files);
}

// Leaves the source's pointers null, so that each list has one owner to delete it.
PathKinds::PathKinds(PathKinds&& other) noexcept
    : folders(std::exchange(other.folders, nullptr)),
      zips(std::exchange(other.zips, nullptr)),
      files(std::exchange(other.files, nullptr)) {}

void PathKinds::Drop(PathList*& list) {
    DeletePathList(list);
    list = nullptr;
}

namespace pathkinds {

Kind KindOf(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, so the directory test alone would take an unreadable
    // path for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Kind::kFolder;
    return HasZipExtension(path.c_str()) ? Kind::kZip : Kind::kFile;
}

PathList* NameOrderedList(std::vector<std::wstring> paths) {
    if (paths.empty()) return nullptr;
    nameorder::Sort(paths, [](const std::wstring& p) -> const std::wstring& { return p; });
    PathList* list = new PathList;
    for (std::wstring& p : paths) PathListAppend(list, new PathNode(std::move(p)));
    return list;
}

PathKinds SortByKind(std::vector<std::wstring> paths) {
    std::vector<std::wstring> byKind[3];
    // KindOf still reads the full text: it is moved out only inside push_back.
    for (std::wstring& p : paths) byKind[static_cast<int>(KindOf(p))].push_back(std::move(p));
    PathKinds out;
    out.folders = NameOrderedList(std::move(byKind[static_cast<int>(Kind::kFolder)]));
    out.zips = NameOrderedList(std::move(byKind[static_cast<int>(Kind::kZip)]));
    out.files = NameOrderedList(std::move(byKind[static_cast<int>(Kind::kFile)]));
    return out;
}

}  // namespace pathkinds
