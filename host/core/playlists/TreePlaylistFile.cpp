/*
 * Reads and writes the folder-tree playlist as a run of fixed-size records, with the path text of
 * a root or state right behind its own record. Parse walks the bytes once through a single
 * RecordReader and, on failure, leaves in the output whatever was read so far. The Writer must be
 * driven in file order: Begin, then as many Root calls as rootCount says, then as many State calls
 * as stateCount says.
 */
#include "TreePlaylistFile.h"

#include <cstring>

#include "StoreRecords.h"

namespace treefile {

namespace {

// Roots and states alike: at most 32,767 units (the reader's bound) and
// no longer than the store can hold.
bool PathText(rec::RecordReader& r, int units, rec::TextView& out) {
    // The store's limit is tested after the read, and a longer path is reported through the
    // reader's own Fail.
    return r.Text(units, out) && (out.length <= store::kMaxStringLength || r.Fail());
}

}  // namespace

bool Parse(const uint8_t* data, size_t size, TreeView& out) {
    rec::RecordReader r(data, size);
    out = TreeView();
    if (!r.Head(rec::kVersionTree) || !r.Record(&out.header, sizeof(PlaylistHeader), true) ||
        !r.Record(&out.settings, sizeof(PlaylistSettings)) || !r.Record(&out.counts, sizeof(TreeCounts)))
        return false;
    // The name comes from the file and may lack its terminator, so the last position is forced to
    // zero.
    out.header.name[260] = 0;
    // The counts only bound the loops: a count beyond the records present
    // ends at the end of the bytes.
    for (uint32_t i = 0; i < out.counts.rootCount; ++i) {
        RootRecord root;
        rec::TextView path;
        if (!r.Record(&root, sizeof root) || !PathText(r, root.pathUnits, path)) return false;
        out.roots.push_back(path);
    }
    for (uint32_t i = 0; i < out.counts.stateCount; ++i) {
        StateRecord state;
        StateView view;
        if (!r.Record(&state, sizeof state) || !PathText(r, state.pathUnits, view.path)) return false;
        memcpy(view.state, state.state, sizeof view.state);
        out.states.push_back(view);
    }
    return r.ok();
}

void Writer::Begin(const PlaylistHeader& header, const PlaylistSettings& settings, const TreeCounts& counts) {
    w_.Head(rec::kVersionTree);
    w_.Record(&header, sizeof header);
    w_.Record(&settings, sizeof settings);
    w_.Record(&counts, sizeof counts);
}

void Writer::Root(const wchar_t* path, int length) {
    RootRecord root = {};
    // The same count goes into the record and to TextUnitsOf, so the reader finds the next record
    // where the text ends.
    root.pathUnits = static_cast<uint16_t>(rec::TextUnits(length, path != nullptr));
    w_.Record(&root, sizeof root);
    w_.TextUnitsOf(path, length, root.pathUnits);
}

void Writer::State(const wchar_t* path, int length, const uint8_t state[16]) {
    StateRecord record = {};
    record.pathUnits = static_cast<uint16_t>(rec::TextUnits(length, path != nullptr));
    memcpy(record.state, state, sizeof record.state);
    w_.Record(&record, sizeof record);
    w_.TextUnitsOf(path, length, record.pathUnits);
}

}  // namespace treefile
