#include "LibraryFixture.h"

#include <objbase.h>

#include <memory>

#include "EngineSharedBlock.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "ZipListing.h"
#include "ZipMaker.h"
#include "FailingAllocation.h"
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

namespace {

class HostileZips : public Expansion {
protected:
    // A zip playlist of these names, made current.
    void ZipPlaylist(const std::vector<std::string>& names, bool utf8 = false) {
        zip_ = dir_.File(L"in.zip");
        DeleteFileW(zip_.c_str());
        ASSERT_TRUE(lt::MakeZip(zip_, names, utf8));
        if (shared()->playlistList.count == 0) AddPlaylist(7, PLT_ZIP);
        DeleteFileW(PlaylistPath(7).c_str());
        ASSERT_TRUE(lib_.CreateFolderPlaylistFile(7, L"Z", zip_.c_str(), true));
    }
    // The texts of the library's events of this code.
    std::vector<std::string> TextsOf(int code) {
        std::vector<std::string> out;
        for (const auto& r : log_.Decode())
            if (r.tag == cLibrary::kLogSource && r.code == code) out.push_back(r.text);
        return out;
    }
    bool LoggedWith(int code, const char* part) {
        for (const std::string& t : TextsOf(code))
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::wstring zip_;
};

// One inner name of 32,700 short levels, a zip of 65 KB: it is refused as
// a whole before anything is built for it (keyed by its full path at every
// level it cost gigabytes and ended the process), and the rest of the zip
// comes as usual.
TEST_F(HostileZips, ANameOfThirtyTwoThousandLevelsIsLeftOut) {
    std::string deep;
    for (int i = 0; i < 32700; ++i) deep += "a/";
    deep += "x.jpg";
    ZipPlaylist({"ok.jpg", deep, "b/c.jpg"});
    WIN32_FILE_ATTRIBUTE_DATA info;
    ASSERT_TRUE(GetFileAttributesExW(zip_.c_str(), GetFileExInfoStandard, &info));
    EXPECT_LT(info.nFileSizeLow, 200000u) << "a small zip";
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\b\\c.jpg", L"\\ok.jpg"}));
    EXPECT_TRUE(LoggedWith(370, "names 1 left out"));
}

// Names no file on Windows can have, or that a player's conversion turns
// into separators and dots, never become items; CJK names do.
TEST_F(HostileZips, NamesWindowsCannotHoldAreLeftOut) {
    ZipPlaylist({"ok.jpg", ".../x.jpg", "CON", "aux.png", "sub/Nul.jpg", "lpt1.mp4", "con .jpg", "a\x01z.jpg",
                 "a<b.jpg", "a|b.jpg", "a?b.jpg", "a*b.jpg", "a\"b.jpg", "x.jpg.", "x.jpg ", "dir./y.jpg",
                 "\xef\xbc\x8e\xef\xbc\x8e/z.jpg", "a\xef\xbc\x8f" "b.jpg", "a\xef\xbc\xbc" "b.jpg",
                 "\xe5\x86\x99\xe7\x9c\x9f/\xe8\x8a\xb1.jpg", "console.jpg"},
                true);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\\u5199\u771f\\\u82b1.jpg", L"\\console.jpg", L"\\ok.jpg"}));
    EXPECT_TRUE(LoggedWith(370, "names 18 left out"));
}

// An item path longer than the store holds is left out. Before, the item
// was kept with no path, saved so, and every load added it once more.
TEST_F(HostileZips, ThreeLoadsOfAZipWithAnOverlongNameGiveTheSameItems) {
    std::string fits, tooLong;
    while (fits.size() + 200 < 31738) fits += std::string(199, 'n') + "/";
    tooLong = fits + std::string(31739 - fits.size() - 4, 'g') + ".jpg";
    fits += std::string(31738 - fits.size() - 4, 'f') + ".jpg";
    ZipPlaylist({"a.jpg", tooLong, fits});
    std::vector<int32_t> counts;
    for (int load = 0; load < 3; ++load) {
        ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
        counts.push_back(shared()->itemList.count);
        for (int32_t i = shared()->itemList.first; i >= 0;) {
            const StoreItem* r = store_.GetItem(i);
            EXPECT_GE(r->text, 0) << "an item with no path";
            i = r->next;
        }
        shared()->playlistDirty = 1;
        ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
        lib_.UnloadPlaylist();
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_FALSE(store_.storeError());
}

// Names without the UTF-8 flag: as Debian's zip writes them (UTF-8 bytes,
// the flag clear, no Unicode path field) they read as UTF-8; a name that is
// no UTF-8 is code page 437, as the format says (0x82 is e acute there).
TEST_F(HostileZips, NamesWithoutTheUtf8FlagReadAsUtf8WhenTheyAreUtf8) {
    ZipPlaylist({"\xe5\x86\x99\xe7\x9c\x9f/\xe8\x8a\xb1.jpg", "caf\x82.jpg", "plain.jpg"}, false);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\\u5199\u771f\\\u82b1.jpg", L"\\caf\u00e9.jpg", L"\\plain.jpg"}));
    EXPECT_STREQ(store_.GetString(lib_.GetItemAt(0)->text2), L"\u82b1");
}

// A central directory that breaks off lists what came before it, which
// stays; the listing says it is partial.
TEST_F(HostileZips, ADamagedDirectoryKeepsWhatCameBeforeAndSaysSo) {
    ZipPlaylist({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    lt::Bytes bytes = lt::ReadBytes(zip_);
    int headers = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2 && ++headers == 4) {
            bytes[i] = 'X';
            break;
        }
    }
    ASSERT_EQ(headers, 4);
    lt::WriteBytes(zip_, bytes);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(ItemPaths(), (Paths{L"\\a.jpg", L"\\b.jpg", L"\\c.jpg"}));
    EXPECT_TRUE(LoggedWith(370, "damaged")) << "a partial listing is not reported as a whole";
    EXPECT_TRUE(LoggedWith(370, "after 3 of 5"));
}

// Folders and zips bigger than the store's budget (item pool capped at 2
// blocks, one kept back): the expansion stops where the store would give
// no more, with 0x80040103 and event 103, never setting storeError; the
// playlist saves, and the reserve is there for what comes after.
TEST_F(Expansion, EntriesBiggerThanTheStoreStopWithinItsBudget) {
    for (int k = 0; k < 1600; ++k) Files({(L"F" + std::to_wstring(k / 400) + L"\\" + std::to_wstring(k) + L".mp4").c_str()});
    std::vector<std::string> names;
    for (int k = 0; k < 1600; ++k) names.push_back("Z" + std::to_string(k / 400) + "/" + std::to_string(k) + ".jpg");
    const std::wstring zip = dir_.File(L"big.zip");
    ASSERT_TRUE(lt::MakeZip(zip, names));
    struct Case {
        const wchar_t* what;
        uint8_t type;
        std::wstring path;
    } cases[] = {{L"folder", PLT_FOLDER, folder_}, {L"zip", PLT_ZIP, zip}};
    store_.SetPoolCap(cStoreCore::kItemPool, 2);
    AddPlaylist(7, PLT_FOLDER);
    for (const Case& c : cases) {
        store_.GetItem(shared()->playlistList.first)->text2 = c.type;
        DeleteFileW(PlaylistPath(7).c_str());
        ASSERT_TRUE(lib_.CreateFolderPlaylistFile(7, L"V", c.path.c_str(), c.type == PLT_ZIP));
        const size_t mark = log_.Decode().size();
        EXPECT_EQ(lib_.LoadPlaylist(), res::kStoreAllocFailed) << c.what;
        const auto records = log_.Decode();
        bool logged = false;
        for (size_t i = mark; i < records.size(); ++i) logged = logged || records[i].code == 103;
        EXPECT_TRUE(logged) << c.what;
        EXPECT_GT(shared()->itemList.count, 1400) << c.what;
        EXPECT_FALSE(store_.storeError()) << c.what;
        for (int32_t i = shared()->itemList.first; i >= 0; i = store_.GetItem(i)->next)
            ASSERT_EQ(store::ItemBlockOf(i), 0) << c.what << ": an item in the reserve's block";
        shared()->playlistDirty = 1;
        EXPECT_EQ(lib_.SavePlaylist(), res::kOk) << c.what;
        int32_t index;
        store_.AllocItem(&index);
        EXPECT_GE(index, 0) << c.what << ": the reserve serves what comes after";
        store_.FreeItem(index);
        lib_.UnloadPlaylist();
    }
}

// Out of memory at any allocation of an expansion, folder or zip: it ends
// with 0x8007000E and event 103, never with the process, and the store
// keeps nothing of what was being made (the first allocation fails, then
// the second, and so on until one expansion gets through).
TEST_F(Expansion, RunningOutOfMemoryAnywhereEndsTheExpansionCleanly) {
    Files({L"a.mp4", L"S\\b.mp4", L"S\\T\\c.png"});
    const std::wstring zip = dir_.File(L"z.zip");
    ASSERT_TRUE(lt::MakeZip(zip, {"a.jpg", "S/b.jpg", "S/T/c.png"}));
    for (bool isZip : {false, true}) {
        const lt::Usage before = lt::UsageOf(store_);
        bool through = false;
        int failed = 0;
        for (long nth = 1; !through && nth < 3000; ++nth) {
            StoreItem* e = Entry(1, isZip ? zip : folder_, 7, isZip);
            Result r;
            {
                ts::FailingAllocation fail(GetCurrentThreadId(), nth);
                r = lib_.ExpandEntry(e, true);
                through = !fail.hit();
            }
            // Some allocations may fail and be done without (a sort's buffer).
            if (through || r == res::kOk) EXPECT_EQ(shared()->itemList.count, 3) << nth;
            else {
                ++failed;
                ASSERT_EQ(r, res::kOutOfMemory) << nth;
            }
            EXPECT_FALSE(store_.storeError()) << nth;
            EXPECT_EQ(ItemPaths().size(), static_cast<size_t>(shared()->itemList.count)) << nth;
            lib_.ClearList(&shared()->itemList);
            lib_.ClearEntries(&shared()->entryList);
            ASSERT_EQ(lt::UsageOf(store_), before) << (isZip ? "zip " : "folder ") << nth;
        }
        EXPECT_TRUE(through);
        EXPECT_GT(failed, 10) << "allocations that ended an expansion";
    }
    EXPECT_TRUE(Logged(103));
}

}  // namespace
