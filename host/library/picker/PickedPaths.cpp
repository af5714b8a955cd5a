#include "PickedPaths.h"

#include <windows.h>

#include <memory>

#include "MediaKind.h"
#include "NameOrder.h"
#include "PathList.h"

namespace picker {

bool EndsInZip(const wchar_t* path) {
    const wchar_t* dot = FindExtension(path);
    return dot && lstrcmpiW(dot, L".zip") == 0;
}

bool IsFolderPath(const wchar_t* path) {
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too.
    const DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

PathList* SortedList(std::vector<PathNode*>& nodes) {
    if (nodes.empty()) return nullptr;
    std::unique_ptr<PathList> list(new PathList);
    nameorder::Sort(nodes, [](PathNode* n) -> const std::wstring& { return n->text; });
    for (PathNode* n : nodes) PathListAppend(list.get(), n);
    nodes.clear();
    return list.release();
}

PickedPaths::~PickedPaths() {
    for (std::vector<PathNode*>* kind : {&folders_, &zips_, &files_})
        for (PathNode* n : *kind) DeletePathNode(n);
}

void PickedPaths::Add(std::wstring path, bool folder) {
    std::vector<PathNode*>& kind = folder ? folders_ : EndsInZip(path.c_str()) ? zips_ : files_;
    kind.reserve(kind.size() + 1);  // so the push below cannot lose the node
    kind.push_back(new PathNode(std::move(path)));
}

}  // namespace picker
