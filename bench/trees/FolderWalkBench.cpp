// The folder walks beside plain work done in the same run:
// - rebuilding a tree of 100,000 files in 5,000 folders (one of them with
//   20,000 files) beside a bare FindFirstFileExW walk of the same tree;
// - reloading a folder playlist of 100,000 saved items whose folder gained
//   1,000 files beside a bare walk plus one read of the playlist file;
// - expanding a zip of 10,000 entries beside minizip listing it alone.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>
// iowin32.h needs zlib's declarations first.
#include <minizip/iowin32.h>
#include <minizip/zip.h>

#include "BenchTimer.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "HeapLibrary.h"
#include "cFolderTree.h"
#include "cLibrary.h"
#include "cRecordFile.h"

namespace {

// Sets three library operations against bare work on the same data: rebuilding a folder tree,
// reloading a folder playlist that has gained files, and expanding a zip. The large tree and the
// zip are built in the temporary folder once and reused by later runs, while playlist files go to
// a folder of the run's own. wmain uses one store and one cLibrary throughout, so each part clears
// or unloads the lists it filled before the next begins. The files added for the reload are
// removed again to keep the reused tree at its size.
constexpr int kGroups = 50;
constexpr int kFoldersPerGroup = 100;   // 5,000 folders
constexpr int kBigFolderFiles = 20000;
constexpr int kSmallFolderFiles = 16;   // 4,999 x 16 + 20,000 = 99,984
constexpr int kNewFiles = 1000;
constexpr int kZipEntries = 10000;

// Makes an empty file. CREATE_NEW fails on a name that exists, so going over a half-built tree
// again keeps the files already there.
void Touch(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// Made once per machine below the temporary folder; a marker file says
// the tree is whole.
std::wstring MakeTree(const std::wstring& base) {
    const std::wstring root = base + L"\\tree";
    const std::wstring done = base + L"\\tree.done";
    if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return root;
    // The result is not checked: after an interrupted build the folder may already exist, and the
    // loops then fill in what is absent.
    CreateDirectoryW(root.c_str(), nullptr);
    int files = 0;
    for (int g = 0; g < kGroups; ++g) {
        const std::wstring group = root + L"\\group" + std::to_wstring(g);
        CreateDirectoryW(group.c_str(), nullptr);
        for (int f = 0; f < kFoldersPerGroup; ++f) {
            const std::wstring folder = group + L"\\folder" + std::to_wstring(f);
            CreateDirectoryW(folder.c_str(), nullptr);
            const int n = g == 0 && f == 0 ? kBigFolderFiles : kSmallFolderFiles;
            for (int k = 0; k < n; ++k) Touch(folder + L"\\clip_" + std::to_wstring(k) + L".mp4");
            files += n;
        }
    }
    // The loops make 99,984 files, so 16 more, more_99984 to more_99999, go into the big folder to
    // reach 100,000.
    if (files < 100000) {
        const std::wstring extra = root + L"\\group0\\folder0";
        for (int k = files; k < 100000; ++k) Touch(extra + L"\\more_" + std::to_wstring(k) + L".jpg");
    }
    // Written last, so a build that was interrupted leaves no marker and the next run goes through
    // the tree again.
    Touch(done);
    return root;
}

// The plain walk: every folder listed once, files counted.
long BareWalk(const std::wstring& root) {
    // Folders still to be listed wait here instead of in recursive calls, and one search handle is
    // open at a time.
    std::vector<std::wstring> stack{root};
    long files = 0;
    WIN32_FIND_DATAW fd;
    while (!stack.empty()) {
        const std::wstring folder = stack.back();
        stack.pop_back();
        HANDLE h = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
        // A folder that cannot be listed is passed over and adds nothing to the count.
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Leaves out the entries for the folder itself and its parent, without which the
                // walk would never end. Any other folder whose name begins with a dot is left out
                // too; the bench tree has none.
                if (fd.cFileName[0] != L'.') stack.push_back(folder + L"\\" + fd.cFileName);
            } else {
                ++files;
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return files;
}

std::wstring MakeZip(const std::wstring& base) {
    const std::wstring path = base + L"\\big.zip";
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    zipFile z = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    for (int i = 0; i < kZipEntries; ++i) {
        // A hundred entries to a folder: entry 9,999 is folder99/picture_9999.jpg.
        const std::string name = "folder" + std::to_string(i / 100) + "/picture_" + std::to_string(i) + ".jpg";
        zip_fileinfo info = {};
        // Method 0 and level 0 store the entry uncompressed, and nothing is written before it is
        // closed. The entries are empty, so the zip bench measures listing, not unpacking.
        zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipCloseFileInZip(z);
    }
    // Closing writes the central directory, which the listing depends on.
    zipClose(z, nullptr);
    return path;
}

// Steps through the central directory and reads each entry's name and sizes without opening its
// data. Only entries whose information could be read are counted.
long MinizipListing(const std::wstring& path) {
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    unzFile z = unzOpen2_64(path.c_str(), &io);
    long n = 0;
    char name[1024];
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) ++n;
    }
    unzClose(z);
    return n;
}

}  // namespace

