// The library as the engine opens it, through host.dll's engine table.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>

#include "EngineFixture.h"
#include "ItemPlaylistFile.h"
#include "PlaylistListFile.h"
#include "YouTubePlaylistFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The playlist files live below LocalAppData, which every test of this
// prefix shares; this test clears them first and removes its own after.
std::wstring LibraryFolder() {
    PWSTR local = nullptr;
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local);
    std::wstring folder = std::wstring(local) + L"\\Orvn\\Library\\Playlists";
    CoTaskMemFree(local);
    return folder;
}

std::wstring PlaylistFile(int32_t number) {
    wchar_t name[16];
    swprintf(name, 16, L"opl%08X", static_cast<unsigned>(number));
    return LibraryFolder() + L"\\" + name;
}

void ClearPlaylistFiles() {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((LibraryFolder() + L"\\opl*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    do DeleteFileW((LibraryFolder() + L"\\" + fd.cFileName).c_str());
    while (FindNextFileW(find, &fd));
    FindClose(find);
}

class EngineLibrary : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(host_.Load());
        table_ = host_.engine();
    }
    void Cycle() {
        cSrcHost* engine = table_->Create(log_.log(), &params());
        ASSERT_NE(engine, nullptr);
        table_->Start(engine);
        table_->Destroy(engine);
    }
    int Count(int code) {
        int n = 0;
        for (auto& r : log_.Decode(from_))
            if (r.tag == 22 && r.code == code) ++n;
        return n;
    }
    tb::HostLibrary host_;
    const EngineTable* table_ = nullptr;
    int from_ = 0;
};

TEST_F(EngineLibrary, EmptyDataFolderGetsDemoPlaylistsThatARestartFindsAgain) {
    ClearPlaylistFiles();
    Cycle();
    EXPECT_EQ(Count(247), 1) << "demo playlists made";
    EXPECT_EQ(Count(245), 1) << "the list saved";
    const Bytes list = Read(data_.File(L"playlists.opl"));
    std::vector<int32_t> numbers;
    ASSERT_TRUE(listfile::Parse(list.data(), list.size(), numbers));
    ASSERT_GE(numbers.size(), 2u);
    int items = 0, lists = 0;
    for (int32_t n : numbers) {
        const Bytes file = Read(PlaylistFile(n));
        itemfile::Playlist p;
        youtubefile::List y;
        if (itemfile::Parse(file.data(), file.size(), p) && p.items.size() == 4 && p.items[0].path == L"*0") ++items;
        if (youtubefile::Parse(file.data(), file.size(), y)) ++lists;
    }
    EXPECT_EQ(items, 1);
    EXPECT_EQ(lists, 1);

    from_ = log_.block()->writeOffset;
    Cycle();
    EXPECT_EQ(Count(242), 1) << "the saved list is read";
    EXPECT_EQ(Count(247), 0) << "no new demo playlists: the old ones are found";
    std::vector<int32_t> again;
    const Bytes list2 = Read(data_.File(L"playlists.opl"));
    ASSERT_TRUE(listfile::Parse(list2.data(), list2.size(), again));
    EXPECT_EQ(again, numbers);
    for (int32_t n : numbers) DeleteFileW(PlaylistFile(n).c_str());
}

}  // namespace
