#include "FolderListing.h"

#include <windows.h>

#include "Handles.h"
#include "PathJoin.h"

namespace folderlist {

namespace {

bool Stopped(const StopSignal& stop) { return stop.Raised(); }

bool IsDotName(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }

// The folder's path after every link on the way, or empty.
std::wstring RealPath(const std::wstring& path) {
    // Asking for no access rights is enough to query the path, and a folder can only be opened
    // with FILE_FLAG_BACKUP_SEMANTICS.
    const UniqueHandle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return std::wstring();
    std::wstring out(pathjoin::kMaxPathChars, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h.get(), &out[0], static_cast<DWORD>(out.size()), VOLUME_NAME_DOS);
    // When the buffer is too small the call returns the size it needs, so a result at or above the
    // buffer's size is a failure too.
    if (n == 0 || n >= out.size()) return std::wstring();
    out.resize(n);
    return out;
}

bool SameText(const wchar_t* a, int an, const wchar_t* b, int bn) {
    return CompareStringOrdinal(a, an, b, bn, TRUE) == CSTR_EQUAL;
}

// `path` is `folder` or lies below it.
bool EqualOrBelow(const std::wstring& path, const std::wstring& folder) {
    // The character after the prefix must be a separator, so C:\ab is not below C:\a. A folder
    // that already ends in a backslash, such as a drive root, needs no further one.
    if (folder.empty() || path.size() < folder.size()) return false;
    if (!SameText(path.c_str(), static_cast<int>(folder.size()), folder.c_str(), static_cast<int>(folder.size())))
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

}  // namespace

// The mask's bits combine: 5 takes videos and audio but no images. Zip files, web links and
// unknown media are refused under every mask.
bool KindMaskAccepts(uint8_t mask, uint8_t media) {
    switch (media) {
    case MEDIA_VIDEO: return (mask & 1) != 0;
    case MEDIA_IMAGE:
    case MEDIA_GIF:
    case MEDIA_ANIMATION: return (mask & 2) != 0;
    case MEDIA_AUDIO: return (mask & 4) != 0;
    default: return false;
    }
}

bool LinkGuard::Admit(const std::wstring& folder, const std::wstring& link) {
    const std::wstring target = RealPath(link);
    if (target.empty()) return false;  // a dangling link lists nothing anyway
    // The root is resolved when the first link turns up, so a walk without links never pays for
    // it.
    if (!rootResolved_) {
        rootResolved_ = true;
        const std::wstring root = RealPath(root_);
        if (!root.empty()) entered_.push_back(root);
    }
    for (const std::wstring& e : entered_)
        if (SameText(e.c_str(), static_cast<int>(e.size()), target.c_str(), static_cast<int>(target.size())))
            return false;
    // The folder and each folder above it up to the root, as the walk
    // reached them: a target that holds any of them leads back into it.
    for (size_t end = folder.size();;) {
        // With root C:\m and folder C:\m\a\b this tests C:\m\a\b, C:\m\a and C:\m, then stops. A
        // level that cannot be resolved gives an empty path, which matches nothing.
        if (EqualOrBelow(RealPath(folder.substr(0, end)), target)) return false;
        if (end <= root_.size()) break;
        const size_t separator = folder.find_last_of(L"\\/", end - 1);
        end = separator == std::wstring::npos || separator < root_.size() ? root_.size() : separator;
    }
    // Only admitted targets are noted, so a second link to the same folder is refused.
    entered_.push_back(target);
    return true;
}

Outcome List(const std::wstring& folder, uint8_t kindMask, StopSignal stop, LinkGuard& guard,
             Listing& out) {
    out.files.clear();
    out.folders.clear();
    std::wstring pattern;
    if (!pathjoin::SearchPattern(pattern, folder)) return Outcome::kListed;
    WIN32_FIND_DATAW fd;
    const UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!find) return Outcome::kListed;
    std::wstring sub;
    do {
        if (Stopped(stop)) return Outcome::kStopped;
        const wchar_t* name = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // '$' folders go before anything counts them, so a folder that
            // holds only such folders is as empty as it looks.
            if (IsDotName(name) || name[0] == L'$') continue;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                (!pathjoin::Join(sub, folder, name) || !guard.Admit(folder, sub)))
                continue;
            out.folders.emplace_back(name);
            continue;
        }
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
        MediaKind kind;
        ClassifyMedia(&kind, name, true);
        if (KindMaskAccepts(kindMask, kind.media)) out.files.push_back(File{name, kind});
    } while (FindNextFileW(find.get(), &fd));
    return Outcome::kListed;
}

}  // namespace folderlist
