#include "DemoLibrary.h"

#include <windows.h>

#include <cstdio>

#include "ChildCommandLine.h"
#include "FixedTexts.h"
#include "InstallPaths.h"
#include "GdiHandles.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "PlaylistListFile.h"
#include "cLibrary.h"

namespace tb {

namespace {

// {557CF406-1A04-11D3-9A73-0000F81EF32E}: the PNG encoder of GDI+.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// The same number names the playlist file, fills the list and is stored in the settings, so the
// three refer to one playlist.
constexpr int32_t kDemoPlaylist = 0x0DE30001;

bool WriteAll(const std::wstring& path, const void* data, size_t size) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

bool WriteText(const std::wstring& path, const char* text) { return WriteAll(path, text, strlen(text)); }

std::vector<char> ReadAll(const std::wstring& path) {
    std::vector<char> out;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return out;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read) out.insert(out.end(), buffer, buffer + read);
    return out;
}

bool SameBytes(const std::wstring& a, const std::wstring& b) {
    const std::vector<char> x = ReadAll(a);
    return !x.empty() && x == ReadAll(b);
}

struct DemoItem {
    const wchar_t* name;
    uint32_t colour;      // pictures: their colour; 0 for a clip
    const char* script;   // clips: what the stand-in player does
};

// Pictures show for their play time; clips report their length; one clip
// keeps the layer waiting long enough for the loading overlay; one file is
// missing and shows the failure overlay.
const DemoItem kItems[] = {
    {L"red.png", 0xC03030, nullptr},
    {L"clip-short.mp4", 0, "duration 6\nup\n"},
    {L"green.png", 0x30A040, nullptr},
    {L"missing.mp4", 0, nullptr},
    {L"clip-slow.mp4", 0, "wait 7000\nduration 5\nup\n"},
    {L"blue.png", 0x3050C0, nullptr},
};

// The playlists beside the demonstration's: which of its items each holds.
struct MorePlaylist {
    const wchar_t* name;
    std::vector<int> items;  // positions in kItems
};
const MorePlaylist kMore[] = {
    {L"\u590F\u306E\u65C5\u884C \u5199\u771F\u96C6", {0, 2, 5}},
    {L"Pictures from the long summer in the mountains and by the sea, sorted by day, by place and by who took them",
     {5, 2}},
    {L"Clips", {1, 4}},
};

bool WriteListAndSettings(const DemoLibrary& lib, std::string& error) {
    const std::vector<uint8_t> list = listfile::Build(lib.numbers);
    char settings[128];
    snprintf(settings, sizeof settings, "[%ls]\r\n%ls = %d\r\n", fixed::kSettingsSection, fixed::kKeyCurrentPlaylist,
             lib.playlistNumber);
    if (!WriteAll(lib.dataFolder + L"\\" + cLibrary::PlaylistListFileName(), list.data(), list.size()) ||
        !WriteText(lib.dataFolder + L"\\" + fixed::kSettingsFileName, settings)) {
        error = "cannot write the playlist list or the settings";
        return false;
    }
    return true;
}

bool WritePlaylist(int32_t number, const itemfile::Playlist& p) {
    const std::wstring file = cLibrary::DefaultPlaylistFilePath(number);
    const std::vector<uint8_t> bytes = itemfile::Build(p);
    return !file.empty() && WriteAll(file, bytes.data(), bytes.size());
}

}  // namespace

bool InstallLauncherAndPlayer(const std::wstring& from, const char* module) {
    ChildLaunchSite site;
    if (!GetChildLaunchSite(&site)) return false;
    // Tests of several processes install the same files: one at a time, and
    // a file already in place is left alone (another may be running it).
    UniqueHandle lock(CreateMutexW(nullptr, FALSE, L"orvnt-install-products"));
    if (!lock || WaitForSingleObject(lock.get(), 60000) == WAIT_TIMEOUT) return false;
    wchar_t moduleFile[64];
    swprintf(moduleFile, 64, L"%hs.dll", module);
    const wchar_t* files[] = {install::kLauncherFile, moduleFile};
    bool ok = true;
    for (const wchar_t* file : files) {
        wchar_t target[MAX_PATH];
        if (!install::InstallPath(site.programFiles, file, target)) {
            ok = false;
            break;
        }
        // The folders up to the file.
        for (wchar_t* p = wcschr(target + 3, L'\\'); p; p = wcschr(p + 1, L'\\')) {
            *p = L'\0';
            CreateDirectoryW(target, nullptr);
            *p = L'\\';
        }
        const std::wstring source = from + L"\\" + file;
        if (SameBytes(source, target)) continue;
        if (!CopyFileW(source.c_str(), target, FALSE)) ok = false;
    }
    ReleaseMutex(lock.get());
    return ok;
}

bool WriteColourPng(const std::wstring& path, int w, int h, uint32_t rgb) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    // Must outlive `image`, whose cleanup needs GDI+ still running, so it is declared first.
    GdiplusSession gdiplus;
    if (!gdiplus.started()) return false;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok) return false;
    UniqueGpImage image(bitmap);
    const ARGB colour = 0xFF000000 | rgb;
    // Halves each channel; the mask drops the bit that the shift pushes in from the neighbouring
    // channel. 0xC03030 becomes 0x601818.
    const ARGB band = 0xFF000000 | ((rgb >> 1) & 0x7F7F7F);
    // Rows alternate in stripes h / 8 + 1 high, where the + 1 avoids a division by zero below 8
    // rows. At 240 rows a stripe is 31 high: 0 to 30 plain, 31 to 61 dark.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) GdipBitmapSetPixel(bitmap, x, y, (y / (h / 8 + 1)) % 2 ? band : colour);
    return GdipSaveImageToFile(image.get(), path.c_str(), &kPngEncoder, nullptr) == Ok;
}

