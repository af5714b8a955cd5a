#include "MenuLibrary.h"

#include <windows.h>

#include <cstdio>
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

    // The player's script for the video: up at once, long enough to stay,
    // offering 240 to 1080 lines.
    out.sideFolder = lib.mediaFolder;
    const std::wstring side = lib.mediaFolder + L"\\tbmenu.tbp";
    const char script[] = "up\nheights 240 1080 0\nduration 600\n";
    if (!out.folder || !out.tree || !out.online || !out.webVideo ||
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
