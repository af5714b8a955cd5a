/*
 * Turns a view record and its path into file bytes and back. Parse reads into locals and fills the
 * outputs only once the checks have passed, so a caller gets a complete state or a zeroed one.
 */
#include "ViewFile.h"

#include <cstring>

#include "RecordCodec.h"
#include "StoreRecords.h"

namespace viewfile {

bool Parse(const uint8_t* data, size_t size, ViewState& view, std::wstring& path) {
    rec::RecordReader r(data, size);
    ViewState v;
    std::wstring p;
    const bool read = r.Head(rec::kVersionView) && r.Record(&v, sizeof(ViewState)) &&
                      r.Text(v.savedPathLength, p) && !p.empty() &&
                      p.size() <= static_cast<size_t>(store::kMaxStringLength);  // what the store can hold
    if (!read) {
        memset(&view, 0, sizeof(view));
        path.clear();
        return false;
    }
    view = v;
    path = std::move(p);
    return true;
}

std::vector<uint8_t> Build(ViewState& view, const wchar_t* path, int pathLength) {
    // Set before Record copies the view, because Parse takes the length of the text from the
    // stored record.
    view.savedPathLength = static_cast<uint16_t>(rec::TextUnits(pathLength, path != nullptr));
    rec::RecordWriter w;
    w.Head(rec::kVersionView);
    w.Record(&view, sizeof(view));
    w.TextUnitsOf(path, pathLength, view.savedPathLength);
    return std::move(w.bytes());
}

}  // namespace viewfile