int wmain() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"orvn-bench-walks";
    CreateDirectoryW(base.c_str(), nullptr);
    const std::wstring root = MakeTree(base);
    const std::wstring run = bench::TempFolder(L"orvn-bench-walks-run");

    bench::HeapLibrary bed(run);
    HeapStore& store = bed.store;
    cLibrary& lib = bed.lib;
    InstanceBlock* instance = bed.instance.get();
    EngineSharedBlock* shared = bed.shared();

    // Rebuild of the tree beside the bare walk.
    long walked = 0;
    const double bare = bench::BestNsPerOp(3, 100000, [&] { walked = BareWalk(root); });
    cFolderTree tree(store, &instance->stopRequest);
    tree.AddRoot(root.c_str(), static_cast<int>(root.size()));
    shared->treeKindMask = 3;
    const double rebuild = bench::BestNsPerOp(3, 100000, [&] { tree.Rebuild(); });
    printf("tree: %ld files walked, %d items\n", walked, shared->itemList.count);
    bench::Report("rebuild of a 100,000-file tree (per file)", rebuild, bare, 2.0);
    tree.Clear();
    tree.ClearRoots();
    lib.ClearList(&shared->itemList);

    // Reload of a folder playlist: 100,000 saved items, 1,000 new files.
    const std::wstring fresh = root + L"\\new";
    RemoveDirectoryW(fresh.c_str());
    shared->currentPlaylist = -1;
    {
        int32_t index;
        StoreItem* r = store.AllocItem(&index);
        r->id = 9;
        r->text = store.AddString(L"Walks");
        r->text2 = PLT_FOLDER;
        store.ListAppend(&shared->playlistList, r, index);
        shared->currentPlaylist = 9;
    }
    wchar_t file[260];
    lib.GetPlaylistFilePath(file, 9);
    DeleteFileW(file);
    lib.CreateFolderPlaylistFile(9, L"Walks", root.c_str(), false);
    lib.LoadPlaylist();
    shared->playlistDirty = 1;
    lib.SavePlaylist();  // every file of the tree saved as an item
    const int saved = shared->itemList.count;
    lib.UnloadPlaylist();
    CreateDirectoryW(fresh.c_str(), nullptr);
    for (int k = 0; k < kNewFiles; ++k) Touch(fresh + L"\\added_" + std::to_wstring(k) + L".mp4");
    std::vector<uint8_t> bytes;
    const double bareReload = bench::BestNsPerOp(3, saved, [&] {
        walked = BareWalk(root);
        cRecordFile::ReadAll(file, bytes);
    });
    // Only the load is timed; freeing the previous round's list is not part
    // of what the baseline does either.
    int loaded = 0;
    double reload = 1e300;
    for (int round = 0; round < 3; ++round) {
        lib.UnloadPlaylist();
        const double t0 = bench::NowSeconds();
        lib.LoadPlaylist();
        const double ns = (bench::NowSeconds() - t0) * 1e9 / saved;
        if (ns < reload) reload = ns;
        loaded = shared->itemList.count;
    }
    printf("reload: %d saved, %d after the reload\n", saved, loaded);
    bench::Report("reload with 1,000 new files (per item)", reload, bareReload, 2.0);
    lib.UnloadPlaylist();
    for (int k = 0; k < kNewFiles; ++k) DeleteFileW((fresh + L"\\added_" + std::to_wstring(k) + L".mp4").c_str());
    RemoveDirectoryW(fresh.c_str());

    // A zip of 10,000 entries.
    const std::wstring zip = MakeZip(base);
    long listed = 0;
    const double bareZip = bench::BestNsPerOp(3, kZipEntries, [&] { listed = MinizipListing(zip); });
    int32_t entryIndex;
    StoreItem* entry = store.AllocItem(&entryIndex);
    entry->id = 1;
    entry->text = store.AddString(zip.c_str());
    entry->text2 = -1;
    entry->entry.flags = 1;
    entry->entry.kindMask = 7;
    store.ListAppend(&shared->entryList, entry, entryIndex);
    int expanded = 0;
    const double zipExpand = bench::BestNsPerOp(3, kZipEntries, [&] {
        lib.ClearList(&shared->itemList);
        lib.ExpandZipEntry(entry, true);
        expanded = shared->itemList.count;
    });
    printf("zip: %ld entries listed, %d items\n", listed, expanded);
    bench::Report("expansion of a 10,000-entry zip (per entry)", zipExpand, bareZip, 3.0);
    return 0;
}
