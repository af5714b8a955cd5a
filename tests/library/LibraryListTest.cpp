/*
 * Checks the list of playlists in the shared store: its file, the scan for playlist files, header
 * validation, new numbers, and the demo or legacy playlists that fill a library. Tests write files
 * or add list records, call the library, then compare the numbers in list order and, where records
 * must be given back, the store's usage. A number ties the parts together: it is chosen so that
 * neither list nor folder has it, names the file and is the record's id. Demo tests need the
 * global text tables set, and legacy tests need the base folder set before the import.
 */
#include "LibraryFixture.h"

#include <SimpleIni.h>

#include "GoldenBytes.h"
#include "PlaylistListFile.h"
#include "ItemPlaylistFile.h"
#include "TextTables.h"
#include "YouTubePlaylistFile.h"

namespace {

using lt::Bytes;
using lt::Library;

class List : public Library {
protected:
    // A playlist file with a header of `type` under the library folder.
    void WritePlaylist(int32_t number, uint8_t type, const wchar_t* name = L"N") {
        // Comes to 592 bytes with zero settings and counts, so it has no items or entries. The
        // type is written as given, which lets a test make a file that validation drops.
        lt::WriteBytes(PlaylistPath(number), golden::File().head(0x10003).header(name, type).rec(32).zeros(32).rec(16).zeros(16));
    }
    // The argument is a place in the list counted from 0, not a playlist number.
    std::wstring NameOf(int position) {
        int32_t index;
        return store_.GetString(store_.ListAt(&shared()->playlistList, position, &index)->text);
    }
};

TEST_F(List, GoldenListFileBothWays) {
    // Each record is a 4-byte size and 16 bytes of data. The first carries the count 2, the others
    // one number each, up to the largest int32_t, so the file has 8 + 3 * 20 = 68 bytes.
    const Bytes golden = golden::File().head(0x10001).rec(16).u32(2).zeros(12).rec(16).u32(5).zeros(12)
                             .rec(16).u32(0x7FFFFFFF).zeros(12);
    lt::WriteBytes(lib_.playlistListPath(), golden);
    ASSERT_TRUE(lib_.LoadPlaylistList());
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{5, 0x7FFFFFFF}));
    // Without the old file, the equal bytes below can only come from the save.
    DeleteFileW(lib_.playlistListPath());
    shared()->playlistListDirty = 1;
    ASSERT_TRUE(lib_.SavePlaylistList());
    EXPECT_EQ(shared()->playlistListDirty, 0);
    EXPECT_EQ(lt::ReadBytes(lib_.playlistListPath()), golden);
    EXPECT_TRUE(Logged(241) && Logged(242) && Logged(244) && Logged(245));
}

TEST_F(List, CountOfZeroIsAnEmptyListAndSuccess) {
    // The count record alone is a complete file of 28 bytes. A failed load leaves an empty list
    // too, so only the return value tells the two apart.
    lt::WriteBytes(lib_.playlistListPath(), golden::File().head(0x10001).rec(16).zeros(16));
    EXPECT_TRUE(lib_.LoadPlaylistList());
    EXPECT_EQ(shared()->playlistList.count, 0);
    EXPECT_TRUE(Logged(242));
}

TEST_F(List, MalformedFileLeavesAnEmptyListAndFreesAll) {
    const lt::Usage before = lt::UsageOf(store_);
    // The count promises 3 numbers but only the 5 follows. That one must not stay in the list, and
    // its record goes back to the pool.
    lt::WriteBytes(lib_.playlistListPath(), golden::File().head(0x10001).rec(16).u32(3).zeros(12).rec(16).u32(5).zeros(12));
    EXPECT_FALSE(lib_.LoadPlaylistList());
    EXPECT_EQ(shared()->playlistList.count, 0);
    EXPECT_EQ(lt::UsageOf(store_), before);
    EXPECT_TRUE(Logged(243));
}

