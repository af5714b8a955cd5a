/*
 * Handles singly linked lists with a tail pointer and count, whose nodes own child lists. Clearing
 * loops along siblings but recurses through node destructors into children. A linked node belongs
 * to its list until removal returns it to the caller.
 */
#include "PathList.h"

PathNode::~PathNode() { DeletePathList(children); }

void ClearPathList(PathList* list) {
    if (!list) return;
    // Iterative, so a long list never deepens the call stack.
    for (PathNode* n = list->first; n;) {
        PathNode* next = n->next;
        delete n;
        n = next;
    }
    *list = PathList();
}

void DeletePathList(PathList* list) {
    ClearPathList(list);
    delete list;
}

void DeletePathNode(PathNode* node) { delete node; }

PathNode* PathListRemoveAt(PathList* list, int index) {
    if (!list || index < 0 || index >= list->count) return nullptr;
    PathNode* previous = nullptr;
    PathNode* n = list->first;
    for (int i = 0; i < index && n; ++i) {
        previous = n;
        n = n->next;
    }
    if (!n) return nullptr;
    (previous ? previous->next : list->first) = n->next;
    // Removing the only node leaves previous null, so last becomes null and the next append sets
    // first again.
    if (list->last == n) list->last = previous;
    n->next = nullptr;
    --list->count;
    return n;
}

void PathListAppend(PathList* list, PathNode* node) {
    node->next = nullptr;
    (list->last ? list->last->next : list->first) = node;
    list->last = node;
    ++list->count;
}

void PathListPushFront(PathList* list, PathNode* node) {
    node->next = list->first;
    list->first = node;
    // In an empty list the new node is also the tail.
    if (!list->last) list->last = node;
    ++list->count;
}
