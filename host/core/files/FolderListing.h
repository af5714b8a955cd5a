// One folder's listing for the folder walks (folder-tree scans and folder
// entries): its sub-folders and its media files of the wanted kinds, with the
// rules both walks share. The walks keep their folders still to read in a
// list of their own; this reads one folder at a time.
#pragma once

#include "StopSignal.h"

#include <cstdint>
#include <string>
#include <vector>

#include "MediaKind.h"

namespace folderlist {

// Kind-mask bits: 0 videos; 1 still images, GIFs and animations; 2 audio.
bool KindMaskAccepts(uint8_t kindMask, uint8_t media);

struct File {
    std::wstring name;
    MediaKind kind;
};

struct Listing {
    std::vector<File> files;            // in listing order
    std::vector<std::wstring> folders;  // in listing order
};

enum class Outcome { kListed, kStopped };

// Follows links to folders (junctions, symbolic links) as the listing
// does, but never back into the walk: a link whose target holds the folder
// it sits in or any folder above it on the walk's way down, or a target
// already entered (the walk's root or through another link), is left out.
// Only links cost a look at the file system.
class LinkGuard {
public:
    explicit LinkGuard(const std::wstring& root) : root_(root) {}
    bool Admit(const std::wstring& folder, const std::wstring& link);

private:
    std::wstring root_;
    bool rootResolved_ = false;
    std::vector<std::wstring> entered_;
};

// Lists `folder`: sub-folders other than "." and ".." (hidden ones too; names
// beginning with '$' and links refused by `guard` left out), and files that
// are not hidden whose media, classified by name alone, the kind mask
// accepts. `stop` is read before every directory entry. A folder that cannot
// be listed lists as empty.
Outcome List(const std::wstring& folder, uint8_t kindMask, StopSignal stop, LinkGuard& guard,
             Listing& out);

}  // namespace folderlist
