// The library as the engine object opens and refreshes it, through the
// entries that host.dll's engine table hands out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "ItemPlaylistFile.h"
#include "PlaylistListFile.h"
#include "TextTables.h"
#include "StoreLock.h"
#include "YouTubePlaylistFile.h"
#include "cStore.h"
#include "cSrcHost.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library folder is the fixture's, below a folder of this test.
class EngineLibrary : public EngineFixture {
protected:
    void TearDown() override {
        // The engine took the fixture's text tables, which go with it.
        TextTableCurrent = nullptr;
        TextTableFallback = nullptr;
    }
    void Cycle() {
        cSrcHost* host = engine::Create(log_.log(), &params());
        ASSERT_NE(host, nullptr);
        engine::Start(host);
        engine::Destroy(host);
    }
    int Count(int code) {
        int n = 0;
        for (auto& r : log_.Decode(from_))
            if (r.tag == cLibrary::kLogSource && r.code == code) ++n;
        return n;
    }
    std::wstring PlaylistFile(int32_t number) {
        wchar_t name[16];
        swprintf(name, 16, L"opl%08X", static_cast<unsigned>(number));
        return LibraryFolder() + L"\\" + name;
    }
    // The demo playlists among `numbers`: {item playlists with the four
    // samples, YouTube lists}.
    std::pair<int, int> Demos(const std::vector<int32_t>& numbers) {
        int items = 0, lists = 0;
        for (int32_t n : numbers) {
            const Bytes file = Read(PlaylistFile(n));
            itemfile::Playlist p;
            youtubefile::List y;
            if (itemfile::Parse(file.data(), file.size(), p) && p.items.size() == 4 && p.items[0].path == L"*0") ++items;
            if (youtubefile::Parse(file.data(), file.size(), y)) ++lists;
        }
        return {items, lists};
    }
    int from_ = 0;
};

TEST_F(EngineLibrary, EmptyDataFolderGetsDemoPlaylistsThatARestartFindsAgain) {
    Cycle();
    EXPECT_EQ(Count(247), 1) << "demo playlists made";
    EXPECT_EQ(Count(245), 1) << "the list saved";
    const Bytes list = Read(data_.File(L"playlists.opl"));
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(list.data(), list.size(), numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Demos(numbers), std::make_pair(1, 1));

    from_ = log_.block()->writeOffset;
    Cycle();
    EXPECT_EQ(Count(242), 1) << "the saved list is read";
    EXPECT_EQ(Count(247), 0) << "no new demo playlists: the old ones are found";
    const Bytes again = Read(data_.File(L"playlists.opl"));
    EXPECT_EQ(again, list);
}

TEST_F(EngineLibrary, ListFileLostTheScanFindsThePlaylists) {
    Cycle();
    DeleteFileW(data_.File(L"playlists.opl").c_str());
    from_ = log_.block()->writeOffset;
    Cycle();
    EXPECT_EQ(Count(243), 1);
    EXPECT_EQ(Count(247), 0) << "found by the scan, not made again";
}

TEST_F(EngineLibrary, RunOnceOnAnEmptyLibraryMakesTheDemosAndImportsOnce) {
    params().legacyImportDone = 0;
    EXPECT_EQ(engine::RunOnce(log_.log(), &params()), res::kOk);
    EXPECT_EQ(Count(247), 1);
    EXPECT_EQ(params().legacyImportDone, 1);
    EXPECT_EQ(Demos({1, 2}), std::make_pair(1, 1));
    from_ = log_.block()->writeOffset;
    EXPECT_EQ(engine::RunOnce(log_.log(), &params()), res::kOk);
    EXPECT_EQ(Count(247), 0) << "the refresh finds them";
}

// ---- two engines at once, each with its own library folder

