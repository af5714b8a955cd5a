/*
 * Holds the library's playlist and view state files to exact bytes and exact store contents. A
 * typical test plants a file, lets lib_ load it into the store and the shared block, checks lists,
 * header, flags and log codes, and may then save and compare bytes again. Load and save work on
 * the current playlist, which AddPlaylist selects, so after several additions the last one added
 * is the one loaded. Some failure tests compare the store's usage before and after the call, while
 * others hold the file open and expect its old bytes to survive.
 */
#include "LibraryFixture.h"

#include <algorithm>
#include <random>

#include "GoldenBytes.h"
#include "ItemPlaylistFile.h"
#include "YouTubePlaylistFile.h"

namespace {

using lt::Bytes;
using lt::Library;

// All texts present, as the writer makes it from the store.
Bytes GoldenPlaylist() { return golden::ItemPlaylist(9, true); }

// Fixture with item playlist 7 in the list and current, but with no file yet. A test writes
// PlaylistPath(7) itself before it loads. The base SetUp has to run first, because the list entry
// goes into the store it prepares.
class Files : public Library {
protected:
    void SetUp() override {
        Library::SetUp();
        AddPlaylist(7, PLT_ITEMS);
    }
};

// Follows one file both ways: two items (ids 1 and 9) and one entry with one removed name go into
// the store, and the same bytes have to come out. A field that is read but not written back, or
// the reverse, shows up in the byte comparison even if no single check names it.
TEST_F(Files, LoadsTheGoldenPlaylistIntoTheStoreAndSavesItBack) {
    const Bytes golden = GoldenPlaylist();
    lt::WriteBytes(PlaylistPath(7), golden);
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(shared()->playlistLoaded, 1);
    EXPECT_STREQ(shared()->playlistHeader.name, L"Mix");
    EXPECT_EQ(shared()->lastItemId, 9);
    EXPECT_EQ(shared()->progressCount, 2);
    ASSERT_EQ(ItemIds(), (std::vector<int32_t>{1, 9}));
    const StoreItem* item = store_.GetItem(shared()->itemList.first);
    EXPECT_STREQ(store_.GetString(item->text), L"\\a.mp4");
    EXPECT_STREQ(store_.GetString(item->text2), L"a");
    EXPECT_EQ(item->item.parentEntry, 1);
    EXPECT_EQ(item->item.flags, 5);
    EXPECT_EQ(item->item.settings[15], 16);
    const StoreItem* entry = store_.GetItem(shared()->entryList.first);
    EXPECT_EQ(entry->entry.pathLength, 4);
    EXPECT_EQ(entry->entry.kindMask, 7);
    ASSERT_GE(entry->text2, 0);
    EXPECT_EQ(store_.GetLink(entry->text2)->count, 1);
    EXPECT_TRUE(Logged(256) && Logged(257));

    // Nothing was edited since the load, so the flag is raised by hand. That way the 0 after the
    // save can only come from the save.
    shared()->playlistDirty = 1;
    ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
    EXPECT_EQ(shared()->playlistDirty, 0);
    EXPECT_EQ(lt::ReadBytes(PlaylistPath(7)), golden) << "byte for byte";
    EXPECT_TRUE(Logged(259) && Logged(260));
}

// An unloaded playlist leaves no type behind, so nothing takes the empty
// lists for the playlist they were; a load that fails keeps the entry's.
TEST_F(Files, UnloadingClearsTheTypeAFailedLoadKeepsIt) {
    // The good load comes first so that the type is known to be PLT_ITEMS before the unload clears
    // it. The three bytes written later are too few for a playlist, so the type seen after that
    // load cannot have come from the file.
    lt::WriteBytes(PlaylistPath(7), GoldenPlaylist());
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    ASSERT_EQ(shared()->playlistHeader.type, PLT_ITEMS);
    lib_.UnloadPlaylist();
    EXPECT_EQ(shared()->playlistHeader.type, 0);
    EXPECT_EQ(shared()->playlistLoaded, 0);
    EXPECT_EQ(shared()->itemList.count, 0);
    lt::WriteBytes(PlaylistPath(7), Bytes{1, 2, 3});
    EXPECT_EQ(lib_.LoadPlaylist(), res::kFail);
    EXPECT_EQ(shared()->playlistHeader.type, PLT_ITEMS) << "the list entry's type through a failed load";
}

// An item stored without a title still gets a text the store can return, so code that shows titles
// reads an empty string and needs no case of its own.
TEST_F(Files, MissingTitleReadsAsEmpty) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(L"P", PLT_ITEMS);
    itemfile::Item item;
    item.id = 1;
    item.path = L"C:\\a.mp4";
    item.hasTitle = false;
    p.items.push_back(item);
    lt::WriteBytes(PlaylistPath(7), itemfile::Build(p));
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    EXPECT_STREQ(store_.GetString(store_.GetItem(shared()->itemList.first)->text2), L"");
}