bool MakeDemoLibrary(const std::wstring& dataFolder, DemoLibrary& out, std::string& error) {
    out = {};
    out.dataFolder = dataFolder;
    out.mediaFolder = dataFolder + L"\\media";
    out.playlistNumber = kDemoPlaylist;
    CreateDirectoryW(dataFolder.c_str(), nullptr);
    CreateDirectoryW(out.mediaFolder.c_str(), nullptr);

    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(L"Demonstration", PLT_ITEMS);
    // Play times in seconds (0 would mean 300): clips of under a minute are
    // timed too, so each item moves on after a few seconds.
    p.settings.imagePlayTime = 5;
    p.settings.videoPlayTime = 6;
    int32_t id = 0;
    for (const DemoItem& d : kItems) {
        const std::wstring path = out.mediaFolder + L"\\" + d.name;
        const bool missing = !d.colour && !d.script;
        if (d.colour && !WriteColourPng(path, 320, 240, d.colour)) error = "cannot write a picture";
        if (d.script && !WriteText(path, d.script)) error = "cannot write a clip";
        if (!error.empty()) return false;
        itemfile::Item item;
        item.id = ++id;
        item.path = path;
        item.title = d.name;
        MediaKind kind = {};
        ClassifyMedia(&kind, path.c_str(), false);
        memcpy(item.mediaKind, &kind, sizeof kind);
        if (missing) item.mediaKind[3] = 1;
        p.items.push_back(item);
        out.items.push_back(path);
    }
    p.lastItemId = id;

    out.numbers.push_back(kDemoPlaylist);
    out.names.push_back(L"Demonstration");
    if (!WritePlaylist(kDemoPlaylist, p)) {
        error = "cannot write the playlist file";
        return false;
    }
    int32_t number = kDemoPlaylist;
    for (const MorePlaylist& m : kMore) {
        itemfile::Playlist more;
        more.header = itemfile::MakeHeader(m.name, PLT_ITEMS);
        more.settings = p.settings;
        for (int at : m.items) {
            itemfile::Item item = p.items[at];
            item.id = static_cast<int32_t>(more.items.size()) + 1;
            more.items.push_back(item);
        }
        more.lastItemId = static_cast<int32_t>(more.items.size());
        if (!WritePlaylist(++number, more)) {
            error = "cannot write a playlist file";
            return false;
        }
        out.numbers.push_back(number);
        out.names.push_back(m.name);
    }
    return WriteListAndSettings(out, error);
}

}  // namespace tb

namespace tb {

std::wstring LongPlaylistTitle(int position) {
    static const wchar_t* const kNames[] = {
        L"harbour at dawn", L"\u6E56\u306E\u6669\u9418 \u2014 \u79CB\u306E\u5915\u66AE\u308C", L"forest rain",
        L"a very long title of a clip from the summer holidays in the mountains, with the whole family and the dog",
        L"city lights", L"\u96EA\u666F\u8272", L"waves"};
    wchar_t number[16];
    swprintf(number, 16, L"#%06d ", position + 1);
    return number + std::wstring(kNames[position % (sizeof kNames / sizeof kNames[0])]);
}

bool AddLongPlaylist(DemoLibrary& out, int count, const std::wstring& thumbFolder, std::string& error) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(L"A hundred thousand", PLT_ITEMS);
    // Each item stays until the user or a test moves on.
    p.settings.imagePlayTime = 3600;
    p.settings.videoPlayTime = 3600;
    std::vector<std::wstring> pictures;
    for (const DemoItem& d : kItems)
        if (d.colour) pictures.push_back(out.mediaFolder + L"\\" + d.name);
    // The online videos' previews, as the thumbnail helper would have
    // fetched them: named by the video's id.
    static const wchar_t* const kVideos[] = {L"orvnDemo0A1", L"orvnDemo0B2", L"orvnDemo0C3", L"orvnDemo0D4"};
    static const uint32_t kColours[] = {0xD08020, 0x20A0A0, 0xA040C0, 0x80B030};
    const bool online = !thumbFolder.empty();
    if (online) {
        CreateDirectoryW(thumbFolder.c_str(), nullptr);
        for (size_t v = 0; v < 4; ++v)
            if (!WriteColourPng(thumbFolder + L"\\" + kVideos[v], 160, 90, kColours[v])) {
                error = "cannot write a preview picture";
                return false;
            }
    }
    p.items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        itemfile::Item item;
        item.id = i + 1;
        if (online && LongPlaylistOnline(i))
            item.path = std::wstring(L"https://www.youtube.com/watch?v=") + kVideos[(i / 10) % 4];
        else
            item.path = pictures[static_cast<size_t>(i) % pictures.size()];
        item.title = LongPlaylistTitle(i);
        MediaKind kind = {};
        ClassifyMedia(&kind, item.path.c_str(), true);
        memcpy(item.mediaKind, &kind, sizeof kind);
        p.items.push_back(std::move(item));
    }
    p.lastItemId = count;
    const int32_t number = out.numbers.empty() ? kDemoPlaylist : out.numbers.back() + 1;
    if (!WritePlaylist(number, p)) {
        error = "cannot write the long playlist's file";
        return false;
    }
    out.numbers.push_back(number);
    out.names.push_back(p.header.name);
    return WriteListAndSettings(out, error);
}

}  // namespace tb
