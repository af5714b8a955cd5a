// Saving and loading a 100,000-item playlist with 80-character paths beside
// one raw write and one raw read of the same bytes, and the shuffle order
// and 1,000 steps on 100,000 items beside a plain walk of the item list, all
// measured in the same run.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "HeapLibrary.h"
#include "ItemPlaylistFile.h"
#include "FileReplace.h"
#include "cLibrary.h"
#include "cRecordFile.h"

namespace {

constexpr int kItems = 100000;
constexpr int kSteps = 1000;


std::vector<uint8_t> ReadRaw(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD n = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
    return bytes;
}

void WriteRaw(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

}  // namespace

int wmain() {
    const std::wstring folder = bench::TempFolder(L"orvn-bench-library");
    bench::HeapLibrary bed(folder);
    HeapStore& store = bed.store;
    cLibrary& lib = bed.lib;
    EngineSharedBlock* shared = bed.shared();

    int32_t index;
    StoreItem* entry = store.AllocItem(&index);
    entry->id = 1;
    entry->text = store.AddString(L"P");
    entry->text2 = PLT_ITEMS;
    store.ListAppend(&shared->playlistList, entry, index);
    shared->currentPlaylist = 1;
    for (int i = 1; i <= kItems; ++i) {
        wchar_t path[96];
        swprintf(path, 96, L"C:\\Users\\someone\\Videos\\Holidays\\2024\\Summer\\clip-%06d-long-file-name-part.mp4", i);
        path[80] = 0;
        StoreItem* r = store.AllocItem(&index);
        r->id = i;
        r->text = store.AddString(path);
        r->text2 = store.AddString(L"clip");
        store.ListAppend(&shared->itemList, r, index);
    }
    shared->lastItemId = kItems;
    wchar_t file[260];
    lib.GetPlaylistFilePath(file, 1);

    const double save = bench::BestNsPerOp(5, 1, [&] {
        shared->playlistDirty = 1;
        lib.SavePlaylist();
    });
    const std::vector<uint8_t> bytes = ReadRaw(file);
    const std::wstring raw = folder + L"\\raw.bin";
    const double rawWrite = bench::BestNsPerOp(5, 1, [&] { WriteRaw(raw, bytes); });
    // The safe replace alone (temporary file, flush, move over the old one).
    const double replace = bench::BestNsPerOp(5, 1, [&] {
        WriteFileReplacing(raw.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
    printf("playlist file: %u bytes, %d items\n", static_cast<unsigned>(bytes.size()), shared->itemList.count);
    bench::Report("save 100,000-item playlist vs raw write", save, rawWrite, 3.0);
    bench::Report("save 100,000-item playlist vs replace of its bytes", save, replace, 3.0);

    const double load = bench::BestNsPerOp(5, 1, [&] {
        lib.UnloadPlaylist();
        lib.LoadPlaylist();
    });
    const double rawRead = bench::BestNsPerOp(5, 1, [&] { ReadRaw(raw); });
    bench::Report("unload + load 100,000-item playlist vs raw read", load, rawRead, 3.0);
    // The file's part of a load: one read and the parse into a scratch result.
    const double parse = bench::BestNsPerOp(5, 1, [&] {
        std::vector<uint8_t> b;
        cRecordFile::ReadAll(file, b);
        itemfile::PlaylistView p;
        itemfile::Parse(b.data(), b.size(), p);
    });
    bench::Report("read + parse 100,000-item playlist vs raw read", parse, rawRead, 3.0);
    if (shared->itemList.count != kItems) printf("load lost items: %d\n", shared->itemList.count);

    // A walk of the item list collecting its ids: the least any order needs.
    const double walk = bench::BestNsPerOp(5, 1, [&] {
        std::vector<int32_t> ids;
        ids.reserve(kItems);
        for (int32_t i = shared->itemList.first; i >= 0;) {
            const StoreItem* r = store.GetItem(i);
            ids.push_back(r->id);
            i = r->next;
        }
    });
    shared->viewState.shuffleSeed = 12345;
    const double shuffle = bench::BestNsPerOp(5, 1, [&] { lib.BuildShuffleOrder(); });
    bench::Report("BuildShuffleOrder on 100,000 items vs list walk", shuffle, walk, 10.0);

    shared->viewState.shuffle = 1;
    lib.BuildShuffleOrder();
    lib.SetCurrentItem(lib.shuffleOrder()[0]);
    const double steps = bench::BestNsPerOp(3, kSteps, [&] {
        for (int s = 0; s < kSteps; ++s) shared->currentItemId = lib.NextItemId();
    });
    // The same number of steps with shuffle off: the store's own walk.
    shared->viewState.shuffle = 0;
    const double listSteps = bench::BestNsPerOp(3, kSteps, [&] {
        for (int s = 0; s < kSteps; ++s) shared->currentItemId = lib.NextItemId();
    });
    bench::Report("NextItemId shuffle on vs shuffle off (per step)", steps, listSteps, 3.0);
    // One step of the plain walk: what moving to the next item costs at least.
    const double walkStep = walk / kItems;
    bench::Report("NextItemId shuffle on vs one list-walk step", steps, walkStep, 10.0);
    bench::Report("NextItemId shuffle off vs one list-walk step", listSteps, walkStep, 10.0);

    DeleteFileW(file);
    DeleteFileW(raw.c_str());
    RemoveDirectoryW((folder + L"\\Orvn\\Library\\Playlists").c_str());
    RemoveDirectoryW((folder + L"\\Orvn\\Library").c_str());
    RemoveDirectoryW((folder + L"\\Orvn").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
