// A cLibrary over a heap store, with its folders in a fresh temporary
// folder, and the helpers the library tests share.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "HeapStore.h"
#include "TestSupport.h"
#include "cLibrary.h"

namespace lt {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, the same as an empty file, so tests that
// expect a file to be gone ask for its attributes instead.
inline Bytes ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file or replaces its contents, but not its folder, which has to exist.
inline void WriteBytes(const std::wstring& path, const Bytes& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records in use in each pool: what a load that was rejected must give back.
struct Usage {
    int items = 0, links = 0, strings = 0;
    bool operator==(const Usage& o) const { return items == o.items && links == o.links && strings == o.strings; }
};

// Walks only the blocks created so far. A block with 10 records handed out and 3 of them free
// again counts as 7; string blocks count all slots minus the free ones.
inline Usage UsageOf(HeapStore& s) {
    Usage u;
    for (int b = 0; b < s.created(cStoreCore::kItemPool); ++b) u.items += s.items(b)->handedOut - s.items(b)->freeCount;
    for (int b = 0; b < s.created(cStoreCore::kLinkPool); ++b) u.links += s.link(b)->handedOut - s.link(b)->freeCount;
    for (int b = 0; b < s.created(cStoreCore::kStringPool); ++b)
        u.strings += s.strings(b)->slotCount - s.strings(b)->freeSlots;
    return u;
}

// Nobody holds the file open: an exclusive open succeeds.
inline bool NoHandleOpen(const std::wstring& path) {
    // Share mode 0 makes the open fail while another handle exists. OPEN_EXISTING makes it fail
    // for a missing file as well, so this is meant for files that should be there.
    const UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(h);
}

// Holds a file open for reading without delete sharing, so it cannot be
// replaced: a failing disk as far as a save is concerned.
class LockedFile {
public:
    // The file must exist. Others may still read it, but cannot write, delete or rename over it
    // until this object goes out of scope. The check is an EXPECT because an ASSERT macro contains
    // a return that a constructor does not allow.
    explicit LockedFile(const std::wstring& path)
        : h_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {
        EXPECT_NE(h_.get(), INVALID_HANDLE_VALUE);
    }

private:
    UniqueHandle h_;
};

class Library : public testing::Test {
protected:
    void SetUp() override {
        // The log comes first so that records written while attaching are caught too.
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"liblog")));
        ActiveEventLog = log_.log();
        params_.reset(new EngineParams());
        instance_.reset(new InstanceBlock());
        const std::wstring data = dir_.File(L"data");
        CreateDirectoryW(data.c_str(), nullptr);
        wcscpy(params_->dataFolder, data.c_str());
        const std::wstring cache = dir_.File(L"cache");
        CreateDirectoryW(cache.c_str(), nullptr);
        wcscpy(instance_->cacheFolder, cache.c_str());
        shared()->currentPlaylist = -1;
        // The folders have to be filled in before this call, because Attach decides from them
        // whether file I/O is on.
        Attach();
    }
    // The pointer is global and log_ dies with the fixture, so it must not outlast the test.
    void TearDown() override { ActiveEventLog = nullptr; }

    void Attach() { lib_.Attach(&store_, params_.get(), instance_.get(), dir_.path().c_str()); }

    EngineSharedBlock* shared() { return store_.block(); }

    // An item appended to the current playlist.
    int32_t AddItem(int32_t id, const wchar_t* path, const wchar_t* title = L"t", int32_t parent = 0,
                    uint8_t source = 1, uint8_t media = 1) {
        int32_t index;
        StoreItem* r = store_.AllocItem(&index);
        r->id = id;
        r->text = store_.AddString(path);
        r->text2 = title ? store_.AddString(title) : -1;
        r->item.parentEntry = parent;
        r->item.mediaKind[0] = source;
        r->item.mediaKind[1] = media;
        store_.ListAppend(&shared()->itemList, r, index);
        return index;
    }
    int32_t AddEntry(int32_t id, const wchar_t* path) {
        int32_t index;
        StoreItem* r = store_.AllocItem(&index);
        r->id = id;
        r->text = store_.AddString(path);
        r->text2 = -1;
        r->entry.kindMask = 7;
        store_.ListAppend(&shared()->entryList, r, index);
        return index;
    }
    // A playlist-list entry with a name and type, made current.
    void AddPlaylist(int32_t number, uint8_t type, bool makeCurrent = true) {
        int32_t index;
        StoreItem* r = store_.AllocItem(&index);
        r->id = number;
        r->text = store_.AddString(L"P");
        // This is the type number itself, not an index. The meaning of text2 depends on the list:
        // a title string in an item, a link in an entry, the type in a playlist.
        r->text2 = type;
        store_.ListAppend(&shared()->playlistList, r, index);
        if (makeCurrent) shared()->currentPlaylist = number;
    }
    std::wstring PlaylistPath(int32_t number) {
        wchar_t p[260];
        EXPECT_TRUE(lib_.GetPlaylistFilePath(p, number));
        return p;
    }
    std::wstring ViewPath(int32_t number) {
        wchar_t p[260];
        EXPECT_TRUE(lib_.GetViewFilePath(p, number));
        return p;
    }
    std::vector<int32_t> IdsOf(const StoreList& list) {
        std::vector<int32_t> ids;
        // Follows the next links and ignores the stored count, so a broken chain shows up even
        // when the count is right. An index below 0 ends the walk.
        for (int32_t i = list.first; i >= 0;) {
            const StoreItem* r = store_.GetItem(i);
            ids.push_back(r->id);
            i = r->next;
        }
        return ids;
    }
    std::vector<int32_t> ItemIds() { return IdsOf(shared()->itemList); }
    std::vector<int32_t> PlaylistNumbers() { return IdsOf(shared()->playlistList); }
    std::vector<int> Codes() {
        std::vector<int> codes;
        // Decodes the log from its start on each call, so once a code has appeared Logged stays
        // true for the rest of the test and does not tell when or how often it was written.
        for (const auto& r : log_.Decode())
            if (r.tag == cLibrary::kLogSource) codes.push_back(r.code);
        return codes;
    }
    bool Logged(int code) {
        for (int c : Codes())
            if (c == code) return true;
        return false;
    }

    // Members are destroyed in reverse order: lib_ goes before the blocks and the store it was
    // attached to, and the temporary folder goes last.
    ts::TempDir dir_;
    tb::CallerLog log_;
    HeapStore store_;
    std::unique_ptr<EngineParams> params_;
    std::unique_ptr<InstanceBlock> instance_;
    cLibrary lib_;
};

}  // namespace lt
