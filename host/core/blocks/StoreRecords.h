// The playlist store's records and its three kinds of 64 KB pool blocks.
// They live in named shared memory that the engine side and the UI side map
// at addresses of their own, so records refer to each other only by 32-bit
// indices (block number and slot), never by pointers; -1 means none.
#pragma once

#include <cstdint>

#include "Abi.h"

namespace store {

constexpr int32_t kNone = -1;

constexpr int kBlockSize = 65536;

constexpr int kLinksPerBlock = 5461;
constexpr int kItemsPerBlock = 1489;
constexpr int kStringSlots = 512;

// Largest number of blocks per pool in one process's table.
constexpr int kMaxLinkBlocks = 16;
constexpr int kMaxItemBlocks = 1024;
constexpr int kMaxStringBlocks = 4096;

// String blocks count in UTF-16 units from the block start.
constexpr int kStringUnits = kBlockSize / 2;
constexpr int kStringTextStart = 1028;                          // first unit of the text area
constexpr int kStringTextUnits = kStringUnits - kStringTextStart;  // 31,740
constexpr int kMaxStringLength = kStringTextUnits - 1;          // 31,739 characters

// Slot entry of a string block: offset in bits 0-14, length (with the
// terminator) in bits 16-30, bit 31 set while the slot is free.
constexpr uint32_t kSlotOffsetMask = 0x7FFF;
constexpr int kSlotLengthShift = 16;
constexpr uint32_t kSlotLengthMask = 0x7FFF;
constexpr uint32_t kSlotFree = 0x80000000u;

constexpr uint32_t SlotEntry(uint32_t offset, uint32_t length) {
    return (offset & kSlotOffsetMask) | ((length & kSlotLengthMask) << kSlotLengthShift);
}
constexpr uint32_t SlotOffset(uint32_t entry) { return entry & kSlotOffsetMask; }
constexpr uint32_t SlotLength(uint32_t entry) { return (entry >> kSlotLengthShift) & kSlotLengthMask; }
constexpr bool SlotIsFree(uint32_t entry) { return (entry & kSlotFree) != 0; }

// Index encodings.
constexpr int32_t LinkIndex(int block, int slot) { return (block << 16) | slot; }
constexpr int32_t ItemIndex(int block, int slot) { return (block << 12) | slot; }
constexpr int32_t StringIndex(int block, int slot) { return (block << 12) | slot; }
constexpr int LinkBlockOf(int32_t index) { return index >> 16; }
constexpr int LinkSlotOf(int32_t index) { return index & 0xFFFF; }
constexpr int ItemBlockOf(int32_t index) { return index >> 12; }
constexpr int ItemSlotOf(int32_t index) { return index & 0xFFF; }
constexpr int StringBlockOf(int32_t index) { return index >> 12; }
constexpr int StringSlotOf(int32_t index) { return index & 0xFFF; }

}  // namespace store

#pragma pack(push, 1)

// A list head {first, last, count}; an empty list is {-1, -1, 0}. Records are
// chained through their next index.
struct StoreList {
    int32_t first;
    int32_t last;
    int32_t count;
};
ORVN_FIELD_AT(StoreList, first, 0);
ORVN_FIELD_AT(StoreList, last, 4);
ORVN_FIELD_AT(StoreList, count, 8);
ORVN_SIZE_IS(StoreList, 12);

// A list head kept in the link pool (the removed names of an entry, the
// children of a tree node); free while its count is negative.
using StoreLink = StoreList;

// Item use of bytes 16..43 of a StoreItem (itemList).
struct StoreItemFields {
    int32_t parentEntry;               // id of the parent entry, 0 or less: none
    uint8_t mediaKind[4];              // MediaKind
    uint8_t settings[16];              // 24: mode, 25: second setting, 26: layer flags,
                                       // 28: quality, 32: play time; kept as they are
    uint8_t flags;                     // bit 0 zip path, bit 1 short clip, bit 4 text2 is the path to play
    uint8_t mark;                      // the playlist manager's mark
    uint8_t reserved42;
    uint8_t flags43;                   // bit 0 sample item, bit 1 playerInfo0
};
ORVN_FIELD_AT(StoreItemFields, mediaKind, 4);
ORVN_FIELD_AT(StoreItemFields, settings, 8);
ORVN_FIELD_AT(StoreItemFields, flags, 24);
ORVN_FIELD_AT(StoreItemFields, mark, 25);
ORVN_FIELD_AT(StoreItemFields, flags43, 27);
ORVN_SIZE_IS(StoreItemFields, 28);

