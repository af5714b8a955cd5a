// Heap lists of paths: the working lists of the folder scans and entry
// expansions (folders still to read), the picker and dropped files. Each
// list and node belongs to whoever made it.
#pragma once

#include <cstdint>
#include <string>

#include "MediaKind.h"

struct PathList;

struct PathNode {
    PathNode* next = nullptr;
    PathList* children = nullptr;     // a list of its own, or none
    std::wstring text;                // the path or name
    std::wstring text2;               // empty in every use so far
    MediaKind kind = {};
    uint32_t value = 0;
    uintptr_t tag = 0;                // defined by the list's user (a store index, a shell folder)
    uint8_t settings[16] = {};
    uint8_t flags = 0;

    PathNode() = default;
    explicit PathNode(const wchar_t* path) : text(path ? path : L"") {}
    explicit PathNode(std::wstring path) : text(std::move(path)) {}
    ~PathNode();
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;
};

struct PathList {
    PathNode* first = nullptr;
    PathNode* last = nullptr;
    int count = 0;
};

// Deletes every node (children first) and the list object.
void DeletePathList(PathList* list);
// The same, keeping the (now empty) list object.
void ClearPathList(PathList* list);
// Deletes one node with its children.
void DeletePathNode(PathNode* node);
// Unlinks the node at `index` and returns it (its next cleared), or null.
PathNode* PathListRemoveAt(PathList* list, int index);
void PathListAppend(PathList* list, PathNode* node);
void PathListPushFront(PathList* list, PathNode* node);

// The folders a walk has still to read, kept in a PathList so the walk never
// recurses: taken from the front, pushed at the front, so sub-folders pushed
// in ascending order are read greatest first, each before its siblings.
// Whatever is left is freed with the stack.
class FolderStack {
public:
    FolderStack(std::wstring root, uintptr_t tag) { Push(std::move(root), tag); }
    ~FolderStack() { ClearPathList(&list_); }
    FolderStack(const FolderStack&) = delete;
    FolderStack& operator=(const FolderStack&) = delete;

    bool empty() const { return list_.count == 0; }
    PathNode* Take() { return PathListRemoveAt(&list_, 0); }
    void Push(std::wstring path, uintptr_t tag = 0) {
        PathNode* node = new PathNode(std::move(path));
        node->tag = tag;
        PathListPushFront(&list_, node);
    }
    const PathList& nodes() const { return list_; }

private:
    PathList list_;
};
