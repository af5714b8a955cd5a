// The item playlist file (version 0x10003), which serves item, folder and
// zipped-folder playlists: header, settings and counts records, then the
// entries (folders or zip files with the names the user removed from them),
// then the items. Parsing goes into a scratch result so that a file that does
// not match in any field changes nothing; writing streams from the caller's
// records into one buffer that is written once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Abi.h"
#include "PlaylistRecords.h"
#include "RecordCodec.h"

#pragma pack(push, 1)

struct PlaylistCounts {
    int32_t entryCount;                // 0 or less: no entries
    int32_t lastEntryId;               // highest entry id given out
    int32_t itemCount;
    int32_t lastItemId;                // highest item id given out
};
ORVN_FIELD_AT(PlaylistCounts, lastEntryId, 4);
ORVN_FIELD_AT(PlaylistCounts, itemCount, 8);
ORVN_FIELD_AT(PlaylistCounts, lastItemId, 12);
ORVN_SIZE_IS(PlaylistCounts, 16);

struct EntryRecord {
    int32_t id;                        // 1 and up
    int32_t removedCount;
    uint16_t pathUnits;
    uint8_t flags;                     // bit 0: a zipped folder
    uint8_t kindMask;                  // bit 0 videos, bit 1 stills/GIFs/animations, bit 2 audio
};
ORVN_FIELD_AT(EntryRecord, removedCount, 4);
ORVN_FIELD_AT(EntryRecord, pathUnits, 8);
ORVN_FIELD_AT(EntryRecord, flags, 10);
ORVN_FIELD_AT(EntryRecord, kindMask, 11);
ORVN_SIZE_IS(EntryRecord, 12);

struct ItemRecord {
    int32_t id;
    uint32_t parentAndFlags;           // bits 0-23 parent entry id, bits 24-31 the item's flags byte
    uint8_t mediaKind[4];
    uint16_t pathUnits;
    uint16_t titleUnits;
    uint8_t settings[16];
};
ORVN_FIELD_AT(ItemRecord, parentAndFlags, 4);
ORVN_FIELD_AT(ItemRecord, mediaKind, 8);
ORVN_FIELD_AT(ItemRecord, pathUnits, 12);
ORVN_FIELD_AT(ItemRecord, titleUnits, 14);
ORVN_FIELD_AT(ItemRecord, settings, 16);
ORVN_SIZE_IS(ItemRecord, 32);

#pragma pack(pop)

namespace itemfile {

constexpr uint32_t kParentMask = 0x00FFFFFFu;
constexpr int kFlagsShift = 24;
constexpr uint8_t kEntryZip = 1;
constexpr uint8_t kAllKinds = 7;

// A playlist's records with their texts as `Text`: owned strings for the
// writers and tests; views into the file's bytes for the reader, so that a
// large file costs no allocation per text.
template <class Text>
struct EntryOf {
    int32_t id = 0;
    uint8_t flags = 0;
    uint8_t kindMask = 0;
    Text path;
};

template <class Text>
struct ItemOf {
    int32_t id = 0;
    int32_t parentEntryId = 0;
    uint8_t flags = 0;
    uint8_t mediaKind[4] = {};
    uint8_t settings[16] = {};
    Text path;
    Text title;
    bool hasTitle = true;  // false: written (and read) with titleUnits 0
};

template <class EntryT, class ItemT>
struct PlaylistOf {
    PlaylistHeader header = {};
    PlaylistSettings settings = {};
    int32_t lastEntryId = 0;
    int32_t lastItemId = 0;
    std::vector<EntryT> entries;
    std::vector<ItemT> items;
};

struct Entry : EntryOf<std::wstring> {
    std::vector<std::wstring> removed;
};

struct Item : ItemOf<std::wstring> {};

struct Playlist : PlaylistOf<Entry, Item> {};

// The views stay valid while the bytes they were read from do. The removed
// names of all entries are in one run, each entry taking the next
// removedCount of them.
struct EntryView : EntryOf<rec::TextView> {
    int32_t removedCount = 0;
};

struct ItemView : ItemOf<rec::TextView> {};

struct PlaylistView : PlaylistOf<EntryView, ItemView> {
    std::vector<rec::TextView> removed;
};

// True when the bytes are a whole item playlist; `out` is complete then and
// not to be used otherwise. Besides the framing's bounds, an entry or item id
// below 1, an entry path that is empty or not absolute, a text the store
// cannot hold, or an item count that differs from the items present is a
// mismatch.
bool Parse(const uint8_t* data, size_t size, PlaylistView& out);
// The same, with the texts copied out of the bytes.
bool Parse(const uint8_t* data, size_t size, Playlist& out);

// Streams a file: Begin, then every entry with its removed names, then
// every item, in the order of the counts given to Begin.
class Writer {
public:
    void Begin(const PlaylistHeader& header, const PlaylistSettings& settings, const PlaylistCounts& counts);
    void Entry(int32_t id, uint8_t flags, uint8_t kindMask, const wchar_t* path, int pathLength, int removedCount);
    void RemovedName(const wchar_t* name, int length);
    // Null texts are absent (N = 0).
    void Item(int32_t id, int32_t parentEntryId, uint8_t flags, const uint8_t mediaKind[4], const uint8_t settings[16],
              const wchar_t* path, int pathLength, const wchar_t* title, int titleLength);

    std::vector<uint8_t>& bytes() { return w_.bytes(); }
    void Reserve(size_t bytes) { w_.bytes().reserve(bytes); }

private:
    rec::RecordWriter w_;
};

std::vector<uint8_t> Build(const Playlist& playlist);

// A header record as the writers of new files make it: cleared, at most 259
// characters of the name (the terminator always written) and the type.
PlaylistHeader MakeHeader(const wchar_t* name, uint8_t type);

// Drive-letter or UNC paths; anything else would be expanded relative to
// the current drive or folder.
bool IsAbsolutePath(const std::wstring& path);

}  // namespace itemfile