// Number 99 has no list entry, so there is neither a type nor a name to load by. The playlist
// still counts as loaded, with the failure told only by the result.
TEST_F(Files, NotInTheListFailsButCountsAsLoaded) {
    shared()->currentPlaylist = 99;
    EXPECT_EQ(lib_.LoadPlaylist(), res::kFail);
    EXPECT_EQ(shared()->playlistLoaded, 1);
}

// The first load finds no file for playlist 8 and fails. Unlike a playlist whose existing file is
// unreadable, this one may be saved afterwards, and that save creates the file the last load
// reads.
TEST_F(Files, TreeTypeFailsUntilItsFileExists) {
    AddPlaylist(8, PLT_TREE);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kFail);
    EXPECT_EQ(shared()->playlistLoaded, 1);
    shared()->playlistDirty = 1;
    EXPECT_EQ(lib_.SavePlaylist(), res::kOk);
    EXPECT_EQ(shared()->playlistDirty, 0);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk) << "the tree file it wrote";
}

// Every cut and 10,000 random changes of the golden file: rejected whole
// (the store as it was, the playlist unloaded) or read into a playlist that
// saves and loads again; the file is never left open.
TEST_F(Files, TruncationsAndMutationsLeaveNothingBehind) {
    const Bytes whole = GoldenPlaylist();
    const std::wstring path = PlaylistPath(7);
    // Taken after SetUp, so the list entry of playlist 7 is part of the baseline and only what a
    // load adds can make a difference.
    const lt::Usage baseline = lt::UsageOf(store_);
    // Runs one file through load, save, unload and load again. The ASSERT macros leave only this
    // lambda, not the test, which is why both loops below look at HasFatalFailure after each call.
    auto check = [&](const Bytes& file, const char* what, size_t n) {
        lt::WriteBytes(path, file);
        const Result r = lib_.LoadPlaylist();
        ASSERT_TRUE(lt::NoHandleOpen(path)) << what << n;
        // A rejected file has to fail with kFail exactly and leave both lists empty, with the
        // usage back at the baseline. No unload is called here, so the load itself must have given
        // back what it took.
        if (r != res::kOk) {
            ASSERT_EQ(r, res::kFail) << what << n;
            ASSERT_EQ(shared()->itemList.count, 0) << what << n;
            ASSERT_EQ(shared()->entryList.count, 0) << what << n;
            ASSERT_EQ(lt::UsageOf(store_), baseline) << what << n;
            return;
        }
        shared()->playlistDirty = 1;
        ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
        const Bytes saved = lt::ReadBytes(path);
        // The usage can match the baseline only once the playlist's records are gone, so the
        // unload comes before the comparison. Otherwise the items of an accepted file would count
        // as a leak.
        lib_.UnloadPlaylist();
        ASSERT_EQ(lt::UsageOf(store_), baseline) << what << n;
        // What was saved reads back and would be saved the same again.
        itemfile::Playlist again;
        // The saved bytes, not the mutated ones, are the reference here: a mutated file may be
        // accepted and still be written differently. After one save the form has to be stable, so
        // parsing and building again gives identical bytes.
        ASSERT_TRUE(itemfile::Parse(saved.data(), saved.size(), again)) << what << n;
        ASSERT_EQ(itemfile::Build(again), saved) << what << n;
        ASSERT_EQ(lib_.LoadPlaylist(), res::kOk) << what << n;
        // A mutated entry can name a folder that exists (the drive's root):
        // each load then expands it afresh, and files other tests make and
        // delete meanwhile change the count.
        bool live = false;
        for (const itemfile::Entry& e : again.entries) {
            const DWORD attributes = GetFileAttributesW(e.path.c_str());
            live = live || (attributes != INVALID_FILE_ATTRIBUTES && !e.path.empty());
        }
        if (!live) ASSERT_EQ(static_cast<size_t>(shared()->itemList.count), again.items.size()) << what << n;
        lib_.UnloadPlaylist();
        ASSERT_EQ(lt::UsageOf(store_), baseline) << what << n;
    };
    // Starts with the empty file (n = 0) and stops one byte short of the whole, so the uncut file
    // is not among the cuts.
    for (size_t n = 0; n < whole.size(); ++n) {
        check(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)), "cut at ", n);
        if (HasFatalFailure()) return;
    }
    // The constant seed gives the same random sequence in each run, so the round number in a
    // failure message leads back to the same point. Each round changes a fresh copy, so mutations
    // do not pile up.
    std::mt19937 rng(424242);
    for (int round = 0; round < 10000; ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        check(file, "mutation ", static_cast<size_t>(round));
        if (HasFatalFailure()) return;
    }
}

