/*
 * Reads a zip's central directory once through minizip, turns the flat run of entry names into a
 * tree of folders in memory, and serves listings from that tree. Open does the reading: each name
 * passes through Widen and InnerSegments, then its folders and file are filed under their parent.
 * The zip is closed before Open returns, so later List calls touch no file. The folder objects
 * share one Tree and differ by the inner path they look up.
 */
#include "ZipListing.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include <minizip/unzip.h>
// iowin32.h needs zlib's declarations first.
#include <minizip/iowin32.h>

namespace {

// One inner folder of the zip: its files and sub-folders by inner path, in
// the central directory's order.
struct Node {
    std::vector<std::wstring> files;   // inner paths, '\' separated
    std::vector<std::wstring> folders;
};

struct Tree {
    std::wstring zipPath;
    std::map<std::wstring, Node> folders;  // "" is the top
};

class MinizipFolder : public ZipFolder {
public:
    MinizipFolder(std::shared_ptr<Tree> tree, std::wstring inner) : tree_(std::move(tree)), inner_(std::move(inner)) {}

    void List(std::vector<ZipItem>& out) override {
        out.clear();
        const auto found = tree_->folders.find(inner_);
        if (found == tree_->folders.end()) return;
        // Folders come before files. Each carries a new MinizipFolder holding its own share of the
        // tree, so it stays usable after the folder that listed it is gone.
        for (const std::wstring& f : found->second.folders) {
            ZipItem item;
            item.path = tree_->zipPath + L"\\" + f;
            item.isFolder = true;
            item.folder.reset(new MinizipFolder(tree_, f));
            out.push_back(std::move(item));
        }
        for (const std::wstring& f : found->second.files) {
            ZipItem item;
            item.path = tree_->zipPath + L"\\" + f;
            out.push_back(std::move(item));
        }
    }

private:
    std::shared_ptr<Tree> tree_;
    std::wstring inner_;
};

// The inner name as text: UTF-8 when the entry says so, else the zip
// format's own code page 437.
std::wstring Widen(const char* name, bool utf8) {
    const UINT cp = utf8 ? CP_UTF8 : 437;
    const int n = MultiByteToWideChar(cp, 0, name, -1, nullptr, 0);
    // With length -1 the count includes the terminator, so 1 is an empty name and 0 a failed
    // conversion; both give an empty string, which InnerSegments then rejects.
    if (n <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, name, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// '\' separated segments, none empty, none "." or "..", no drive: a name
// that stays inside the zip. A trailing separator (a folder entry) is cut.
bool InnerSegments(std::wstring name, std::vector<std::wstring>& segments) {
    segments.clear();
    // "a/b/" becomes "a\b" and gives the segments a and b, while "/a", "a//b" and "a/../b" are
    // refused. After a false return, segments may still hold the parts before the bad one.
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    while (!name.empty() && name.back() == L'\\') name.pop_back();
    if (name.empty() || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    size_t from = 0;
    for (;;) {
        const size_t sep = name.find(L'\\', from);
        std::wstring seg = name.substr(from, sep == std::wstring::npos ? std::wstring::npos : sep - from);
        if (seg.empty() || seg == L"." || seg == L"..") return false;
        segments.push_back(std::move(seg));
        if (sep == std::wstring::npos) return true;
        from = sep + 1;
    }
}

class MinizipZipSource : public ZipSource {
public:
    std::unique_ptr<ZipFolder> Open(const std::wstring& zipPath) override {
        zlib_filefunc64_def io;
        // The W variant makes minizip open the path as wide text; the path is handed over as an
        // untyped pointer, so the two must match.
        fill_win32_filefunc64W(&io);
        unzFile zip = unzOpen2_64(zipPath.c_str(), &io);
        if (!zip) return nullptr;
        auto tree = std::make_shared<Tree>();
        tree->zipPath = zipPath;
        tree->folders[L""];
        // A zip stores a name's length in 16 bits, so 65535 bytes and the terminator fit.
        std::vector<char> name(65536);
        std::vector<std::wstring> segments;
        for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                        0) != UNZ_OK)
                break;
            const std::wstring text = Widen(name.data(), (info.flag & (1u << 11)) != 0);
            // Must be read from text itself: InnerSegments cuts the trailing separator from its
            // own copy and does not report it.
            const bool folderEntry = !text.empty() && (text.back() == L'/' || text.back() == L'\\');
            if (!InnerSegments(text, segments)) continue;
            // Every folder on the way exists, named or not.
            std::wstring parent;
            const size_t folders = folderEntry ? segments.size() : segments.size() - 1;
            // For "a/b/c.txt" this makes "a" under "" and "a\b" under "a"; the file then goes into
            // "a\b" as "a\b\c.txt". The find keeps a folder shared by many entries from being
            // listed again in its parent.
            for (size_t k = 0; k < folders; ++k) {
                const std::wstring path = parent.empty() ? segments[k] : parent + L"\\" + segments[k];
                if (tree->folders.find(path) == tree->folders.end()) {
                    tree->folders[path];
                    tree->folders[parent].folders.push_back(path);
                }
                parent = path;
            }
            if (!folderEntry) tree->folders[parent].files.push_back(parent.empty() ? segments.back()
                                                                                 : parent + L"\\" + segments.back());
        }
        unzClose(zip);
        return std::unique_ptr<ZipFolder>(new MinizipFolder(tree, L""));
    }
};

}  // namespace

std::unique_ptr<ZipSource> MakeMinizipZipSource() { return std::unique_ptr<ZipSource>(new MinizipZipSource()); }
