#include "ZipListing.h"

#include <windows.h>

#include <cstdint>
#include <unordered_map>
#include <memory>
#include <vector>

#include <minizip/unzip.h>
// iowin32.h needs zlib's declarations first.
#include <minizip/iowin32.h>

#include "EventRecorder.h"
#include "ZipNames.h"

namespace {

enum Event { kListingNote = 370 };
constexpr int kLogSource = 22;  // logged as the library, whose expansion asks

// The inner folders of the zip as a tree keyed by parent: a folder is found
// among its parent's sub-folders by its own name, so a name of many levels
// costs its length, not its length times its depth.
struct Node {
    int parent = -1;
    std::wstring name;                         // its own segment; "" for the top
    std::vector<int> folders;                  // in the central directory's order
    std::vector<std::wstring> files;           // own names, in that order
    std::unordered_map<std::wstring, int> byName;
};

struct Tree {
    std::wstring zipPath;
    std::vector<Node> nodes{1};                // 0 is the top

    int Folder(int parent, const std::wstring& name) {
        const auto found = nodes[parent].byName.find(name);
        if (found != nodes[parent].byName.end()) return found->second;
        const int index = static_cast<int>(nodes.size());
        Node node;
        node.parent = parent;
        node.name = name;
        nodes.push_back(std::move(node));
        nodes[parent].byName.emplace(name, index);
        nodes[parent].folders.push_back(index);
        return index;
    }
    // The zip's path and the folder's inner path, '\' separated, ending
    // with a separator.
    std::wstring PathOf(int node) const {
        std::vector<const std::wstring*> names;
        for (int n = node; n > 0; n = nodes[n].parent) names.push_back(&nodes[n].name);
        std::wstring path = zipPath + L"\\";
        for (size_t k = names.size(); k-- > 0;) path.append(*names[k]).push_back(L'\\');
        return path;
    }
};

class MinizipFolder : public ZipFolder {
public:
    MinizipFolder(std::shared_ptr<Tree> tree, int node) : tree_(std::move(tree)), node_(node) {}

    void List(std::vector<ZipItem>& out) override {
        out.clear();
        const Node& node = tree_->nodes[node_];
        const std::wstring base = tree_->PathOf(node_);
        for (int f : node.folders) {
            ZipItem item;
            item.path = base + tree_->nodes[f].name;
            item.isFolder = true;
            item.folder.reset(new MinizipFolder(tree_, f));
            out.push_back(std::move(item));
        }
        for (const std::wstring& f : node.files) {
            ZipItem item;
            item.path = base + f;
            out.push_back(std::move(item));
        }
    }

private:
    std::shared_ptr<Tree> tree_;
    int node_;
};

// The inner name as text: UTF-8 when the entry says so. Without the flag
// the format says code page 437, but zip tools of today (Debian's zip among
// them) write UTF-8 and leave the flag clear: a name that is valid UTF-8 and
// not plain ASCII is read as UTF-8, since code page 437 text almost never is.
std::wstring Widen(const char* name, bool utf8) {
    UINT cp = utf8 ? CP_UTF8 : 437;
    if (!utf8) {
        bool ascii = true;
        for (const char* c = name; *c && ascii; ++c) ascii = static_cast<unsigned char>(*c) < 0x80;
        if (!ascii && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0) > 0) cp = CP_UTF8;
    }
    const int n = MultiByteToWideChar(cp, 0, name, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, name, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

class MinizipZipSource : public ZipSource {
public:
    std::unique_ptr<ZipFolder> Open(const std::wstring& zipPath) override {
        zlib_filefunc64_def io;
        fill_win32_filefunc64W(&io);
        unzFile zip = unzOpen2_64(zipPath.c_str(), &io);
        if (!zip) return nullptr;
        struct Closer {
            unzFile zip;
            ~Closer() { unzClose(zip); }
        } closer{zip};
        auto tree = std::make_shared<Tree>();
        tree->zipPath = zipPath;
        unz_global_info64 global = {};
        const bool counted = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
        std::vector<char> name(65536);
        std::vector<std::wstring> segments;
        uint64_t read = 0, leftOut = 0;
        int r = unzGoToFirstFile(zip);
        for (; r == UNZ_OK; r = unzGoToNextFile(zip)) {
            unz_file_info64 info;
            r = unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                        0);
            if (r != UNZ_OK) break;
            ++read;
            // The buffer holds any name the format can carry (16-bit length).
            name[name.size() - 1] = 0;
            const std::wstring text = Widen(name.data(), (info.flag & (1u << 11)) != 0);
            const bool folderEntry = !text.empty() && (text.back() == L'/' || text.back() == L'\\');
            if (zipname::Split(text, segments) != zipname::Verdict::kKept) {
                ++leftOut;
                continue;
            }
            // Every folder on the way exists, named or not.
            int parent = 0;
            const size_t folders = folderEntry ? segments.size() : segments.size() - 1;
            for (size_t k = 0; k < folders; ++k) parent = tree->Folder(parent, segments[k]);
            if (!folderEntry) tree->nodes[parent].files.push_back(std::move(segments.back()));
        }
        // A directory that ends before its last entry (or one that cannot be
        // read on) lists what came before; the listing stands, and says so.
        if (r != UNZ_END_OF_LIST_OF_FILE || (counted && read < global.number_entry))
            LogEventFormat(ActiveEventLog, kLogSource, kListingNote, "damaged %d after %llu of %llu", r,
                           static_cast<unsigned long long>(read),
                           static_cast<unsigned long long>(counted ? global.number_entry : 0));
        if (leftOut)
            LogEventFormat(ActiveEventLog, kLogSource, kListingNote, "names %llu left out",
                           static_cast<unsigned long long>(leftOut));
        return std::unique_ptr<ZipFolder>(new MinizipFolder(tree, 0));
    }
};

}  // namespace

std::unique_ptr<ZipSource> MakeMinizipZipSource() { return std::unique_ptr<ZipSource>(new MinizipZipSource()); }
