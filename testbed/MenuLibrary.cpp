#include "MenuLibrary.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "FixedTexts.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "PlaylistListFile.h"
#include "TreePlaylistFile.h"
#include "YouTubePlaylistFile.h"
#include "cLibrary.h"

namespace tb {

namespace {

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

int Units(const std::wstring& s) { return static_cast<int>(s.size()); }

}  // namespace

bool AddMenuPlaylists(DemoLibrary& lib, MenuPlaylists& out, std::string& error) {
    int32_t number = lib.numbers.empty() ? 1 : lib.numbers.back();
    auto add = [&](const wchar_t* name, const std::vector<uint8_t>& bytes) -> int32_t {
        const int32_t n = ++number;
        if (!WriteBytes(cLibrary::DefaultPlaylistFilePath(n), bytes)) return 0;
        lib.numbers.push_back(n);
        lib.names.push_back(name);
        return n;
    };

    itemfile::Playlist folder;
    folder.header = itemfile::MakeHeader(L"Media folder", PLT_FOLDER);
    folder.lastEntryId = 1;
    itemfile::Entry entry;
    entry.id = 1;
    entry.kindMask = itemfile::kAllKinds;
    entry.path = lib.mediaFolder;
    folder.entries.push_back(entry);
    out.folder = add(L"Media folder", itemfile::Build(folder));

    treefile::Writer tree;
    TreeCounts counts = {};
    counts.rootCount = 1;
    counts.kindMask = treefile::kNewKindMask;
    tree.Begin(itemfile::MakeHeader(L"Media tree", PLT_TREE), PlaylistSettings{}, counts);
    tree.Root(lib.mediaFolder.c_str(), Units(lib.mediaFolder));
    out.tree = add(L"Media tree", tree.bytes());

    const std::wstring list = L"https://www.youtube.com/playlist?list=PLtbmenu";
    out.online = add(L"Online list", youtubefile::Build(itemfile::MakeHeader(L"Online list", PLT_YOUTUBE),
                                                         PlaylistSettings{}, list.c_str(), Units(list)));

    itemfile::Playlist web;
    web.header = itemfile::MakeHeader(L"One online video", PLT_ITEMS);
    itemfile::Item video;
    video.id = 1;
    video.path = kMenuWebVideo;
    video.title = L"An online video";
    MediaKind kind = {};
    ClassifyMedia(&kind, video.path.c_str(), false);
    memcpy(video.mediaKind, &kind, sizeof kind);
    web.items.push_back(video);
    web.lastItemId = 1;
    out.webVideo = add(L"One online video", itemfile::Build(web));

    // One of each kind; the GIF is written here (a single pixel).
    const std::wstring gif = lib.mediaFolder + L"\\dot.gif";
    static const uint8_t kGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                   ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    const bool gifWritten = WriteBytes(gif, std::vector<uint8_t>(std::begin(kGif), std::end(kGif)));
    itemfile::Playlist kinds;
    kinds.header = itemfile::MakeHeader(L"One of each kind", PLT_ITEMS);
    const std::wstring paths[] = {lib.mediaFolder + L"\\red.png", lib.mediaFolder + L"\\clip-short.mp4", gif,
                                  lib.mediaFolder + L"\\green.png", lib.mediaFolder + L"\\blue.png"};
    for (const std::wstring& path : paths) {
        itemfile::Item item;
        item.id = static_cast<int32_t>(kinds.items.size()) + 1;
        item.path = path;
        item.title = path.substr(path.find_last_of(L'\\') + 1);
        MediaKind k = {};
        ClassifyMedia(&k, path.c_str(), false);
        memcpy(item.mediaKind, &k, sizeof k);
        kinds.items.push_back(item);
    }
    kinds.lastItemId = static_cast<int32_t>(kinds.items.size());
    out.kinds = add(L"One of each kind", itemfile::Build(kinds));

    // The player's script for the video: up at once, long enough to stay,
    // offering 240 to 1080 lines.
    out.sideFolder = lib.mediaFolder;
    const std::wstring side = lib.mediaFolder + L"\\tbmenu.tbp";
    const char script[] = "up\nheights 240 1080 0\nduration 600\n";
    if (!out.folder || !out.tree || !out.online || !out.webVideo || !out.kinds || !gifWritten ||
        !WriteBytes(side, std::vector<uint8_t>(script, script + sizeof script - 1))) {
        error = "cannot write the menus' playlists";
        return false;
    }
    if (!WriteBytes(lib.dataFolder + L"\\" + cLibrary::PlaylistListFileName(), listfile::Build(lib.numbers))) {
        error = "cannot write the playlist list";
        return false;
    }
    return true;
}

}  // namespace tb
