// Listing the inside of a zip file for the zip expansion, behind a seam:
// the shell's automation object first, and where it offers no zip folder
// (Wine has none) zlib's own zip reader, minizip. Both give the same shape:
// a folder's items with full paths that begin with the zip file's path.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ZipFolder;

struct ZipItem {
    std::wstring path;                 // the zip file's path, '\', the inner path
    bool isFolder = false;
    std::unique_ptr<ZipFolder> folder; // an inner folder's own listing
};

class ZipFolder {
public:
    virtual ~ZipFolder() = default;
    virtual void List(std::vector<ZipItem>& out) = 0;
};

class ZipSource {
public:
    virtual ~ZipSource() = default;
    // The top folder of the zip file, or null when this source offers none.
    virtual std::unique_ptr<ZipFolder> Open(const std::wstring& zipPath) = 0;
};

// The shell's zip folders (CLSID_Shell, IShellDispatch::NameSpace). Made and
// used on the calling thread, which has COM initialised; offers nothing when
// the object cannot be made.
std::unique_ptr<ZipSource> MakeShellZipSource();
// The zip's central directory read with minizip. Inner names that ZipNames
// refuses are left out, and a directory that breaks off lists what came
// before (both logged, event 370).
std::unique_ptr<ZipSource> MakeMinizipZipSource();
