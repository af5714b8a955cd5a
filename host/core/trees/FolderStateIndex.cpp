#include "FolderStateIndex.h"

#include <algorithm>

#include "TreeRecords.h"
#include "cStoreCore.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The part of `path` up to and with its last separator; empty when it has none.
std::wstring_view FolderOf(std::wstring_view path) {
    for (size_t k = path.size(); k-- > 0;)
        if (IsSeparator(path[k])) return path.substr(0, k + 1);
    return std::wstring_view();
}

}  // namespace

FolderStateIndex::FolderStateIndex(cStoreCore& store, const StoreList& states) {
    int position = 0;
    for (int32_t i = states.first, n = states.count; i >= 0 && n > 0; --n, ++position) {
        StoreItem* s = store.GetItem(i);
        i = s->next;
        const wchar_t* p = store.GetString(s->text);
        if (!p) continue;
        ++states_;
        const std::wstring_view text(p);
        exact_.emplace(text, s);  // the first of equal paths stays
        exactFolders_.insert(FolderOf(text));
        // A recorded length beyond the text compares its terminator with a
        // unit of the longer path: such a state covers nothing.
        const int32_t length = tree::SavedPathLength(s);
        if (length < 0 || static_cast<size_t>(length) > text.size()) continue;
        byHead_[text.substr(0, static_cast<size_t>(length))].push_back(Entry{position, s});
        if (headLengths_.size() <= static_cast<size_t>(length)) headLengths_.resize(static_cast<size_t>(length) + 1);
        headLengths_[static_cast<size_t>(length)] = true;
    }
}

void FolderStateIndex::Covers(std::wstring_view path, size_t headLimit, std::vector<Entry>& out) const {
    out.clear();
    const size_t last = std::min(headLimit, headLengths_.empty() ? 0 : headLengths_.size() - 1);
    for (size_t length = 0; length <= last && !headLengths_.empty(); ++length) {
        if (!headLengths_[length]) continue;
        const bool separatorNext = length < path.size() && IsSeparator(path[length]);
        const bool separatorLast = length > 0 && IsSeparator(path[length - 1]);
        if (!separatorNext && !separatorLast) continue;
        const auto found = byHead_.find(path.substr(0, length));
        if (found != byHead_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.position < b.position; });
}

const std::vector<FolderStateIndex::Entry>& FolderStateIndex::CoversOfFolder(std::wstring_view folder) {
    if (haveLast_ && folder == lastFolder_) return lastCovers_;
    lastFolder_.assign(folder);
    haveLast_ = false;  // until both are known again
    lastHasExact_ = exactFolders_.count(folder) != 0;
    // Every head of a path in this folder that ends at a separator lies
    // within the folder's part, the one after its last separator included.
    Covers(folder, folder.size(), lastCovers_);
    haveLast_ = true;
    return lastCovers_;
}

StoreItem* FolderStateIndex::Exact(std::wstring_view path) {
    if (states_ == 0) return nullptr;
    CoversOfFolder(FolderOf(path));
    if (!lastHasExact_) return nullptr;
    const auto found = exact_.find(path);
    return found == exact_.end() ? nullptr : found->second;
}

StoreItem* FolderStateIndex::FirstCover(std::wstring_view path) {
    if (states_ == 0 || path.empty()) return nullptr;
    if (IsSeparator(path.back())) {
        // Heads are proper: the path's own last unit cannot end one.
        std::vector<Entry> covers;
        Covers(path, path.size() - 1, covers);
        return covers.empty() ? nullptr : covers.front().state;
    }
    const std::vector<Entry>& covers = CoversOfFolder(FolderOf(path));
    return covers.empty() ? nullptr : covers.front().state;
}

void FolderStateIndex::ForEachCover(std::wstring_view path, const std::function<void(StoreItem*)>& visit) {
    if (states_ == 0 || path.empty()) return;
    std::vector<Entry> covers;
    if (IsSeparator(path.back())) Covers(path, path.size() - 1, covers);
    else covers = CoversOfFolder(FolderOf(path));
    for (const Entry& e : covers) visit(e.state);
}