// Writes an item playlist named `name` as playlist `number` into the
// library folder below `base`.
bool PlantPlaylist(const std::wstring& base, int32_t number, const wchar_t* name) {
    std::wstring folder = base;
    for (const wchar_t* sub : {L"\\Orvn", L"\\Library", L"\\Playlists"}) {
        folder += sub;
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    itemfile::Playlist p;
    p.header.type = PLT_ITEMS;
    wcsncpy(p.header.name, name, 260);
    const Bytes bytes = itemfile::Build(p);
    wchar_t file[16];
    swprintf(file, 16, L"opl%08X", static_cast<unsigned>(number));
    std::ofstream out((folder + L"\\" + file).c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// An engine in a process of its own over the library below args[0] and the
// data folder args[1]. It starts at the start line (args[2], args[3]),
// signals args[4] once running and stays until args[5]. The exit code has
// bit n set for each playlist n (below 29) its list holds, bit 29 for any
// other, bit 30 for a failure.
TS_CHILD(own_library_engine) {
    constexpr int kFailed = 1 << 30;
    cLibrary::SetDefaultLibraryBase(args.at(0).c_str());
    tb::CallerLog log;
    tb::InstanceMapping instance;
    tb::TextTables tables;
    tb::EngineParamsBuilder builder;
    if (!log.Create(ts::UniqueName(L"log")) || !instance.Create(ts::UniqueName(L"instblock"), ts::UniqueName(L"inst")))
        return kFailed;
    instance.block()->engineTextFallback = tables.fallback.get();
    instance.block()->engineTextCurrent = tables.current.get();
    builder.Index(0).DataFolder(args.at(1)).Instance(instance.block()).Monitors({{0, 0, 640, 480, 0}});
    if (!ts::WaitAtStartLine(args.at(2), args.at(3))) return kFailed;
    cSrcHost* host = engine::Create(log.log(), &builder.params());
    if (!host) return kFailed;
    engine::Start(host);
    int code = 0;
    {
        storelock::SharedGuard lock(&host->shared()->storeLock);
        StoreList* list = &host->shared()->playlistList;
        for (int i = 0; i < list->count; ++i) {
            const StoreItem* r = host->store.ListAt(list, i, nullptr);
            if (!r) code |= kFailed;
            else code |= r->id >= 0 && r->id < 29 ? 1 << r->id : 1 << 29;
        }
    }
    UniqueHandle running(OpenEventW(EVENT_MODIFY_STATE, FALSE, args.at(4).c_str()));
    UniqueHandle leave(OpenEventW(SYNCHRONIZE, FALSE, args.at(5).c_str()));
    if (!running || !leave || !SetEvent(running.get()) || WaitForSingleObject(leave.get(), 60000) != WAIT_OBJECT_0)
        code |= kFailed;
    engine::Destroy(host);
    TextTableCurrent = nullptr;
    TextTableFallback = nullptr;
    return code;
}

TEST(EngineLibraries, TwoEnginesRunningAtOnceSeeOnlyTheirOwnPlaylists) {
    ts::TempDir baseA, baseB, dataA, dataB;
    ASSERT_TRUE(PlantPlaylist(baseA.path(), 5, L"only A's"));
    ASSERT_TRUE(PlantPlaylist(baseB.path(), 7, L"only B's"));
    ts::StartLine line(2);
    const std::wstring runningA = ts::UniqueName(L"running"), runningB = ts::UniqueName(L"running");
    const std::wstring leave = ts::UniqueName(L"leave");
    UniqueHandle runningAEvent(CreateEventW(nullptr, TRUE, FALSE, runningA.c_str()));
    UniqueHandle runningBEvent(CreateEventW(nullptr, TRUE, FALSE, runningB.c_str()));
    UniqueHandle leaveEvent(CreateEventW(nullptr, TRUE, FALSE, leave.c_str()));
    UniqueHandle a(ts::StartChild("own_library_engine",
                                  {baseA.path(), dataA.path(), line.ready(0), line.go(), runningA, leave}));
    UniqueHandle b(ts::StartChild("own_library_engine",
                                  {baseB.path(), dataB.path(), line.ready(1), line.go(), runningB, leave}));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(line.Open({a.get(), b.get()}));
    // Both engines run at the same time before either is let go.
    HANDLE running[] = {runningAEvent.get(), runningBEvent.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, running, TRUE, 60000), WAIT_OBJECT_0);
    SetEvent(leaveEvent.get());
    HANDLE both[] = {a.get(), b.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 60000), WAIT_OBJECT_0);
    DWORD codeA = 0, codeB = 0;
    GetExitCodeProcess(a.get(), &codeA);
    GetExitCodeProcess(b.get(), &codeB);
    EXPECT_EQ(codeA, 1u << 5) << "A's list";
    EXPECT_EQ(codeB, 1u << 7) << "B's list";
}

}  // namespace
