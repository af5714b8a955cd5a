// The library as the engine object opens and refreshes it, through the
// entries that host.dll's engine table hands out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "ItemPlaylistFile.h"
#include "PlaylistListFile.h"
#include "TextTables.h"
#include "YouTubePlaylistFile.h"
#include "cSrcHost.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library folder below a folder of this test, not the shared
// LocalAppData of the prefix that other tests' engines use at the same time.
class EngineLibrary : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        cLibrary::SetDefaultLibraryBase(base_.path().c_str());
    }
    void TearDown() override {
        cLibrary::SetDefaultLibraryBase(nullptr);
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
        return base_.path() + L"\\Orvn\\Library\\Playlists\\" + name;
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
    ts::TempDir base_;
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

// The refresh rebuilds the list from the files it finds; it saves what it
// built, so the demo playlists keep their order at the next start.
TEST_F(EngineLibrary, RunOnceSavesTheListItRebuilt) {
    EXPECT_EQ(engine::RunOnce(log_.log(), &params()), res::kOk);
    const Bytes list = Read(data_.File(L"playlists.opl"));
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(list.data(), list.size(), numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Count(245), 1) << "the list saved";
}

}  // namespace
