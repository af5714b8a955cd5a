/*
 * Turns the bytes of an item playlist into records and back. The view Parse does the checking in
 * one forward pass with a single RecordReader, so each read depends on the ones before it having
 * used up exactly their bytes. The owning Parse runs that pass first and copies the texts only
 * once it has succeeded. Build drives a Writer in the same order as the reader: head, header,
 * settings, counts, entries with their removed names, items.
 */
#include "ItemPlaylistFile.h"

#include <algorithm>
#include <cstring>

#include "StoreRecords.h"

namespace itemfile {

namespace {

// A text the store could not take is as much a mismatch as a bad count:
// finding out while filling the store would leave it half loaded.
bool Storable(rec::RecordReader& r, const rec::TextView& text) {
    // Fail returns false, so a text that is too long both makes this false and marks the reader
    // failed.
    return text.length <= store::kMaxStringLength || r.Fail();
}

bool StorableText(rec::RecordReader& r, int units, rec::TextView& out) {
    return r.Text(units, out) && Storable(r, out);
}

int Length(const std::wstring& s) { return static_cast<int>(s.size()); }

// The first three units decide; none is read from a shorter text.
bool AbsolutePrefix(const wchar_t* p, size_t length) {
    // Setting bit 0x20 folds case: 'C' (0x43) becomes 'c' (0x63), while '[' becomes '{' and stays
    // outside the range. "C:\" and "C:/" pass, but "C:x" does not, as it depends on the drive's
    // current folder.
    if (length >= 3 && ((p[0] | 0x20) >= L'a' && (p[0] | 0x20) <= L'z') && p[1] == L':' &&
        (p[2] == L'\\' || p[2] == L'/'))
        return true;
    // The third unit must start a server name, so "\\s" passes and "\\\" does not.
    return length >= 3 && p[0] == L'\\' && p[1] == L'\\' && p[2] != L'\\';
}

bool IsAbsolutePath(const rec::TextView& path) {
    // The view's units may sit at an odd address, so they are copied out before being read as
    // wchar_t. For a shorter path the head stays zero and the length alone rejects it.
    wchar_t head[3] = {};
    if (path.length >= 3) memcpy(head, path.units, sizeof head);
    return AbsolutePrefix(head, static_cast<size_t>(path.length));
}

}  // namespace

bool IsAbsolutePath(const std::wstring& p) {
    return AbsolutePrefix(p.c_str(), p.size());
}

// On failure `out` may hold the records read so far, so a caller has to drop it.
bool Parse(const uint8_t* data, size_t size, PlaylistView& out) {
    rec::RecordReader r(data, size);
    out = PlaylistView();
    if (!r.Head(rec::kVersionItems)) return false;
    if (!r.Record(&out.header, sizeof(PlaylistHeader), true)) return false;
    out.header.name[260] = 0;  // a name without its terminator ends at the last unit
    // Unlike the header, settings may be shorter than the struct; the fields beyond the record's
    // length are then zero.
    if (!r.Record(&out.settings, sizeof(PlaylistSettings))) return false;
    PlaylistCounts counts;
    if (!r.Record(&counts, sizeof(PlaylistCounts))) return false;
    out.lastEntryId = counts.lastEntryId;
    out.lastItemId = counts.lastItemId;

    // The counts only bound the loops; every record must be present, so a
    // huge count ends at the end of the bytes, never in an allocation.
    for (int32_t e = 0; e < counts.entryCount; ++e) {
        EntryRecord er;
        // A short record leaves its missing fields zero, so one too short to hold an id fails the
        // id check below.
        if (!r.Record(&er, sizeof(EntryRecord))) return false;
        // Ids start at 1; the store takes a negative id for a free record.
        if (er.id < 1) return r.Fail();
        EntryView entry;
        entry.id = er.id;
        entry.flags = er.flags;
        entry.kindMask = er.kindMask;
        if (!StorableText(r, er.pathUnits, entry.path)) return false;
        // This also rejects an absent or empty path, which has fewer than three units.
        if (!IsAbsolutePath(entry.path)) return r.Fail();
        for (int32_t n = 0; n < er.removedCount; ++n) {
            rec::TextView name;
            if (!r.TextWithHeader(name) || !Storable(r, name)) return false;
            out.removed.push_back(name);
            // Counts the names really read, so a negative count in the record ends up as 0 and the
            // sum over all entries equals removed.size().
            ++entry.removedCount;
        }
        out.entries.push_back(entry);
    }
    // Room for as many items as the bytes left could hold, never more.
    if (counts.itemCount > 0)
        out.items.reserve(std::min<size_t>(static_cast<size_t>(counts.itemCount), (size - r.position()) / 36));
    // 36 above is the 4-byte record header plus the 32-byte ItemRecord; texts come on top of that.
    // The reserve only saves regrowth, and the loop does not rely on it.
    for (int32_t i = 0; i < counts.itemCount; ++i) {
        ItemRecord ir;
        if (!r.Record(&ir, sizeof(ItemRecord))) return false;
        if (ir.id < 1) return r.Fail();
        out.items.emplace_back();
        ItemView& item = out.items.back();
        item.id = ir.id;
        // The word 0x01000002 gives parent entry 2 and flags 1.
        item.parentEntryId = static_cast<int32_t>(ir.parentAndFlags & kParentMask);
        item.flags = static_cast<uint8_t>(ir.parentAndFlags >> kFlagsShift);
        memcpy(item.mediaKind, ir.mediaKind, 4);
        memcpy(item.settings, ir.settings, 16);
        // Path and title follow the record without headers of their own, so they must be read in
        // this order with the counts from the record.
        if (!StorableText(r, ir.pathUnits, item.path)) return false;
        if (!StorableText(r, ir.titleUnits, item.title)) return false;
        // Taken from the unit count and not from the text: an empty title is stored as 2 zero
        // units and counts as present, while 0 units means no title.
        item.hasTitle = ir.titleUnits != 0;
    }
    // Catches a negative item count: with -1 the loop never runs and 0 items differ from -1. A
    // negative entry count, in contrast, just means no entries.
    if (static_cast<int64_t>(out.items.size()) != counts.itemCount) return r.Fail();
    return r.ok();
}

// `out` is cleared first and filled only after the whole pass has succeeded, so a failure leaves
// it empty rather than partly loaded.
bool Parse(const uint8_t* data, size_t size, Playlist& out) {
    PlaylistView view;
    out = Playlist();
    if (!Parse(data, size, view)) return false;
    out.header = view.header;
    out.settings = view.settings;
    out.lastEntryId = view.lastEntryId;
    out.lastItemId = view.lastItemId;
    // Runs on across entries and is never reset: if the first entry has 2 removed names, it takes
    // 0 and 1 and the next entry starts at 2.
    size_t name = 0;
    for (const EntryView& e : view.entries) {
        Entry entry;
        entry.id = e.id;
        entry.flags = e.flags;
        entry.kindMask = e.kindMask;
        entry.path = rec::ToString(e.path);
        for (int32_t n = 0; n < e.removedCount; ++n) entry.removed.push_back(rec::ToString(view.removed[name++]));
        out.entries.push_back(std::move(entry));
    }
    out.items.reserve(view.items.size());
    for (const ItemView& i : view.items) {
        Item item;
        item.id = i.id;
        item.parentEntryId = i.parentEntryId;
        item.flags = i.flags;
        memcpy(item.mediaKind, i.mediaKind, 4);
        memcpy(item.settings, i.settings, 16);
        item.path = rec::ToString(i.path);
        item.title = rec::ToString(i.title);
        item.hasTitle = i.hasTitle;
        out.items.push_back(std::move(item));
    }
    return true;
}

// The counts go out as given, before anything they count, so the caller must know them up front
// and then make exactly that many Entry and Item calls.
void Writer::Begin(const PlaylistHeader& header, const PlaylistSettings& settings, const PlaylistCounts& counts) {
    w_.Head(rec::kVersionItems);
    w_.Record(&header, sizeof(header));
    w_.Record(&settings, sizeof(settings));
    w_.Record(&counts, sizeof(counts));
}

void Writer::Entry(int32_t id, uint8_t flags, uint8_t kindMask, const wchar_t* path, int pathLength,
                   int removedCount) {
    EntryRecord er;
    er.id = id;
    er.removedCount = removedCount;
    // The same unit count goes into the record and to TextUnitsOf, which keeps the reader in step.
    // A path of 5 characters takes 6 units, one of 6 takes 8.
    er.pathUnits = static_cast<uint16_t>(rec::TextUnits(pathLength, path != nullptr));
    er.flags = flags;
    er.kindMask = kindMask;
    w_.Record(&er, sizeof(er));
    w_.TextUnitsOf(path, pathLength, er.pathUnits);
}

// Must be called removedCount times right after its Entry, since the reader expects the names
// there.
void Writer::RemovedName(const wchar_t* name, int length) { w_.TextWithHeader(name, length); }

void Writer::Item(int32_t id, int32_t parentEntryId, uint8_t flags, const uint8_t mediaKind[4],
                  const uint8_t settings[16], const wchar_t* path, int pathLength, const wchar_t* title,
                  int titleLength) {
    ItemRecord ir;
    ir.id = id;
    // The mask keeps the parent id out of the flags byte: parent 5 with flags 1 becomes
    // 0x01000005.
    ir.parentAndFlags = (static_cast<uint32_t>(parentEntryId) & kParentMask) | (uint32_t{flags} << kFlagsShift);
    memcpy(ir.mediaKind, mediaKind, 4);
    ir.pathUnits = static_cast<uint16_t>(rec::TextUnits(pathLength, path != nullptr));
    ir.titleUnits = static_cast<uint16_t>(rec::TextUnits(titleLength, title != nullptr));
    memcpy(ir.settings, settings, 16);
    w_.Record(&ir, sizeof(ir));
    w_.TextUnitsOf(path, pathLength, ir.pathUnits);
    w_.TextUnitsOf(title, titleLength, ir.titleUnits);
}

// A title with hasTitle false is passed as null, which stores 0 units whatever its length, so the
// flag survives a round trip.
std::vector<uint8_t> Build(const Playlist& p) {
    Writer w;
    const PlaylistCounts counts = {static_cast<int32_t>(p.entries.size()), p.lastEntryId,
                                   static_cast<int32_t>(p.items.size()), p.lastItemId};
    w.Begin(p.header, p.settings, counts);
    for (const auto& e : p.entries) {
        w.Entry(e.id, e.flags, e.kindMask, e.path.c_str(), Length(e.path), static_cast<int>(e.removed.size()));
        for (const auto& name : e.removed) w.RemovedName(name.c_str(), Length(name));
    }
    for (const auto& i : p.items)
        w.Item(i.id, i.parentEntryId, i.flags, i.mediaKind, i.settings, i.path.c_str(), Length(i.path),
               i.hasTitle ? i.title.c_str() : nullptr, Length(i.title));
    // bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.bytes());
}

PlaylistHeader MakeHeader(const wchar_t* name, uint8_t type) {
    PlaylistHeader h = {};
    // A null name gives an empty one; the cleared record supplies the terminator.
    for (int i = 0; i < 259 && name && name[i]; ++i) h.name[i] = name[i];
    h.type = type;
    return h;
}

}  // namespace itemfile
