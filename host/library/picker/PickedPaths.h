// Paths sorted into the three kinds a pick or a drop hands on: folders,
// zipped folders and other files, each kind in name order.
#pragma once

#include <string>
#include <vector>

struct PathList;
struct PathNode;

namespace picker {

// The name has a dot 3, 4 or 5 characters before its end and the text from
// there is ".zip", in any case.
bool EndsInZip(const wchar_t* path);
// The path's attributes can be read and say directory.
bool IsFolderPath(const wchar_t* path);

// Sorts the nodes by path (the user's locale, case folded, equal paths in
// the order they came) into a new list; null, and nothing made, when there
// are none. The nodes move into the list.
PathList* SortedList(std::vector<PathNode*>& nodes);

class PickedPaths {
public:
    PickedPaths() = default;
    ~PickedPaths();
    PickedPaths(const PickedPaths&) = delete;
    PickedPaths& operator=(const PickedPaths&) = delete;

    // A folder goes to the folders, else a zip name to the zipped folders,
    // else to the files.
    void Add(std::wstring path, bool folder);
    // The sorted list of each kind (null when it holds none); each is taken once.
    PathList* TakeFolders() { return SortedList(folders_); }
    PathList* TakeZips() { return SortedList(zips_); }
    PathList* TakeFiles() { return SortedList(files_); }

private:
    std::vector<PathNode*> folders_, zips_, files_;
};

}  // namespace picker
