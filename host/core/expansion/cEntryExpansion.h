// Expanding an entry of an item playlist (a folder or a zip file) into items
// of the current item list: its media files of the entry's kinds, in the
// walks' order, inserted together after the items that were there before.
// Runs with the store lock held exclusively by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Result.h"
#include "StopSignal.h"
#include "StoreRecords.h"

class cStoreCore;
class ZipSource;
struct EngineSharedBlock;

class cEntryExpansion {
public:
    cEntryExpansion(cStoreCore& store, StopSignal stopRequest);

    // 0, 0x80040101 when the stop request ended it, or 0x80040103 when the
    // store would give no more records within its budget (what was added
    // stays either way). Unless `isNew`, files already listed under the
    // entry or among its removed names are not added again. A file whose
    // path the store cannot hold is left out.
    Result ExpandFolder(StoreItem* entry, bool isNew);
    // The same for a zip file, listed by `first` or, where that offers no
    // zip folder, by `fallback`. A zip nobody can open adds nothing.
    Result ExpandZip(StoreItem* entry, bool isNew, ZipSource& first, ZipSource& fallback);

private:
    bool Stopped() const { return stop_.Raised(); }
    // Notes the entry, the insert position and (unless new) what it holds.
    void Begin(StoreItem* entry, bool isNew);
    bool Known(std::wstring_view relative) const;
    enum class Added { kYes, kLeftOut, kStoreFull };
    // Inserts an item before every item this expansion added so far; an
    // item whose texts cannot all be stored is not kept (its records are
    // freed): left out when its path is too long, else the store is full.
    Added Insert(std::wstring_view relative, const uint8_t kind[4], uint8_t flags);

    cStoreCore& store_;
    EngineSharedBlock* shared_;
    StopSignal stop_;
    int32_t entryId_ = 0;
    int32_t before_ = store::kNone;    // the record the new items follow; -1: the front
    bool checkKnown_ = false;
    // Views of the store's own texts, which stay put while the lock is held.
    std::unordered_set<std::wstring_view> known_;
};
