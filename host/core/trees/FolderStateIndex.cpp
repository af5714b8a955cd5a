/*
 * Turns the linked list of saved states into hash maps, so that a path finds its own state and
 * those above it by looking up parts of its text. The constructor walks the list once and threads
 * the states into chains, one set by folder and one by recorded head. A look-up cuts the path at
 * its last separator and asks CoversOfFolder, which keeps its last answer for the next file of the
 * same folder. Look-ups therefore change the index, and one index must not serve two threads at
 * once.
 */
#include "FolderStateIndex.h"

#include <algorithm>

#include "TreeRecords.h"
#include "cStoreCore.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The part of `path` up to and with its last separator; empty when it has none.
std::wstring_view FolderOf(std::wstring_view path) {
    // Testing k before the decrement lets the unsigned index stop at 0 without wrapping: "C:\a\b"
    // gives "C:\a\".
    for (size_t k = path.size(); k-- > 0;)
        if (IsSeparator(path[k])) return path.substr(0, k + 1);
    return std::wstring_view();
}

}  // namespace

// Chains run through one shared vector by index, not by pointer, so they survive its reallocation.
// Appending at the tail keeps each chain in list order.
template <class T>
void FolderStateIndex::Link(std::vector<T>& all, Chain& chain, T entry) {
    const int index = static_cast<int>(all.size());
    all.push_back(entry);
    if (chain.last >= 0) all[static_cast<size_t>(chain.last)].next = index;
    else chain.first = index;
    chain.last = index;
    ++chain.count;
}

FolderStateIndex::FolderStateIndex(cStoreCore& store, const StoreList& states) {
    const size_t expected = states.count > 0 ? static_cast<size_t>(states.count) : 0;
    exact_.reserve(expected);
    exactByFolder_.reserve(expected);
    byHead_.reserve(expected);
    named_.reserve(expected);
    entries_.reserve(expected);
    int position = 0;
    for (int32_t i = states.first, n = states.count; i >= 0 && n > 0; --n, ++position) {
        StoreItem* s = store.GetItem(i);
        // Read before the skips below, so that a state without text or with an unusable length
        // still moves the walk on.
        i = s->next;
        const wchar_t* p = store.GetString(s->text);
        if (!p) continue;
        ++states_;
        const std::wstring_view text(p);
        if (exact_.emplace(text, s).second) {  // the first of equal paths stays
            const std::wstring_view folder = FolderOf(text);
            Link(named_, exactByFolder_[folder], Named{text.substr(folder.size()), s, -1});
        }
        // A recorded length beyond the text compares its terminator with a
        // unit of the longer path: such a state covers nothing.
        const int32_t length = tree::SavedPathLength(s);
        if (length < 0 || static_cast<size_t>(length) > text.size()) continue;
        // Unlike exact_, this takes every one of several equal paths, since ForEachCover must
        // visit them all.
        Link(entries_, byHead_[text.substr(0, static_cast<size_t>(length))], Entry{position, s, -1});
        if (headLengths_.size() <= static_cast<size_t>(length)) headLengths_.resize(static_cast<size_t>(length) + 1);
        headLengths_[static_cast<size_t>(length)] = true;
    }
}

void FolderStateIndex::Covers(std::wstring_view path, size_t headLimit, std::vector<Entry>& out) const {
    out.clear();
    const size_t last = std::min(headLimit, headLengths_.empty() ? 0 : headLengths_.size() - 1);
    for (size_t length = 0; length <= last && !headLengths_.empty(); ++length) {
        if (!headLengths_[length]) continue;
        // For "C:\Music\" the lengths 2, 3, 8 and 9 pass these two tests; a head such as "C:\Mus"
        // does not, as it ends inside a name.
        const bool separatorNext = length < path.size() && IsSeparator(path[length]);
        const bool separatorLast = length > 0 && IsSeparator(path[length - 1]);
        if (!separatorNext && !separatorLast) continue;
        const auto found = byHead_.find(path.substr(0, length));
        if (found == byHead_.end()) continue;
        for (int e = found->second.first; e >= 0; e = entries_[static_cast<size_t>(e)].next)
            out.push_back(entries_[static_cast<size_t>(e)]);
    }
    // Matches were gathered by head length, shortest first; callers need list order, where a
    // longer head may come earlier.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.position < b.position; });
}

const std::vector<FolderStateIndex::Entry>& FolderStateIndex::CoversOfFolder(std::wstring_view folder) {
    if (haveLast_ && folder == lastFolder_) return lastCovers_;
    lastFolder_.assign(folder);
    // If the search below throws, the new folder name must not stay paired with the old answer.
    haveLast_ = false;  // until both are known again
    const auto exact = exactByFolder_.find(folder);
    // The pointer stays good because the map is not changed after the constructor.
    lastExact_ = exact == exactByFolder_.end() ? nullptr : &exact->second;
    // Every head of a path in this folder that ends at a separator lies
    // within the folder's part, the one after its last separator included.
    Covers(folder, folder.size(), lastCovers_);
    haveLast_ = true;
    return lastCovers_;
}

FolderStateIndex::Found FolderStateIndex::Lookup(std::wstring_view path) {
    Found found;
    if (states_ == 0) return found;
    const std::wstring_view folder = FolderOf(path);
    // Must come before lastExact_ is read: this call sets it for the folder.
    const std::vector<Entry>& covers = CoversOfFolder(folder);
    if (lastExact_) {
        // A folder's own states are few; many go through the whole-path map.
        constexpr int kCompared = 8;
        if (lastExact_->count <= kCompared) {
            const std::wstring_view name = path.substr(folder.size());
            for (int e = lastExact_->first; e >= 0; e = named_[static_cast<size_t>(e)].next)
                if (named_[static_cast<size_t>(e)].name == name) {
                    found.exact = named_[static_cast<size_t>(e)].state;
                    break;
                }
        } else {
            const auto e = exact_.find(path);
            if (e != exact_.end()) found.exact = e->second;
        }
    }
    if (path.empty()) return found;
    if (IsSeparator(path.back())) {
        // Heads are proper: the path's own last unit cannot end one.
        std::vector<Entry> own;
        // The kept answer does not fit here, as it counts the folder itself: for "C:\a\" the state
        // "C:\a" covers, but "C:\a\" is the path's own.
        Covers(path, path.size() - 1, own);
        if (!own.empty()) found.firstCover = own.front().state;
    } else if (!covers.empty()) {
        found.firstCover = covers.front().state;
    }
    return found;
}

StoreItem* FolderStateIndex::Exact(std::wstring_view path) { return Lookup(path).exact; }

StoreItem* FolderStateIndex::FirstCover(std::wstring_view path) { return Lookup(path).firstCover; }

void FolderStateIndex::ForEachCover(std::wstring_view path, const std::function<void(StoreItem*)>& visit) {
    if (states_ == 0 || path.empty()) return;
    // A copy, so that visit may look up other paths here without changing the list being walked.
    std::vector<Entry> covers;
    if (IsSeparator(path.back())) Covers(path, path.size() - 1, covers);
    else covers = CoversOfFolder(FolderOf(path));
    for (const Entry& e : covers) visit(e.state);
}