// Every cut and 10,000 random changes of a list file: an empty list with
// every record given back, or the numbers the file holds; never left open.
TEST_F(List, TruncationsAndMutationsLeaveNothingBehind) {
    const Bytes whole = golden::File().head(0x10001).rec(16).u32(3).zeros(12).rec(16).u32(5).zeros(12)
                            .rec(16).u32(6).zeros(12).rec(16).u32(0x7FFFFFFF).zeros(12);
    const lt::Usage baseline = lt::UsageOf(store_);
    auto check = [&](const Bytes& file) {
        lt::WriteBytes(lib_.playlistListPath(), file);
        std::vector<int32_t> expected;
        // The parser's own answer decides what to expect, since a mutation may leave a valid file
        // with other numbers. For a rejected file the comparison below needs expected to be empty.
        const bool valid = listfile::Parse(file.data(), file.size(), expected);
        ASSERT_EQ(lib_.LoadPlaylistList(), valid);
        ASSERT_TRUE(lt::NoHandleOpen(lib_.playlistListPath()));
        ASSERT_EQ(PlaylistNumbers(), expected);
        // Gives back what a valid file put into the store, so that each round is measured against
        // the same baseline.
        lib_.ClearPlaylistList();
        ASSERT_EQ(lt::UsageOf(store_), baseline);
    };
    // The file has 8 + 4 * 20 = 88 bytes, so this tries the lengths 0 to 87.
    for (size_t n = 0; n < whole.size(); ++n) {
        check(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        if (HasFatalFailure()) return;
    }
    std::mt19937 rng(99);
    // A failed ASSERT leaves only the lambda, so the loop condition has to end the test's rounds.
    for (int round = 0; round < 10000 && !HasFatalFailure(); ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        check(file);
    }
}

TEST_F(List, FailedSaveKeepsTheOldFileAndTheFlag) {
    const Bytes golden = golden::File().head(0x10001).rec(16).u32(1).zeros(12).rec(16).u32(5).zeros(12);
    lt::WriteBytes(lib_.playlistListPath(), golden);
    // Memory holds only 6 while the file holds 5, so a write that got past the lock would be seen.
    AddPlaylist(6, PLT_ITEMS, false);
    shared()->playlistListDirty = 1;
    {
        lt::LockedFile lock(lib_.playlistListPath());
        EXPECT_FALSE(lib_.SavePlaylistList());
    }
    EXPECT_EQ(shared()->playlistListDirty, 1);
    EXPECT_EQ(lt::ReadBytes(lib_.playlistListPath()), golden);
    EXPECT_TRUE(Logged(246));
}

TEST_F(List, ScanAddsEachPlaylistFileOnce) {
    WritePlaylist(3, PLT_ITEMS);
    WritePlaylist(4, PLT_ITEMS);
    SetFileAttributesW(PlaylistPath(4).c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::wstring folder = PlaylistPath(3).substr(0, PlaylistPath(3).rfind(L'\\') + 1);
    // In order: number zero, a digit that is not hexadecimal, nine digits, seven digits, another
    // prefix, a sign, and a value above 0x7FFFFFFF, which would be negative as an int32_t.
    for (const wchar_t* other : {L"opl00000000", L"opl0000000G", L"opl000000011", L"opl0000005", L"xyz00000009",
                                 L"opl-0000009", L"oplFFFFFFFF"})
        lt::WriteBytes(folder + other, {1});
    AddPlaylist(3, PLT_ITEMS, false);
    // Number 3 is already listed, so neither of the two scans may add it again.
    lib_.ScanPlaylistFiles();
    lib_.ScanPlaylistFiles();
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{3})) << "taken number, hidden file and bad names skipped";
    // The largest int32_t is still a usable number, and its entry goes to the end of the list.
    WritePlaylist(0x7FFFFFFF, PLT_ZIP);
    lib_.ScanPlaylistFiles();
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{3, 0x7FFFFFFF}));
}

