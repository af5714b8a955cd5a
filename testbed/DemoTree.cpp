#include "DemoTree.h"

#include <windows.h>

#include "Handles.h"
#include "ItemPlaylistFile.h"
#include "PlaylistListFile.h"
#include "TreePlaylistFile.h"
#include "cLibrary.h"

namespace tb {

namespace {

bool WriteBytes(const std::wstring& path, const void* data, size_t size) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

struct Media {
    const wchar_t* folder;  // below the root; empty for the root itself
    const wchar_t* name;
    uint32_t colour;        // pictures; 0 for a clip
};

}  // namespace

bool AddDemoTree(DemoLibrary& library, DemoTree& out, std::string& error) {
    out = {};
    const std::wstring base = library.dataFolder + L"\\tree-media";
    const std::wstring first = base + L"\\\u65C5\u306E\u8A18\u9332";  // "travel records"
    const std::wstring second = base + L"\\More";
    const wchar_t* japanese = L"\u65E5\u672C\u306E\u5199\u771F";    // "pictures of Japan"
    const wchar_t* kyoto = L"\u65E5\u672C\u306E\u5199\u771F\\\u4EAC\u90FD";
    const wchar_t* longName =
        L"A folder with a very long name that goes on well past the width of the tree, to be cut with an ellipsis";
    out.japanese = first + L"\\" + japanese;
    out.kyoto = first + L"\\" + kyoto;
    out.longName = first + L"\\" + longName;
    out.clips = first + L"\\Clips";
    for (const std::wstring& folder : {base, first, second, out.japanese, out.kyoto, out.longName, out.clips})
        CreateDirectoryW(folder.c_str(), nullptr);
    const Media media[] = {
        {L"", L"top.png", 0xA0A040},
        {japanese, L"\u685C.png", 0xE090B0},             // cherry blossoms
        {japanese, L"\u5BCC\u58EB\u5C71.png", 0x4070C0},  // Mount Fuji
        {kyoto, L"\u6E05\u6C34\u5BFA.png", 0xC06030},     // a temple
        {kyoto, L"\u96E8\u306E\u65E5.mp4", 0},            // a rainy day
        {longName, L"long-1.png", 0x40A0A0},
        {L"Clips", L"clip-a.mp4", 0},
        {L"Clips", L"clip-b.mp4", 0},
    };
    for (const Media& m : media) {
        const std::wstring path = first + (*m.folder ? L"\\" + std::wstring(m.folder) : L"") + L"\\" + m.name;
        const bool ok = m.colour ? WriteColourPng(path, 320, 240, m.colour)
                                 : WriteBytes(path, "duration 6\nup\n", 14);
        if (!ok) {
            error = "cannot write a file of the tree";
            return false;
        }
        out.files.push_back(path);
    }
    for (const wchar_t* name : {L"m-1.png", L"m-2.png"}) {
        const std::wstring path = second + L"\\" + name;
        if (!WriteColourPng(path, 320, 240, 0x808080)) {
            error = "cannot write a file of the tree";
            return false;
        }
        out.files.push_back(path);
    }
    out.roots = {first, second};

    out.name = L"Folder tree \u65C5\u306E\u8A18\u9332";
    out.number = library.numbers.empty() ? 1 : library.numbers.back() + 1;
    TreeCounts counts = {};
    counts.rootCount = static_cast<uint32_t>(out.roots.size());
    counts.kindMask = treefile::kNewKindMask;
    PlaylistSettings settings = {};
    settings.imagePlayTime = 5;
    settings.videoPlayTime = 6;
    treefile::Writer w;
    w.Begin(itemfile::MakeHeader(out.name.c_str(), PLT_TREE), settings, counts);
    for (const std::wstring& r : out.roots) w.Root(r.c_str(), static_cast<int>(r.size()));
    const std::wstring file = cLibrary::DefaultPlaylistFilePath(out.number);
    if (file.empty() || !WriteBytes(file, w.bytes().data(), w.bytes().size())) {
        error = "cannot write the tree's playlist file";
        return false;
    }
    library.numbers.push_back(out.number);
    library.names.push_back(out.name);
    const std::vector<uint8_t> list = listfile::Build(library.numbers);
    if (!WriteBytes(library.dataFolder + L"\\" + cLibrary::PlaylistListFileName(), list.data(), list.size())) {
        error = "cannot write the playlist list";
        return false;
    }
    return true;
}

}  // namespace tb
