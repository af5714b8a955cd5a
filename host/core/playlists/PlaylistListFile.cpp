/*
 * Reads and writes the list of playlist numbers as 16-byte records whose first four bytes carry
 * the value. Parse takes the count, then that many numbers, dropping repeats but keeping the order
 * of first appearance. One bad record empties the whole result.
 */
#include "PlaylistListFile.h"

#include <algorithm>
#include <cstring>

#include "RecordCodec.h"

namespace listfile {

namespace {
constexpr uint16_t kRecordSize = 16;

// A shorter record keeps the bytes of the previous one beyond its length.
bool ReadInto(rec::RecordReader& r, uint8_t (&area)[kRecordSize]) {
    // A length of 0 is valid and leaves the area untouched; one above 16 would overrun it and
    // fails.
    const int length = r.RecordHeader();
    if (length < 0) return false;
    if (length > kRecordSize) return r.Fail();
    return r.Read(area, static_cast<size_t>(length));
}

int32_t FirstWord(const uint8_t* area) {
    int32_t v;
    memcpy(&v, area, 4);
    return v;
}
}  // namespace

bool Parse(const uint8_t* data, size_t size, std::vector<int32_t>& numbers) {
    numbers.clear();
    rec::RecordReader r(data, size);
    uint8_t count[kRecordSize] = {};
    if (!r.Head(rec::kVersionPlaylistList) || !ReadInto(r, count)) return false;
    const int32_t n = FirstWord(count);
    // Lives outside the loop so that a short record can build on the one before. A zero-length
    // first record leaves 0 here, which is not a valid number and fails the list.
    uint8_t area[kRecordSize] = {};
    // A count of 0 or less gives an empty list and success.
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadInto(r, area)) break;
        const int32_t number = FirstWord(area);
        if (!ValidPlaylistNumber(number)) {
            r.Fail();
            break;
        }
        // A repeated number (a zero-length record repeats the one before)
        // would make two entries of one playlist.
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    }
    // Both breaks above leave the reader failed, so numbers gathered before the bad record are
    // discarded here.
    if (!r.ok()) numbers.clear();
    return r.ok();
}

std::vector<uint8_t> Build(const std::vector<int32_t>& numbers) {
    rec::RecordWriter w;
    w.Head(rec::kVersionPlaylistList);
    uint8_t area[kRecordSize] = {};
    const uint32_t n = static_cast<uint32_t>(numbers.size());
    memcpy(area, &n, 4);
    w.Record(area, kRecordSize);
    // Only the first four bytes change; the other twelve stay zero in each record.
    for (int32_t number : numbers) {
        memcpy(area, &number, 4);
        w.Record(area, kRecordSize);
    }
    return std::move(w.bytes());
}

}  // namespace listfile