TEST_F(List, ValidateKeepsGoodHeadersInOrderAndFreesTheRest) {
    WritePlaylist(1, PLT_ITEMS, L"One");
    WritePlaylist(2, 5);
    WritePlaylist(3, PLT_YOUTUBE, L"Three");
    // This header record is 523 bytes long, one short of the 524 a header takes. Number 2 has a
    // type that is not accepted and number 4 has no file, so three of the five entries must go.
    lt::WriteBytes(PlaylistPath(5), golden::File().head(0x10003).rec(523).zeros(523));
    for (int32_t n : {1, 2, 3, 4, 5}) {
        int32_t index;
        StoreItem* r = store_.AllocItem(&index);
        r->id = n;
        // Starting without names makes the string count exact: the two entries that stay gain one
        // name each, hence before.strings + 2.
        r->text = -1;
        store_.ListAppend(&shared()->playlistList, r, index);
    }
    const lt::Usage before = lt::UsageOf(store_);
    lib_.ValidatePlaylists();
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(NameOf(0), L"One");
    EXPECT_EQ(NameOf(1), L"Three");
    EXPECT_EQ(lib_.GetPlaylistType(3), PLT_YOUTUBE);
    const lt::Usage after = lt::UsageOf(store_);
    EXPECT_EQ(after.items, before.items - 3) << "dropped entries are freed";
    EXPECT_EQ(after.strings, before.strings + 2);
    // A second pass reads the names again and has to release the old strings, or usage would grow
    // with each pass.
    lib_.ValidatePlaylists();
    EXPECT_EQ(lt::UsageOf(store_), after) << "validating again replaces the names";
    EXPECT_TRUE(lt::NoHandleOpen(PlaylistPath(1)));
}

TEST_F(List, HeaderRewriteKeepsTheRestOfTheFile) {
    AddPlaylist(7, PLT_ITEMS);
    ASSERT_TRUE(lib_.CreateDemoItemsPlaylistFile(7, L"Old"));
    const Bytes before = lt::ReadBytes(PlaylistPath(7));
    const PlaylistHeader h = itemfile::MakeHeader(L"Renamed", PLT_ITEMS);
    ASSERT_TRUE(lib_.WritePlaylistHeader(h, 7, 0x10003));
    PlaylistHeader back;
    uint32_t version = 0;
    ASSERT_TRUE(lib_.ReadPlaylistHeader(&back, 7, &version));
    EXPECT_EQ(version, 0x10003u);
    EXPECT_STREQ(back.name, L"Renamed");
    const Bytes after = lt::ReadBytes(PlaylistPath(7));
    ASSERT_EQ(after.size(), before.size());
    // The first 536 bytes are the head (8), the record size (4) and the header (524). The rewrite
    // may change only those; settings, counts and items start after them.
    EXPECT_TRUE(std::equal(before.begin() + 536, before.end(), after.begin() + 536));
    EXPECT_FALSE(lib_.WritePlaylistHeader(h, 8, 0x10003)) << "only an existing file";
}

class Numbers : public Library {
protected:
    // The counter files lie beside the playlist files, so the folder is cut from a playlist's
    // path.
    std::wstring Counter(const wchar_t* name) {
        const std::wstring p = PlaylistPath(1);
        return p.substr(0, p.rfind(L'\\') + 1) + name;
    }
};

