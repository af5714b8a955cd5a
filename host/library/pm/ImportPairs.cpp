#include "ImportPairs.h"

namespace importpairs {

namespace {

// Reads one field up to its asterisk; `pos` ends after the asterisk.
Error ReadField(const uint16_t* units, uint32_t count, uint32_t* pos, std::wstring* field) {
    uint32_t start = *pos;
    uint32_t i = start;
    while (i < count && units[i] != 0 && units[i] != L'*') ++i;
    // Length is tested before the terminator, so 259 units is the longest field accepted and 260
    // units without an asterisk report kFieldTooLong.
    if (i - start >= kFieldLimit) return Error::kFieldTooLong;
    if (i >= count || units[i] != L'*') return Error::kUnterminated;
    field->assign(reinterpret_cast<const wchar_t*>(units + start), i - start);
    *pos = i + 1;
    return Error::kNone;
}

}  // namespace

Error Parse(const void* data, uint32_t bytes, std::vector<Pair>* out) {
    out->clear();
    if (bytes == 0) return Error::kNone;
    if (!data) return Error::kNoData;
    if (bytes % 2 != 0) return Error::kOddSize;
    const uint16_t* units = static_cast<const uint16_t*>(data);
    uint32_t count = bytes / 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (units[i] == 0) {
            count = i;
            break;
        }
    }
    std::vector<Pair> pairs;
    uint32_t pos = 0;
    while (pos < count) {
        Pair pair;
        // The asterisk that ends field A is found before it is unscrambled.
        Error e = ReadField(units, count, &pos, &pair.path);
        if (e == Error::kNone) e = ReadField(units, count, &pos, &pair.title);
        if (e != Error::kNone) return e;
        if (pair.path.empty()) return Error::kEmptyPath;
        for (wchar_t& c : pair.path) c = static_cast<wchar_t>(c ^ kImportScramble);
        pairs.push_back(std::move(pair));
    }
    *out = std::move(pairs);
    return Error::kNone;
}

}  // namespace importpairs
