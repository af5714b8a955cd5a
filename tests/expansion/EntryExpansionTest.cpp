/*
 * Checks how a playlist entry that names a folder or a zip is turned into items. The tests write
 * real files or zips below a temporary folder, expand an entry directly or by loading a playlist,
 * and compare the resulting item list by relative path, order and id. Reload tests go through
 * save, unload and load to see what is remembered. For what a shell might report, fake folders and
 * sources take the place of the real ones.
 */
#include "LibraryFixture.h"

#include <objbase.h>

#include <memory>

#include "EngineSharedBlock.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "ZipListing.h"
#include "ZipMaker.h"
#include "cEntryExpansion.h"

namespace {

using Paths = std::vector<std::wstring>;

class Expansion : public lt::Library {
protected:
    void SetUp() override {
        Library::SetUp();
        folder_ = dir_.File(L"V");
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    // Makes only the last folder of a path, so a nested one needs its parent listed earlier:
    // S\c.mp4 must come before S\T\d_e.png. For a plain name the last separator is the one added
    // here, at folder_.size(), and no folder is made. One byte of content is enough, as files are
    // chosen by name.
    void Files(std::initializer_list<const wchar_t*> rel) {
        for (const wchar_t* r : rel) {
            std::wstring p = folder_ + L"\\" + r;
            const size_t sep = p.find_last_of(L'\\');
            if (sep > folder_.size()) CreateDirectoryW(p.substr(0, sep).c_str(), nullptr);
            lt::WriteBytes(p, lt::Bytes{1});
        }
    }
    // In kindMask 1 stands for video, 2 for images and 4 for audio, so the default 7 takes all
    // three.
    StoreItem* Entry(int32_t id, const std::wstring& path, uint8_t kindMask = 7, bool zip = false) {
        StoreItem* e = store_.GetItem(AddEntry(id, path.c_str()));
        e->entry.kindMask = kindMask;
        e->entry.flags = zip ? 1 : 0;
        return e;
    }
    // Follows the next links from first until a negative index, so the result is in list order,
    // which can differ from id order. Paths are relative to the entry and begin with a backslash.
    Paths ItemPaths() {
        Paths out;
        for (int32_t i = shared()->itemList.first; i >= 0;) {
            const StoreItem* r = store_.GetItem(i);
            out.push_back(store_.GetString(r->text));
            i = r->next;
        }
        return out;
    }
    std::wstring folder_;
};

TEST_F(Expansion, FolderItemsFollowTheListSubFoldersFirst) {
    for (int i = 1; i <= 10; ++i) AddItem(i, (L"C:\\x" + std::to_wstring(i) + L".mp4").c_str());
    // AddItem was given its ids by hand, so the counter is set to match; new items then start at
    // 11.
    shared()->lastItemId = 10;
    // Two of these must not appear: the video in $x, because of its folder's name, and note.txt,
    // which is no media file.
    Files({L"b.mp4", L"a.mp4", L"S\\c.mp4", L"S\\T\\d_e.png", L"$x\\no.mp4", L"note.txt"});
    ASSERT_EQ(lib_.ExpandEntry(Entry(3, folder_), true), res::kOk);
    ASSERT_EQ(shared()->itemList.count, 14);
    const Paths all = ItemPaths();
    const Paths added(all.begin() + 10, all.end());
    EXPECT_EQ(added, (Paths{L"\\S\\T\\d_e.png", L"\\S\\c.mp4", L"\\a.mp4", L"\\b.mp4"}));
    // Ids in the order the files were taken: each folder's greatest name first.
    EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 13, 12, 11}));
    // Position 10 is the first added item, S\T\d_e.png. Its shown name loses the extension, and
    // the underscore becomes a space.
    const StoreItem* item = lib_.GetItemAt(10);
    EXPECT_EQ(item->item.parentEntry, 3);
    EXPECT_STREQ(store_.GetString(item->text2), L"d e");
    EXPECT_EQ(item->item.mediaKind[0], SRC_FILE);
    EXPECT_EQ(item->item.mediaKind[1], MEDIA_IMAGE);
    EXPECT_EQ(item->item.flags, 0);
    EXPECT_EQ(shared()->progressCount, 4);
    EXPECT_EQ(shared()->progressPending, 2);
    // b.mp4 was taken first and got id 11, but each later file went in front of it, so it ends the
    // list.
    EXPECT_EQ(store_.GetItem(shared()->itemList.last)->id, 11) << "the list's last is kept";
}