TEST_F(Numbers, CounterAtTheTopStartsAgainFromOne) {
    // These bytes are 0x7FFFFFFF with the low byte first, the largest int32_t. The next number
    // cannot be one higher, so numbering starts again at 1 and the second call goes on from there.
    lt::WriteBytes(Counter(L"plg"), {0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(lib_.NewPlaylistNumber(), 1);
    EXPECT_EQ(lib_.NewPlaylistNumber(), 2);
}

TEST_F(Numbers, NumbersInUseAreSkipped) {
    // Number 1 is taken by a file, whatever its contents, and number 2 by a list entry that has no
    // file. Both places count, so 3 is the first free number.
    lt::WriteBytes(PlaylistPath(1), {1});
    AddPlaylist(2, PLT_ITEMS, false);
    EXPECT_EQ(lib_.NewPlaylistNumber(), 3);
}

TEST_F(Numbers, NewEntryIsNamedTypedAndMarksTheList) {
    const int32_t n = lib_.AddPlaylistEntry(L"Mine", PLT_ZIP);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(lib_.GetPlaylistType(1), PLT_ZIP);
    EXPECT_EQ(shared()->playlistListDirty, 1);
    lt::WriteBytes(Counter(L"pln"), {5, 0, 0, 0});
    // Resetting deletes the counter file instead of writing a zero into it.
    lib_.ResetNameCounter();
    EXPECT_EQ(GetFileAttributesW(Counter(L"pln").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Library, SamplesFromTheSmplsText) {
    const char text[] = "[0]\np=clip.webm\n[1]\np=anim.gif\n[3]\np=https://v/3\n[YPL]\np=https://y/list\n";
    // The length leaves out the array's final zero. Sections 0 to 3 fill the slots of the same
    // number and YPL fills slot 4; a missing section leaves its slot empty and does not shift the
    // later ones.
    lib_.LoadSamples(text, sizeof text - 1);
    EXPECT_STREQ(lib_.sampleText(0), L"clip.webm");
    EXPECT_STREQ(lib_.sampleText(1), L"anim.gif");
    EXPECT_STREQ(lib_.sampleText(2), L"") << "section 2 is missing";
    EXPECT_STREQ(lib_.sampleText(3), L"https://v/3");
    EXPECT_STREQ(lib_.sampleText(4), L"https://y/list");
    const std::string longText = "[0]\np=" + std::string(200, 'x') + "\n";
    // Loading again also clears old texts: slot 4, which this text lacks, turns empty. The value
    // of 200 characters is cut to 127.
    lib_.LoadSamples(longText.data(), static_cast<uint32_t>(longText.size()));
    EXPECT_EQ(wcslen(lib_.sampleText(0)), 127u);
    EXPECT_STREQ(lib_.sampleText(4), L"");
}

class Demo : public Library {
protected:
    void SetUp() override {
        Library::SetUp();
        tables_.reset(new CSimpleIniCaseW());
        tables_->SetUnicode();
        // Smpl_Title1 is absent, and both table pointers get this same table, so no fallback can
        // supply it. The second demo item therefore ends up without a title.
        const char ini[] = "[KQ]\nSmpl_DemoPlaylist=Demo list\nSmpl_YtPlaylist=Yt list\nSmpl_Title0=First\n"
                           "Smpl_Title2=Third\nSmpl_Title3=Fourth\n";
        tables_->LoadData(ini, sizeof ini - 1);
        savedCurrent_ = TextTableCurrent;
        savedFallback_ = TextTableFallback;
        TextTableCurrent = tables_.get();
        TextTableFallback = tables_.get();
    }
    void TearDown() override {
        // The globals must stop pointing at tables_ before the fixture destroys it.
        TextTableCurrent = savedCurrent_;
        TextTableFallback = savedFallback_;
        Library::TearDown();
    }
    std::unique_ptr<CSimpleIniCaseW> tables_;
    CSimpleIniCaseW* savedCurrent_ = nullptr;
    CSimpleIniCaseW* savedFallback_ = nullptr;
};

TEST_F(Demo, TwoDemoPlaylistsWithTheSampleItems) {
    const char samples[] = "[YPL]\np=https://y/list\n";
    lib_.LoadSamples(samples, sizeof samples - 1);
    lt::WriteBytes(PlaylistPath(1), {1});  // a stray file holds number 1
    const int32_t first = lib_.CreateDemoPlaylists();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(lib_.GetPlaylistType(2), PLT_ITEMS);
    EXPECT_EQ(lib_.GetPlaylistType(3), PLT_YOUTUBE);
    EXPECT_EQ(shared()->playlistListDirty, 1);
    EXPECT_TRUE(Logged(247) && Logged(248));

    const Bytes file = lt::ReadBytes(PlaylistPath(2));
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_STREQ(p.header.name, L"Demo list");
    // Demo settings are all zero, unlike those CreateItemsPlaylistFile writes, where the third
    // byte is 16.
    const PlaylistSettings zero = {};
    EXPECT_EQ(memcmp(&p.settings, &zero, sizeof zero), 0);
    EXPECT_EQ(p.lastItemId, 4);
    ASSERT_EQ(p.items.size(), 4u);
    // The item stores the mark *0 and not the text of a sample. No section 0 was loaded here, and
    // the playlist is made all the same.
    EXPECT_EQ(p.items[0].path, L"*0");
    EXPECT_EQ(p.items[0].title, L"First");
    EXPECT_EQ(p.items[1].mediaKind[1], 8);
    EXPECT_TRUE(p.items[1].title.empty()) << "a title not found is written with 0 units";
    EXPECT_EQ(p.items[2].mediaKind[0], 2);
    EXPECT_EQ(p.items[3].title, L"Fourth");

    const Bytes yt = lt::ReadBytes(PlaylistPath(3));
    youtubefile::List list;
    ASSERT_TRUE(youtubefile::Parse(yt.data(), yt.size(), list));
    EXPECT_EQ(list.url, L"https://y/list");
    EXPECT_STREQ(list.header.name, L"Yt list");
}

class Legacy : public Library {
protected:
    std::wstring folder() { return dir_.File(L"Orvn\\Legacy"); }
    void SetUp() override {
        Library::SetUp();
        // CreateDirectoryW makes one level at a time, so the outer folder has to come first.
        CreateDirectoryW(dir_.File(L"Orvn").c_str(), nullptr);
        CreateDirectoryW(folder().c_str(), nullptr);
        lib_.SetLegacyBase(dir_.path().c_str());
    }
    void WriteList(const std::string& ini) {
        lt::WriteBytes(folder() + L"\\lists.ini", Bytes(ini.begin(), ini.end()));
    }
    // Builds the 64-byte head of a legacy file: 8 bytes of tags, a 4-byte value and 52 zeros. The
    // value is the item count for KQL4, and the length in units of the path or URL for KQLF, KQLZ
    // and KQLY.
    static golden::File Head(const char* tag, uint32_t value) {
        golden::File f;
        f.u8('O').u8('R').u8('V').u8('N').u8(tag[0]).u8(tag[1]).u8(tag[2]).u8(tag[3]).u32(value).zeros(20).zeros(32);
        return f;
    }
};

TEST_F(Legacy, ItemListFolderAndYouTubeListAreConverted) {
    // Length pairs {title, path}, then per item a 32-byte record, path, title.
    golden::File items = Head("KQL4", 2);
    // The lengths 0 and 10 belong to the first item, which has no title, and 2 and 8 to the
    // second. All pairs stand before the first record, so an item is found by adding up the sizes
    // of those before it.
    items.u16(0).u16(10).u16(2).u16(8).zeros(32).units(L"C:\\a_b.gif").zeros(32).units(L"C:\\c.mp4").units(L"Cc");
    lt::WriteBytes(folder() + L"\\one.kql", items);
    golden::File dir = Head("KQLF", 8);
    dir.units(L"C:\\clips");
    lt::WriteBytes(folder() + L"\\two.kql", dir);
    golden::File yt = Head("KQLY", 10);
    yt.units(L"https://y/");
    lt::WriteBytes(folder() + L"\\three.kql", yt);
    // The count includes a fourth list whose file does not exist. It is passed over, and the three
    // before it are still converted.
    WriteList("[Lists]\ncount=4\n0=Items\n0f=one\n1=Dir\n1f=two\n2=Tube\n2f=three\n3=Gone\n3f=missing\n");
    lib_.ImportLegacyPlaylists();
    ASSERT_EQ(PlaylistNumbers(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(lib_.GetPlaylistType(1), PLT_ITEMS);
    EXPECT_EQ(lib_.GetPlaylistType(2), PLT_FOLDER);
    EXPECT_EQ(lib_.GetPlaylistType(3), PLT_YOUTUBE);

    const Bytes file = lt::ReadBytes(PlaylistPath(1));
    itemfile::Playlist p;
    ASSERT_TRUE(itemfile::Parse(file.data(), file.size(), p));
    EXPECT_EQ(p.settings.animationMode, 4);
    EXPECT_EQ(p.lastItemId, 3);
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].path, L"C:\\a_b.gif");
    // The extension is dropped and the underscore becomes a space.
    EXPECT_EQ(p.items[0].title, L"a b") << "an empty title becomes the file name";
    EXPECT_EQ(p.items[0].mediaKind[3], 1) << "classified with the file check: missing";
    EXPECT_EQ(p.items[1].title, L"Cc");
    const Bytes folderFile = lt::ReadBytes(PlaylistPath(2));
    ASSERT_TRUE(itemfile::Parse(folderFile.data(), folderFile.size(), p));
    EXPECT_EQ(p.entries[0].path, L"C:\\clips");
    EXPECT_TRUE(lt::NoHandleOpen(folder() + L"\\one.kql"));
}

// One row of the rejection table. value is what the head claims and bodyBytes is how many zero
// bytes really follow it, so a row can set the two against each other.
struct LegacyCase {
    const char* what;
    const char* tag;
    uint32_t value;
    size_t bodyBytes;
};
class LegacyRejects : public Legacy, public testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyRejects, CreatesNothing) {
    golden::File f = Head(GetParam().tag, GetParam().value);
    f.zeros(GetParam().bodyBytes);
    lt::WriteBytes(folder() + L"\\bad.kql", f);
    WriteList("[Lists]\ncount=1\n0=Bad\n0f=bad\n");
    lib_.ImportLegacyPlaylists();
    EXPECT_EQ(shared()->playlistList.count, 0) << GetParam().what;
    EXPECT_EQ(GetFileAttributesW(PlaylistPath(1).c_str()), INVALID_FILE_ATTRIBUTES) << GetParam().what;
}
// The 32,767 units come with all their 65,534 bytes and the other tag with its full 4, so neither
// is merely cut short. The KQLZ path claims 8 units, 16 bytes, but gets 4. The value 65537 is one
// above the limit, and the relative folder is an empty path.
INSTANTIATE_TEST_SUITE_P(Table, LegacyRejects, testing::Values(
    LegacyCase{"no items", "KQL4", 0, 64},
    LegacyCase{"more than 65,536 items", "KQL4", 65537, 64},
    LegacyCase{"items cut short", "KQL4", 2, 8},
    LegacyCase{"path of 32,767 units", "KQLF", 32767, 65534},
    LegacyCase{"path cut short", "KQLZ", 8, 4},
    LegacyCase{"relative folder", "KQLF", 0, 0},
    LegacyCase{"other tag", "KQLX", 2, 4}));

// A YouTube list whose URL its reader would reject makes no entry.
TEST_F(Legacy, AListWithAnOverlongUrlMakesNoEntry) {
    // CreateYouTubePlaylistFile stores even a longer URL than this without complaint, so the
    // import has to refuse it for no entry or file to remain.
    const std::wstring url = L"https://y/" + std::wstring(250, L'u');  // 260 characters
    golden::File yt = Head("KQLY", static_cast<uint32_t>(url.size()));
    yt.units(url.c_str());
    lt::WriteBytes(folder() + L"\\long.kql", yt);
    WriteList("[Lists]\ncount=1\n0=Long\n0f=long\n");
    lib_.ImportLegacyPlaylists();
    EXPECT_EQ(shared()->playlistList.count, 0);
    EXPECT_EQ(GetFileAttributesW(PlaylistPath(1).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A crafted count ends at the first missing key.
TEST_F(Legacy, TheCountIsBoundedAndTheKeysEndAtTheFirstMissing) {
    golden::File dir = Head("KQLF", 8);
    dir.units(L"C:\\clips");
    lt::WriteBytes(folder() + L"\\dir.kql", dir);
    // Keys 0 and 1 exist, 2 does not and 3 does, so a reader that skipped gaps would make a third
    // playlist. Both valid keys name the same file, which is converted twice under different
    // numbers.
    WriteList("[Lists]\ncount=2147483647\n0=A\n0f=dir\n1=B\n1f=dir\n3=D\n3f=dir\n");
    // On a thread of its own, an import that walks the whole count fails the test after 120
    // seconds instead of blocking it.
    UniqueHandle importer(ts::StartThread([&] { lib_.ImportLegacyPlaylists(); }));
    ASSERT_EQ(WaitForSingleObject(importer.get(), 120000), WAIT_OBJECT_0) << "the count is walked to its end";
    EXPECT_EQ(PlaylistNumbers(), (std::vector<int32_t>{1, 2})) << "the list ends before the missing key 2";
}

TEST_F(Legacy, MissingOrZeroCountDoesNothing) {
    // Three ways to have nothing to import: no lists.ini at all, a count of 0, and a count that is
    // not a number.
    lib_.ImportLegacyPlaylists();
    WriteList("[Lists]\ncount=0\n");
    lib_.ImportLegacyPlaylists();
    WriteList("[Lists]\ncount=x\n");
    lib_.ImportLegacyPlaylists();
    EXPECT_EQ(shared()->playlistList.count, 0);
}

}  // namespace