// Bytes the store cannot take fail the load and give every record back.
TEST_F(Files, StoreThatCannotGrowFailsTheLoadWhole) {
    itemfile::Playlist p;
    p.header = itemfile::MakeHeader(L"P", PLT_ITEMS);
    for (int i = 0; i < 2000; ++i) {  // more than one item block holds
        itemfile::Item item;
        item.id = i + 1;
        item.path = L"C:\\a.mp4";
        p.items.push_back(item);
    }
    lt::WriteBytes(PlaylistPath(7), itemfile::Build(p));
    const lt::Usage baseline = lt::UsageOf(store_);
    // Set only after the baseline is taken and the file is written. From here the store can use
    // just the blocks it already has, so the load runs out partway through the 2,000 items and
    // must undo the ones it has placed.
    store_.creationFails = true;
    EXPECT_NE(lib_.LoadPlaylist(), res::kOk);
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_EQ(lt::UsageOf(store_), baseline);
}

// A save that cannot replace the file leaves the old one readable and the
// playlist dirty, so the next round tries again. (Wine's MoveFileExW
// replaces a read-only target, so the target is held open instead.)
TEST_F(Files, FailingDiskKeepsTheOldFileAndTheDirtyFlag) {
    const Bytes golden = GoldenPlaylist();
    const std::wstring path = PlaylistPath(7);
    lt::WriteBytes(path, golden);
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    // Makes memory and disk differ: one item is left in the list while the file still has two. The
    // count of 2 after the final reload therefore proves that the old file was read.
    lib_.RemoveItem(9);
    {
        // The lock lasts only for this block. It has to be released before the file is read back
        // and loaded below.
        lt::LockedFile lock(path);
        EXPECT_NE(lib_.SavePlaylist(), res::kOk);
    }
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_TRUE(Logged(261));
    EXPECT_EQ(lt::ReadBytes(path), golden);
    lib_.UnloadPlaylist();
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk) << "the previous file still reads";
    EXPECT_EQ(shared()->itemList.count, 2);
}

TEST_F(Files, StoreErrorWritesNothing) {
    lt::WriteBytes(PlaylistPath(7), GoldenPlaylist());
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    // With the old file gone, a file found at this path afterwards could only have been written by
    // the refused save.
    DeleteFileW(PlaylistPath(7).c_str());
    shared()->playlistDirty = 1;
    shared()->playlistListDirty = 1;
    shared()->storeError = 1;
    EXPECT_NE(lib_.SavePlaylist(), res::kOk) << "nothing written is a failure";
    EXPECT_FALSE(lib_.SavePlaylistList());
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_EQ(shared()->playlistListDirty, 1);
    EXPECT_EQ(GetFileAttributesW(PlaylistPath(7).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(lib_.playlistListPath()), INVALID_FILE_ATTRIBUTES);
}

// A playlist whose file could not be read is never saved over: the file
// stays as it was until a load succeeds, and meanwhile the header is the
// list entry's, not the previous playlist's.
struct UnreadableCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters googletest accepts there.
    const char* name;
    uint8_t type;      // the list entry's type
    int how;           // 0 locked for a moment, 1 damaged, 2 of another type
};

