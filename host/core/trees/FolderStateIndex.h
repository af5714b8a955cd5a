// Saved folder states by path, for looking up many files at once (the item
// list of a folder tree): a file asks only for the heads of its own path
// that end at a separator, instead of every state being compared with it.
// Made under the store lock from the state list and used while the lock is
// held: it keeps views of the store's own texts, which stay put meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "StoreRecords.h"

class cStoreCore;

class FolderStateIndex {
public:
    FolderStateIndex(cStoreCore& store, const StoreList& states);

    bool empty() const { return states_ == 0; }

    // Both look-ups of one path at once: its own state and the first that
    // covers it (see below).
    struct Found {
        StoreItem* exact = nullptr;
        StoreItem* firstCover = nullptr;
    };
    Found Lookup(std::wstring_view path);

    // The state whose path is exactly `path` (the first of equal paths), or
    // null.
    StoreItem* Exact(std::wstring_view path);
    // The first state in list order that covers `path`: a proper head of it
    // that ends at a separator (the state's own last unit or the path's next
    // one); a state with an empty path covers every path that begins with a
    // separator. Null when none does.
    StoreItem* FirstCover(std::wstring_view path);
    // Every state that covers `path`, in list order.
    void ForEachCover(std::wstring_view path, const std::function<void(StoreItem*)>& visit);

private:
    struct Entry {
        int position;          // in the state list
        StoreItem* state;
        int next;              // the next entry of the same head, -1 none
    };
    struct Named {
        std::wstring_view name;  // the path after its folder's part
        StoreItem* state;
        int next;                // the next state of the same folder, -1 none
    };
    struct Chain {
        int first = -1, last = -1, count = 0;
    };
    template <class T> static void Link(std::vector<T>& all, Chain& chain, T entry);
    // The states covering every path whose part up to its last separator is
    // `folder` (given with that separator) and that goes on after it.
    const std::vector<Entry>& CoversOfFolder(std::wstring_view folder);
    void Covers(std::wstring_view path, size_t headLimit, std::vector<Entry>& out) const;

    int states_ = 0;
    // By the whole text of the path, the first of equal paths.
    std::unordered_map<std::wstring_view, StoreItem*> exact_;
    // Those states again by the part of their path up to its last
    // separator, so that a file compares its name with its own folder's few
    // states, or looks nothing up when the folder has none.
    std::vector<Named> named_;
    std::unordered_map<std::wstring_view, Chain> exactByFolder_;
    // Every state by the path's first `length` units (its recorded length),
    // in list order.
    std::vector<Entry> entries_;
    std::unordered_map<std::wstring_view, Chain> byHead_;
    std::vector<bool> headLengths_;      // lengths some state has

    // The last folder asked for: files come folder by folder.
    std::wstring lastFolder_;
    bool haveLast_ = false;
    const Chain* lastExact_ = nullptr;
    std::vector<Entry> lastCovers_;
};