// Entry use of bytes 16..43 (entryList of an item playlist).
struct StoreEntryFields {
    uint16_t pathLength;               // UTF-16 units, set when the zip flag is clear
    uint8_t flags;                     // bit 0: the entry is a zip file
    uint8_t kindMask;                  // bit 0 video, bit 1 still/GIF/animation, bit 2 audio
    uint8_t reserved[24];
};
ORVN_FIELD_AT(StoreEntryFields, flags, 2);
ORVN_FIELD_AT(StoreEntryFields, kindMask, 3);
ORVN_SIZE_IS(StoreEntryFields, 28);

// The 44-byte record of playlist-list entries, entries, items, tree nodes and
// saved folder states. A negative id marks a free record.
struct StoreItem {
    int32_t next;                      // next record of its list; -1 ends it
    int32_t id;
    int32_t text;                      // string index of the first text; -1 none
    int32_t text2;                     // second text, link index or type, by use
    union {
        StoreItemFields item;
        StoreEntryFields entry;
        uint8_t data[28];
    };
};
ORVN_FIELD_AT(StoreItem, next, 0);
ORVN_FIELD_AT(StoreItem, id, 4);
ORVN_FIELD_AT(StoreItem, text, 8);
ORVN_FIELD_AT(StoreItem, text2, 12);
ORVN_FIELD_AT(StoreItem, item.parentEntry, 16);
ORVN_FIELD_AT(StoreItem, item.mediaKind, 20);
ORVN_FIELD_AT(StoreItem, item.settings, 24);
ORVN_FIELD_AT(StoreItem, item.flags, 40);
ORVN_FIELD_AT(StoreItem, item.mark, 41);
ORVN_FIELD_AT(StoreItem, item.flags43, 43);
ORVN_FIELD_AT(StoreItem, entry.pathLength, 16);
ORVN_FIELD_AT(StoreItem, entry.flags, 18);
ORVN_FIELD_AT(StoreItem, entry.kindMask, 19);
ORVN_SIZE_IS(StoreItem, 44);

// Pool block of StoreLink records ("mzkbl"); index = block << 16 | slot.
struct LinkBlock {
    StoreLink links[store::kLinksPerBlock];
    uint16_t handedOut;                // slots handed out so far (grows only)
    uint16_t freeCount;                // records freed and not yet reused
};
ORVN_FIELD_AT(LinkBlock, handedOut, 65532);
ORVN_FIELD_AT(LinkBlock, freeCount, 65534);
ORVN_SIZE_IS(LinkBlock, 65536);

// Pool block of StoreItem records ("mzkbi"); index = block << 12 | slot.
struct ItemBlock {
    StoreItem items[store::kItemsPerBlock];
    uint8_t reserved[16];
    uint16_t handedOut;
    uint16_t freeCount;
};
ORVN_FIELD_AT(ItemBlock, reserved, 65516);
ORVN_FIELD_AT(ItemBlock, handedOut, 65532);
ORVN_FIELD_AT(ItemBlock, freeCount, 65534);
ORVN_SIZE_IS(ItemBlock, 65536);

// Pool block of UTF-16 texts ("mzkbs"); index = block << 12 | slot. Texts
// are never moved; the space after nextFreeOffset is only ever consumed.
struct StringBlock {
    uint16_t slotCount;                // slots handed out, at most 512
    uint16_t freeSlots;                // slots currently free
    uint16_t nextFreeOffset;           // in units from the block start; 1,028 when new
    uint16_t freeSpace;                // units left after nextFreeOffset; 31,740 when new
    uint32_t slots[store::kStringSlots];
    wchar_t text[store::kStringTextUnits];  // unit kStringTextStart onwards
};
ORVN_FIELD_AT(StringBlock, slotCount, 0);
ORVN_FIELD_AT(StringBlock, freeSlots, 2);
ORVN_FIELD_AT(StringBlock, nextFreeOffset, 4);
ORVN_FIELD_AT(StringBlock, freeSpace, 6);
ORVN_FIELD_AT(StringBlock, slots, 8);
ORVN_FIELD_AT(StringBlock, text, 2 * store::kStringTextStart);
ORVN_SIZE_IS(StringBlock, 65536);

#pragma pack(pop)

static_assert(sizeof(wchar_t) == 2, "texts are UTF-16 units");