class UnreadablePlaylist : public Files, public testing::WithParamInterface<UnreadableCase> {};

// One test for each way a file can be unreadable. Playlist 8 is loaded and unloaded first so that
// a stale header could show, then playlist 5 fails to load, is edited and must refuse to save.
TEST_P(UnreadablePlaylist, IsNotSavedOverUntilALoadSucceeds) {
    const UnreadableCase& c = GetParam();
    // A previous playlist leaves its header behind.
    AddPlaylist(8, PLT_ITEMS);
    lt::WriteBytes(PlaylistPath(8), GoldenPlaylist());
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    ASSERT_NE(shared()->playlistHeader.name[0], 0);
    lib_.UnloadPlaylist();

    AddPlaylist(5, c.type);
    StoreItem* entry = store_.ListFind(&shared()->playlistList, 5, nullptr);
    // The name is changed to one that differs from the golden file's "Mix", so the header check
    // below can tell the list entry's name from the earlier playlist's. The old text is freed
    // before its index is overwritten, since the record holds the only reference used here.
    store_.FreeString(entry->text);
    entry->text = store_.AddString(L"Fifth");
    Bytes original = GoldenPlaylist();
    // Case 1 drops the last three bytes. Case 2 writes a well-formed YouTube list, its URL 16
    // units long, under an entry that says PLT_ITEMS, so the content is sound and only the type
    // disagrees.
    if (c.how == 1) original.resize(original.size() - 3);
    if (c.how == 2) original = youtubefile::Build(PlaylistHeader{}, PlaylistSettings{}, L"https://x.test/l", 16);
    const std::wstring path = PlaylistPath(5);
    lt::WriteBytes(path, original);
    {
        std::unique_ptr<UniqueHandle> hold;
        // Share mode 0 makes other attempts to open the file fail while the handle lives. The
        // pointer stays empty in the other cases, and the handle closes with the block, before the
        // bytes are compared.
        if (c.how == 0)
            hold.reset(new UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
        EXPECT_NE(lib_.LoadPlaylist(), res::kOk);
    }
    EXPECT_STREQ(shared()->playlistHeader.name, L"Fifth");
    EXPECT_EQ(shared()->playlistHeader.type, c.type);
    // An edit comes in; its save must not replace the file.
    AddItem(50, L"C:\\new.mp4");
    shared()->playlistDirty = 1;
    EXPECT_NE(lib_.SavePlaylist(), res::kOk);
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_EQ(lt::ReadBytes(path), original);
    // Only the locked file is intact, so only that case can recover.
    if (c.how != 0) return;
    // Readable again: the load succeeds and saves work once more.
    lib_.UnloadPlaylist();
    // The unload before this dropped item 50, so the lists come from the file alone. Removing item
    // 9 then makes the content differ, and changed bytes prove that the save went through.
    ASSERT_EQ(lib_.LoadPlaylist(), res::kOk);
    lib_.RemoveItem(9);
    EXPECT_EQ(lib_.SavePlaylist(), res::kOk);
    EXPECT_NE(lt::ReadBytes(path), original);
}

// Covers a locked file, a cut one under a folder entry, a YouTube list under an items entry, and a
// cut item playlist under a YouTube entry. The last two send the file to a reader for the other
// format.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePlaylist,
                         testing::Values(UnreadableCase{"Locked", PLT_ITEMS, 0},
                                         UnreadableCase{"Damaged", PLT_FOLDER, 1},
                                         UnreadableCase{"OfAnotherType", PLT_ITEMS, 2},
                                         UnreadableCase{"ListOfAnotherType", PLT_YOUTUBE, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Files, NewFolderPlaylistHasOneEntryAndNoItems) {
    ASSERT_TRUE(lib_.CreateFolderPlaylistFile(8, L"Clips", L"C:\\clips", false));
    const Bytes file = lt::ReadBytes(PlaylistPath(8));
    // The path length in the entry's record counts two zero units after the text: "C:\clips" has 8
    // units, so 10 is stored and four zero bytes follow. The record size of 12 covers only the
    // fixed part (4 + 4 + 2 + 1 + 1), not the path.
    const Bytes expected = golden::File().head(0x10003).header(L"Clips", 2).rec(32).u8(0).u8(0).u8(16).zeros(29)
                               .rec(16).u32(1).u32(1).u32(0).u32(0)
                               .rec(12).u32(1).u32(0).u16(10).u8(0).u8(7).units(L"C:\\clips").zeros(4);
    EXPECT_EQ(file, expected);
    ASSERT_TRUE(lib_.CreateFolderPlaylistFile(9, L"Zip", L"C:\\a.zip", true));
    const Bytes zip = lt::ReadBytes(PlaylistPath(9));
    // The file head takes 8 bytes and the record size 4, so the header begins at byte 12 and its
    // type lies 522 bytes into it.
    EXPECT_EQ(zip[522 + 12], PLT_ZIP);
    // The entry's record begins at byte 592. Its size takes 4 bytes, and two 32-bit fields and one
    // 16-bit field (10 bytes) come before the flag.
    EXPECT_EQ(zip[592 + 4 + 10], 1) << "the entry's zip flag";
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_EQ(p.header.type, PLT_FOLDER);
    EXPECT_EQ(p.settings.imageMode, 16);
    EXPECT_EQ(p.lastEntryId, 1);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].kindMask, 7);
    EXPECT_TRUE(p.items.empty());
    AddPlaylist(8, PLT_FOLDER);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kOk);
    // Only the entry is counted. A load expands a folder that exists, so the number of items would
    // depend on the machine.
    EXPECT_EQ(shared()->entryList.count, 1);
}

