// The folder-tree playlist file (version 0x10004): header, settings and
// counts records, then the root folders and the saved folder states. The
// tree itself is not stored; it is scanned anew on every load.
#pragma once

#include <cstdint>
#include <vector>

#include "Abi.h"
#include "PlaylistRecords.h"
#include "RecordCodec.h"

#pragma pack(push, 1)

struct TreeCounts {
    uint32_t rootCount;
    uint32_t stateCount;
    uint8_t kindMask;                  // bit 0 videos, bit 1 stills/GIFs/animations, bit 2 audio
    uint8_t reserved[23];
};
ORVN_FIELD_AT(TreeCounts, stateCount, 4);
ORVN_FIELD_AT(TreeCounts, kindMask, 8);
ORVN_SIZE_IS(TreeCounts, 32);

struct RootRecord {
    uint16_t pathUnits;
    uint8_t reserved[6];
};
ORVN_SIZE_IS(RootRecord, 8);

struct StateRecord {
    uint16_t pathUnits;
    uint16_t reserved;
    uint8_t state[16];                 // laid out as an item's 16 setting bytes
};
ORVN_FIELD_AT(StateRecord, state, 4);
ORVN_SIZE_IS(StateRecord, 20);

#pragma pack(pop)

namespace treefile {

constexpr uint8_t kNewKindMask = 3;    // a new tree plays videos and still images, not audio

struct StateView {
    rec::TextView path;
    uint8_t state[16] = {};
};

// The texts are views into the bytes parsed.
struct TreeView {
    PlaylistHeader header = {};
    PlaylistSettings settings = {};
    TreeCounts counts = {};
    std::vector<rec::TextView> roots;
    std::vector<StateView> states;
};

// True when the bytes are a whole tree file: the head, a header record of
// exactly 524 bytes, settings and counts records of at most 32, and as many
// roots and states as counted, each path at most 32,767 units and short
// enough for the store.
bool Parse(const uint8_t* data, size_t size, TreeView& out);

class Writer {
public:
    void Begin(const PlaylistHeader& header, const PlaylistSettings& settings, const TreeCounts& counts);
    void Root(const wchar_t* path, int length);
    void State(const wchar_t* path, int length, const uint8_t state[16]);
    std::vector<uint8_t>& bytes() { return w_.bytes(); }

private:
    rec::RecordWriter w_;
};

}  // namespace treefile
