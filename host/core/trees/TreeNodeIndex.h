// The folder and file nodes of the current folder tree by their ids, so the
// page's questions about one node (its name, its flags, its children) do
// not walk the node lists. Used under a hold of the store lock. The index
// remembers the lists' heads and the last ids it was made from and is made
// anew when they changed; every hit is checked against the record it names
// (a live record of that id and kind); a failed check makes it anew once,
// so a stale index never hands out another record.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "StoreRecords.h"

class cStoreCore;

class TreeNodeIndex {
public:
    // Forgets every entry: the next look-up makes the index anew.
    void Drop() { built_ = false; }
    bool built() const { return built_; }

    // The folder node (file node) with this id, or null; `index` gets its
    // store index when found.
    StoreItem* Folder(cStoreCore& store, int32_t id, int32_t* index = nullptr);
    StoreItem* File(cStoreCore& store, int32_t id, int32_t* index = nullptr);

    // How often the index was made (for tests and benchmarks).
    int builds() const { return builds_; }

private:
    struct Key {
        StoreList folders, files;
        int32_t lastEntryId, lastItemId;
        bool operator==(const Key& o) const;
    };
    Key KeyOf(cStoreCore& store) const;
    void Build(cStoreCore& store);
    StoreItem* Find(cStoreCore& store, bool folder, int32_t id, int32_t* index, bool* stale);
    StoreItem* Checked(cStoreCore& store, bool folder, int32_t id, int32_t* index);

    // Ids to store indices: by position while the ids are dense (a scan
    // hands them out from 1), else by hash.
    struct Map {
        std::vector<int32_t> dense;  // -1: no node of that id
        std::unordered_map<int32_t, int32_t> sparse;
        void Fill(cStoreCore& store, const StoreList& list);
        int32_t Find(int32_t id) const;
    };

    bool built_ = false;
    int builds_ = 0;
    Key key_{};
    Map folders_, files_;
};