TEST_F(Files, NewFileNeverReplacesAnother) {
    const Bytes golden = GoldenPlaylist();
    lt::WriteBytes(PlaylistPath(7), golden);
    // Both calls name playlist 7, whose file exists, and must return false without touching it.
    // Number 8 is free, so the same call succeeds there and writes a playlist with no entries and
    // no items.
    EXPECT_FALSE(lib_.CreateItemsPlaylistFile(7, L"New"));
    EXPECT_FALSE(lib_.CreateDemoItemsPlaylistFile(7, L"New"));
    EXPECT_EQ(lt::ReadBytes(PlaylistPath(7)), golden);
    ASSERT_TRUE(lib_.CreateItemsPlaylistFile(8, L"New"));
    const Bytes expected = golden::File().head(0x10003).header(L"New", 1).rec(32).u8(0).u8(0).u8(16).zeros(29)
                               .rec(16).zeros(16);
    EXPECT_EQ(lt::ReadBytes(PlaylistPath(8)), expected);
}

TEST_F(Files, YouTubeListLoadsItsUrlAndSavesItBack) {
    AddPlaylist(9, PLT_YOUTUBE);
    ASSERT_TRUE(lib_.CreateYouTubePlaylistFile(9, L"https://y/list", L"Yt"));
    const Bytes created = lt::ReadBytes(PlaylistPath(9));
    // No list-import child answers here (its exchange has tests of its own):
    // the load reads the file and ends the import at once.
    strcpy(params_->ChildModuleName, "tbnone");
    // The result is not kOk although the file itself was read: the URL and type are in place, and
    // the save below is allowed. A helper that fails to answer is thus kept apart from an
    // unreadable file, which blocks saving.
    EXPECT_EQ(lib_.LoadPlaylist(), res::kHelperTimedOut);
    EXPECT_TRUE(Logged(269) && Logged(277) && Logged(279));
    EXPECT_STREQ(lib_.listUrl(), L"https://y/list");
    EXPECT_EQ(shared()->playlistHeader.type, PLT_YOUTUBE);
    shared()->playlistDirty = 1;
    ASSERT_EQ(lib_.SavePlaylist(), res::kOk);
    EXPECT_EQ(lt::ReadBytes(PlaylistPath(9)), created);
}