TEST_F(Expansion, KindMasksChooseTheMedia) {
    Files({L"v.mp4", L"p.png", L"g.gif", L"s.mp3"});
    struct Case {
        uint8_t mask;
        Paths items;
    } cases[] = {{2, {L"\\g.gif", L"\\p.png"}}, {3, {L"\\g.gif", L"\\p.png", L"\\v.mp4"}}, {4, {L"\\s.mp3"}}};
    int id = 1;
    for (const Case& c : cases) {
        // Without clearing, the items of the previous mask would still be listed and the
        // comparison would fail.
        lib_.ClearList(&shared()->itemList);
        ASSERT_EQ(lib_.ExpandEntry(Entry(id++, folder_, c.mask), true), res::kOk);
        EXPECT_EQ(ItemPaths(), c.items) << int(c.mask);
    }
}

// Loading again adds only what is new, at the end; a removed file stays
// out; finding the entry again by path and kinds.
TEST_F(Expansion, ReloadAddsOnlyNewFilesAndNeverRemovedOnes) {
    Files({L"a.mp4", L"b.mp4", L"S\\c.mp4"});
    AddPlaylist(7, PLT_FOLDER);
    ASSERT_TRUE(lib_.CreateFolderPlaylistFile(7, L"V", folder_.c_str(), false));
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\S\\c.mp4", L"\\a.mp4", L"\\b.mp4"}));
    ASSERT_NE(lib_.FindEntry(folder_.c_str(), 7), nullptr);
    // Same path but another mask: both must match for an entry to be found.
    EXPECT_EQ(lib_.FindEntry(folder_.c_str(), 3), nullptr);
    lib_.RemoveItem(lib_.GetItemAt(1)->id);  // \a.mp4
    // The removal has to be saved before unloading, as the second load starts from the file.
    ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
    lib_.UnloadPlaylist();
    Files({L"d.mp4"});
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\S\\c.mp4", L"\\b.mp4", L"\\d.mp4"}));
    // b, a and c took ids 1, 2 and 3. Removing a.mp4 does not give its id back, so d.mp4 gets 4.
    EXPECT_EQ(store_.GetItem(shared()->itemList.last)->id, 4);
}

TEST_F(Expansion, StopRequestKeepsWhatWasAdded) {
    for (int f = 0; f < 40; ++f)  // more items than one item block holds
        for (int k = 0; k < 40; ++k)
            Files({(L"F" + std::to_wstring(f) + L"\\" + std::to_wstring(k) + L".mp4").c_str()});
    AddPlaylist(7, PLT_FOLDER);
    ASSERT_TRUE(lib_.CreateFolderPlaylistFile(7, L"V", folder_.c_str(), false));
    // The stop is raised from inside the load, when the store makes a new block of the item pool.
    // It thus arrives partway through the 1600 files without depending on timing.
    store_.onCreate = [&](cStoreCore::Pool pool, int) {
        if (pool == cStoreCore::kItemPool) instance_->stopRequest = 1;
    };
    EXPECT_EQ(lib_.LoadPlaylist(), res::kCancelled);
    EXPECT_TRUE(Logged(103));
    EXPECT_GT(shared()->itemList.count, 1000);
    EXPECT_LT(shared()->itemList.count, 1600);
}

TEST_F(Expansion, ZipWithSubFoldersThroughTheReader) {
    const std::wstring zip = dir_.File(L"set.zip");
    // x/../../up.jpg begins inside the zip and leaves it only at the second "..", so the whole
    // path has to be followed. /abs.jpg and C:/drive.jpg are rooted, and empty/ has nothing to
    // add.
    ASSERT_TRUE(lt::MakeZip(zip, {"b.jpg", "sub/a.jpg", "sub/deeper/c.png", "sub/in.zip", "a.JPG", "empty/",
                                  "../escape.jpg", "x/../../up.jpg", "/abs.jpg", "C:/drive.jpg", "song.mp3"}));
    AddPlaylist(7, PLT_ZIP);
    ASSERT_TRUE(lib_.CreateFolderPlaylistFile(7, L"Z", zip.c_str(), true));
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    // Kind mask 7: the audio file comes too; the inner zip and the names
    // that climb out of the zip do not.
    EXPECT_EQ(ItemPaths(), (Paths{L"\\sub\\deeper\\c.png", L"\\sub\\a.jpg", L"\\a.JPG", L"\\b.jpg", L"\\song.mp3"}));
    for (int32_t i = shared()->itemList.first; i >= 0;) {
        const StoreItem* r = store_.GetItem(i);
        // Flag 1 marks an item that lives in a zip; items from a plain folder have 0.
        EXPECT_EQ(r->item.flags, 1);
        EXPECT_EQ(r->item.mediaKind[3], 0) << "classified without looking at the disk";
        i = r->next;
    }
    shared()->playlistDirty = 1;
    ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
    lib_.UnloadPlaylist();
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(shared()->itemList.count, 5) << "nothing added twice on reload";
}

TEST_F(Expansion, MissingZipAddsNothing) {
    // A zip that is not there counts as an empty one, not as an error.
    EXPECT_EQ(lib_.ExpandEntry(Entry(1, dir_.File(L"none.zip"), 7, true), true), res::kOk);
    EXPECT_EQ(shared()->itemList.count, 0);
}