// A URL the reader would reject on every load is refused when the list is
// made; a file that holds one anyway is rejected, and the header is then
// the list entry's.
TEST_F(Files, YouTubeListWithAnOverlongUrlIsRefusedAndRejected) {
    AddPlaylist(9, PLT_YOUTUBE);
    // The two lengths sit on either side of the limit: 259 units are accepted and 260 are refused.
    const std::wstring longest(259, L'u'), url(260, L'u');
    EXPECT_TRUE(lib_.CreateYouTubePlaylistFile(9, longest.c_str(), L"Yt"));
    // Removes the file the accepted call made. If it stayed, the check that the refused call wrote
    // nothing would find it and fail.
    DeleteFileW(PlaylistPath(9).c_str());
    EXPECT_FALSE(lib_.CreateYouTubePlaylistFile(9, url.c_str(), L"Yt"));
    EXPECT_EQ(GetFileAttributesW(PlaylistPath(9).c_str()), INVALID_FILE_ATTRIBUTES);
    lt::WriteBytes(PlaylistPath(9), youtubefile::Build(itemfile::MakeHeader(L"Yt", PLT_YOUTUBE), PlaylistSettings{},
                                                       url.c_str(), static_cast<int>(url.size())));
    // Plants a header whose name and type both differ from the list entry's, so a header left
    // untouched by the failed load would be noticed.
    const PlaylistHeader before = itemfile::MakeHeader(L"Before", PLT_ITEMS);
    memcpy(&shared()->playlistHeader, &before, sizeof before);
    EXPECT_EQ(lib_.LoadPlaylist(), res::kFail);
    EXPECT_TRUE(Logged(268) && Logged(270));
    EXPECT_STREQ(shared()->playlistHeader.name, L"P") << "the list entry's name, not the previous playlist's";
    EXPECT_EQ(shared()->playlistHeader.type, PLT_YOUTUBE);
}

// Adds nothing to Files; it groups the view state tests in a suite of their own, with playlist 7
// current.
class ViewFiles : public Files {};

// A view file with one fixed record and the current item's path. The record's 52 bytes are 12 + 4
// + 16 on the first line and 8 + 12 on the second, and the path follows outside that size. Its
// stored length of 12 is the 10 units of the path plus two zero units.
Bytes GoldenView() {
    golden::File f;
    f.head(0x10002).rec(52).u32(7).u32(1000).u32(0x41480000).u8(1).u8(1).u8(0).u8(0).zeros(16);
    f.u16(12).u8(0).u8(1).zeros(3).u8(1).u32(0x12345678).u32(3).u32(4).units(L"C:\\v\\a.mp4").zeros(4);
    return f;
}

// A valid view file for playlist 8 is in place, so only the missing list entry can make the load
// fail.
TEST_F(ViewFiles, NoViewForAPlaylistOutsideTheList) {
    lt::WriteBytes(ViewPath(8), GoldenView());
    shared()->currentPlaylist = 8;
    EXPECT_FALSE(lib_.LoadViewState());
    EXPECT_FALSE(Logged(249)) << "the file is not even opened";
}

TEST_F(ViewFiles, RestoreAndSaveByteForByte) {
    const Bytes golden = GoldenView();
    lt::WriteBytes(ViewPath(7), golden);
    ASSERT_TRUE(lib_.LoadViewState());
    EXPECT_EQ(shared()->viewState.shuffleSeed, 0x12345678);
    EXPECT_STREQ(lib_.currentItemText(), L"C:\\v\\a.mp4");
    EXPECT_TRUE(Logged(249) && Logged(250));
    // The list needs an item before the save, because saving with an empty list deletes the view
    // file instead. The old file is deleted next so that the bytes compared are newly written
    // ones.
    AddItem(1, L"C:\\v\\a.mp4");
    DeleteFileW(ViewPath(7).c_str());
    lib_.SaveViewState();
    EXPECT_EQ(lt::ReadBytes(ViewPath(7)), golden);
    EXPECT_TRUE(Logged(252) && Logged(253));
}

TEST_F(ViewFiles, RejectedFileLeavesZerosAndNoPath) {
    Bytes bad = GoldenView();
    // Byte 8 is the low byte of the record size, right after the 8-byte head, so the size reads 53
    // instead of 52.
    bad[8] = 53;
    lt::WriteBytes(ViewPath(7), bad);
    // The seed and the text are set to other values first; otherwise the zeros and the empty path
    // could be left from the start and would prove nothing about the load.
    shared()->viewState.shuffleSeed = 5;
    lib_.SetCurrentItemText(L"old");
    EXPECT_FALSE(lib_.LoadViewState());
    const ViewState zero = {};
    EXPECT_EQ(memcmp(&shared()->viewState, &zero, sizeof zero), 0);
    EXPECT_STREQ(lib_.currentItemText(), L"");
    EXPECT_TRUE(Logged(251));
    EXPECT_TRUE(lt::NoHandleOpen(ViewPath(7)));
}

TEST_F(ViewFiles, NoItemsDeletesTheFile) {
    lt::WriteBytes(ViewPath(7), GoldenView());
    // A current item text alone does not keep the view file: the item list is empty, and that
    // decides.
    lib_.SetCurrentItemText(L"C:\\v\\a.mp4");
    lib_.SaveViewState();
    EXPECT_EQ(GetFileAttributesW(ViewPath(7).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Logged(254));
}

TEST_F(ViewFiles, FailedSaveKeepsThePreviousView) {
    const Bytes golden = GoldenView();
    lt::WriteBytes(ViewPath(7), golden);
    AddItem(1, L"C:\\v\\b.mp4");
    lib_.SetCurrentItemText(L"C:\\v\\b.mp4");
    {
        // SaveViewFile is called directly for its result, with a different current item so that a
        // write would change the bytes. The lock ends with the block, before the file is read
        // back.
        lt::LockedFile lock(ViewPath(7));
        EXPECT_FALSE(lib_.SaveViewFile(ViewPath(7).c_str()));
    }
    EXPECT_EQ(lt::ReadBytes(ViewPath(7)), golden);
    EXPECT_TRUE(Logged(255));
}

// Folders that are not absolute turn file I/O off instead of writing into
// the current folder.
TEST_F(Library, RelativeOrEmptyDataFolderTurnsFileIoOff) {
    // An empty path, a relative one, and one that starts at the root but names no drive are all
    // refused. Each gets a library object of its own, attached after the folder is set.
    for (const wchar_t* folder : {L"", L"data", L"\\data"}) {
        wcscpy(params_->dataFolder, folder);
        cLibrary lib;
        lib.Attach(&store_, params_.get(), instance_.get(), dir_.path().c_str());
        EXPECT_FALSE(lib.fileIoEnabled());
        wchar_t path[260];
        // The buffer is not initialised, so the zero checked next must have been written by the
        // failing call. A caller that ignores the result then holds an empty path, and 0 likewise
        // stands for no playlist number.
        EXPECT_FALSE(lib.GetPlaylistFilePath(path, 1));
        EXPECT_EQ(path[0], 0);
        EXPECT_EQ(lib.NewPlaylistNumber(), 0);
    }
    // The fixture's own library shares params_, whose folder is now a refused one, yet its file
    // I/O stays on: changing the parameter later does not switch it off.
    EXPECT_TRUE(lib_.fileIoEnabled());
    EXPECT_TRUE(Logged(2));
}

TEST_F(Library, PathsHaveTheirFixedForms) {
    const std::wstring p = PlaylistPath(0x1A);
    const std::wstring name = p.substr(p.rfind(L'\\') + 1);
    // Three characters of prefix and eight hex digits padded with zeros, so 0x1A ends in 0000001A.
    // Playlist files lie below the library's base folder and view files below the data folder.
    EXPECT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(3), L"0000001A");
    EXPECT_EQ(p.compare(0, dir_.path().size(), dir_.path()), 0);
    const std::wstring v = ViewPath(0x1A);
    EXPECT_EQ(v.compare(0, wcslen(params_->dataFolder), params_->dataFolder), 0);
    EXPECT_LE(v.size() - v.rfind(L'\\') - 1, 15u);
}

}  // namespace