// A shell folder as the test describes it.
class FakeFolder : public ZipFolder {
public:
    struct Item {
        std::wstring path;
        bool folder;
        std::vector<Item> inner;
    };
    explicit FakeFolder(std::vector<Item> items) : items_(std::move(items)) {}
    // Builds a fresh child folder on each call. ZipItem owns that child through a unique pointer,
    // so it is moved into the list, not copied.
    void List(std::vector<ZipItem>& out) override {
        out.clear();
        for (const Item& i : items_) {
            ZipItem z;
            z.path = i.path;
            z.isFolder = i.folder;
            if (i.folder) z.folder.reset(new FakeFolder(i.inner));
            out.push_back(std::move(z));
        }
    }

private:
    std::vector<Item> items_;
};

class FakeSource : public ZipSource {
public:
    // With offers false, Open returns null, which plays a source that cannot show the zip.
    explicit FakeSource(std::vector<FakeFolder::Item> items, bool offers = true) : items_(items), offers_(offers) {}
    std::unique_ptr<ZipFolder> Open(const std::wstring&) override {
        ++opened;
        return offers_ ? std::unique_ptr<ZipFolder>(new FakeFolder(items_)) : nullptr;
    }
    int opened = 0;

private:
    std::vector<FakeFolder::Item> items_;
    bool offers_;
};

// What the shell reports is checked against the zip's own path; an inner
// zip is a file, not a folder; where the shell offers nothing the reader
// is asked.
TEST_F(Expansion, ShellItemsOutsideTheZipAndInnerZipsAreLeftOut) {
    const std::wstring p = L"C:\\data\\set.zip";
    // set.zipper begins with the same characters as the zip's path, so comparing the prefix alone
    // would let c.jpg in; a separator must follow it. in.zip is reported as a folder, the way a
    // shell may show an inner zip.
    FakeSource shell({
        {p + L"\\a.jpg", false, {}},
        {L"c:\\DATA\\SET.ZIP\\b.jpg", false, {}},    // the same zip, spelt otherwise
        {L"C:\\data\\set.zipper\\c.jpg", false, {}},  // not inside it
        {L"C:\\elsewhere\\d.jpg", false, {}},
        {p, false, {}},
        {p + L"\\in.zip", true, {{p + L"\\in.zip\\e.jpg", false, {}}}},
        {p + L"\\sub", true, {{p + L"\\sub\\f.jpg", false, {}}, {L"C:\\other\\g.jpg", false, {}}}},
    });
    FakeSource reader({}, false);
    cEntryExpansion expansion(store_, &instance_->stopRequest);
    ASSERT_EQ(expansion.ExpandZip(Entry(1, p, 7, true), true, shell, reader), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\sub\\f.jpg", L"\\a.jpg", L"\\b.jpg"}));
    // The shell gave a folder, so the second source must not even be opened.
    EXPECT_EQ(reader.opened, 0);

    FakeSource none({}, false);
    FakeSource fallback({{p + L"\\z.jpg", false, {}}});
    lib_.ClearList(&shared()->itemList);
    ASSERT_EQ(expansion.ExpandZip(Entry(2, p, 7, true), true, none, fallback), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\z.jpg"}));
}

// The zip expansion leaves the thread's COM as it found it: initialised
// in its own apartment, or not at all.
TEST_F(Expansion, ZipExpansionLeavesTheThreadsComAsItWas) {
    const std::wstring zip = dir_.File(L"c.zip");
    ASSERT_TRUE(lt::MakeZip(zip, {"a.jpg"}));
    StoreItem* e = Entry(1, zip, 7, true);
    HRESULT afterMta = E_FAIL, afterNone = E_FAIL;
    ts::OnThread([&] {
        // A new thread has no COM state yet, so S_OK confirms the starting point.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        lib_.ExpandZipEntry(e, true);
        afterMta = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE: still in its apartment
        // Two calls, because the successful CoInitializeEx with S_FALSE also has to be balanced.
        CoUninitialize();
        CoUninitialize();
    });
    ts::OnThread([&] {
        lib_.ExpandZipEntry(e, false);
        lib_.ExpandZipEntry(e, false);
        // A leftover apartment of the same kind would give S_FALSE here, and a multithreaded one
        // an error. Two expansions run first, so a reference left by either would show.
        afterNone = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // S_OK: nothing left over
        CoUninitialize();
    });
    EXPECT_EQ(afterMta, S_FALSE);
    EXPECT_EQ(afterNone, S_OK);
    // Three expansions of the same entry leave one item, as a.jpg is already listed after the
    // first.
    EXPECT_EQ(shared()->itemList.count, 1);
}

}  // namespace
