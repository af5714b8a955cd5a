/*
 * Steps through, shuffles and removes items of a library and reads the results back from the
 * shared state, which holds the current, previous and next ids, the shuffle position and the seed.
 * A test adds its items first, then usually makes one current, and only then steps or removes,
 * because a step without a current item goes nowhere. The removal tests look further, at the
 * records left in the store and at the cached file on disk. Tables of cases run one test body over
 * step directions and media bytes.
 */
#include "LibraryFixture.h"

#include "FileHelpers.h"

namespace {

using lt::Library;

class Navigation : public Library {
protected:
    // Ids run from 1 to n in list order and share one path, so the tests tell items apart by id
    // alone; 0 stays free to mean no item.
    void Items(int n) {
        for (int i = 1; i <= n; ++i) AddItem(i, L"C:\\v\\a.mp4");
    }
};

TEST_F(Navigation, ForwardWrapsToFirstAndBackToLast) {
    Items(3);
    lib_.SetCurrentItem(3);
    lib_.StepForward();
    EXPECT_EQ(shared()->currentItemId, 1);
    EXPECT_EQ(shared()->previousItemId, 3);
    EXPECT_EQ(shared()->nextItemId, 2);
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 3);
}

TEST_F(Navigation, OneItemStaysOnIt) {
    Items(1);
    lib_.SetCurrentItem(1);
    lib_.StepForward();
    EXPECT_EQ(shared()->currentItemId, 1);
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 1);
}

TEST_F(Navigation, NothingCurrentStaysNothing) {
    Items(2);
    lib_.StepForward();
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 0);
    EXPECT_EQ(lib_.NextItemId(), 0);
}

TEST_F(Navigation, AfterAWholeRoundANewOrderIsDrawnAlsoWithShuffleOff) {
    Items(4);
    shared()->viewState.shuffleSeed = 1;
    lib_.BuildShuffleOrder();
    lib_.SetCurrentItem(1);
    // Three steps bring the position to 3, the last of four slots, with the seed still 1. Only the
    // fourth step closes the round, returns to slot 0 and draws again.
    for (int i = 0; i < 3; ++i) lib_.StepForward();
    EXPECT_EQ(shared()->shufflePosition, 3);
    EXPECT_EQ(shared()->viewState.shuffleSeed, 1);
    lib_.StepForward();
    EXPECT_EQ(shared()->shufflePosition, 0);
    EXPECT_NE(shared()->viewState.shuffleSeed, 1) << "a new seed is drawn";
    EXPECT_EQ(shared()->shuffleValid, 1);
    EXPECT_EQ(shared()->currentItemId, 1) << "shuffle off keeps list order";
}

TEST_F(Navigation, ShuffleFollowsTheOrderOfTheSeed) {
    Items(5);
    shared()->viewState.shuffle = 1;
    shared()->viewState.shuffleSeed = 1;
    lib_.BuildShuffleOrder();
    // Seed 1 makes the generator give 41, 18467, 6334, 26500 and 19169. Modulo 5 these pick slots
    // 1, 2, 4, 0 and 4, so ids 2, 3, 5 and 1 come first; slot 4 is taken by then, and id 4 is the
    // only one left.
    EXPECT_EQ(lib_.shuffleOrder(), (std::vector<int32_t>{2, 3, 5, 1, 4}));
    lib_.SetCurrentItem(3);
    lib_.StepForward();
    EXPECT_EQ(shared()->currentItemId, 5);
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 3);
    lib_.SetCurrentItem(2);
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 4) << "back from the first of the order gives its last";
}

// Shuffled steps through a list past the generator's 15 bits: with one draw
// per slot most of them went to the item before in list order.
TEST_F(Navigation, ShuffleThroughALongListRarelyStepsToTheItemBefore) {
    constexpr int kItems = 100000, kSteps = 2000;
    Items(kItems);
    shared()->viewState.shuffle = 1;
    shared()->viewState.shuffleSeed = 99;
    lib_.BuildShuffleOrder();
    // From the middle of the order: the lower slots are taken by then.
    lib_.SetCurrentItem(lib_.shuffleOrder()[kItems / 2]);
    int backwards = 0;
    for (int i = 0; i < kSteps; ++i) {
        // Must be read before the step, which moves the previous id along with the current one.
        const int32_t before = shared()->previousItemId;
        lib_.StepForward();
        backwards += shared()->currentItemId == before;
    }
    EXPECT_LT(backwards, kSteps / 100) << "of " << kSteps << " steps";
}

TEST_F(Navigation, ChangedItemCountRebuildsTheOrder) {
    Items(3);
    shared()->viewState.shuffle = 1;
    lib_.BuildShuffleOrder();
    // The order was built for three items and the fourth comes without a new build call, so the
    // order must be renewed by the time the step is done.
    AddItem(4, L"C:\\v\\b.mp4");
    lib_.SetCurrentItem(1);
    lib_.StepForward();
    EXPECT_EQ(lib_.shuffleOrder().size(), 4u);
}

TEST_F(Navigation, RemovedCurrentContinuesWithItsNeighbours) {
    Items(4);
    lib_.SetCurrentItem(2);
    // The current item disappears, but its place between 1 and 3 must survive for the next step.
    lib_.RemoveItem(2);
    lib_.StepForward();
    EXPECT_EQ(shared()->currentItemId, 3);
    lib_.SetCurrentItem(3);
    lib_.RemoveItem(3);
    lib_.StepBack();
    EXPECT_EQ(shared()->currentItemId, 1);
}

struct RemovedCase {
    const char* what;
    bool forward;
    bool shuffle;
};
class RemovedNeighbours : public Navigation, public testing::WithParamInterface<RemovedCase> {};

// Current item and both neighbours gone: a step goes to the first item left
// instead of showing nothing.
TEST_P(RemovedNeighbours, FallBackToTheFirstItem) {
    Items(5);
    shared()->viewState.shuffle = GetParam().shuffle;
    lib_.SetCurrentItem(3);
    for (int id : {2, 3, 4}) lib_.RemoveItem(id);
    GetParam().forward ? lib_.StepForward() : lib_.StepBack();
    EXPECT_NE(shared()->currentItemId, 0) << GetParam().what;
    EXPECT_TRUE(lib_.FindItem(shared()->currentItemId)) << GetParam().what;
    // In list order the first item left is 1; with shuffle on, either of the remaining items 1 and
    // 5 will do.
    if (!GetParam().shuffle) {
        EXPECT_EQ(shared()->currentItemId, 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, RemovedNeighbours, testing::Values(
    RemovedCase{"forward", true, false}, RemovedCase{"back", false, false},
    RemovedCase{"forward, shuffle", true, true}, RemovedCase{"back, shuffle", false, true}));

class Removal : public Library {};

TEST_F(Removal, LastItemOfAnEntryTakesTheEntryAlong) {
    // Taken before the entry exists, so equal usage at the end covers the entry's record and texts
    // as well as the item's.
    const lt::Usage before = lt::UsageOf(store_);
    AddEntry(1, L"C:\\v");
    AddItem(10, L"\\a.mp4", L"a", 1);
    lib_.RemoveItem(10);
    EXPECT_EQ(shared()->entryList.count, 0);
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_EQ(lt::UsageOf(store_), before) << "entry, removed names and item all freed";
}

TEST_F(Removal, ItemOfAnEntryWithMoreItemsBecomesARemovedName) {
    AddEntry(1, L"C:\\v");
    AddItem(10, L"\\a.mp4", L"a", 1);
    AddItem(11, L"\\b.mp4", L"b", 1);
    lib_.RemoveItem(10);
    ASSERT_EQ(shared()->entryList.count, 1);
    const StoreItem* entry = store_.GetItem(shared()->entryList.first);
    // The entry's text2 is the index of its list of removed names; the test stops here rather than
    // look up a negative index.
    ASSERT_GE(entry->text2, 0);
    StoreLink* names = store_.GetLink(entry->text2);
    ASSERT_EQ(names->count, 1);
    EXPECT_STREQ(store_.GetString(store_.GetItem(names->first)->text), L"\\a.mp4");
    EXPECT_EQ(store_.GetItem(names->first)->text2, -1) << "its title is freed";
    EXPECT_EQ(ItemIds(), (std::vector<int32_t>{11}));
}

TEST_F(Removal, PlainItemFreesItsTextsAndRecord) {
    const lt::Usage before = lt::UsageOf(store_);
    AddItem(5, L"C:\\v\\a.mp4");
    lib_.RemoveItem(5);
    EXPECT_EQ(lt::UsageOf(store_), before);
    lib_.RemoveItem(99);
    EXPECT_EQ(shared()->playlistDirty, 1);
}

struct CacheCase {
    const char* what;
    uint8_t media;
    bool deleted;
};
class CacheFile : public Library, public testing::WithParamInterface<CacheCase> {};

TEST_P(CacheFile, OnlyDownloadedUrlItemsLoseTheirCopy) {
    const wchar_t* url = L"https://example.org/clip.webm";
    wchar_t hash[65];
    MakeHashName(hash, url, 16);
    // AddItem gets only the URL, so the copy must lie under the name hashed from it for the
    // removal to find it.
    const std::wstring cache = std::wstring(instance_->cacheFolder) + L"\\" + hash;
    lt::WriteBytes(cache, {1, 2, 3});
    AddItem(1, url, L"t", 0, 2, GetParam().media);
    lib_.RemoveItem(1);
    EXPECT_EQ(GetFileAttributesW(cache.c_str()) == INVALID_FILE_ATTRIBUTES, GetParam().deleted) << GetParam().what;
}
INSTANTIATE_TEST_SUITE_P(Table, CacheFile, testing::Values(
    CacheCase{"web video", 4, false}, CacheCase{"web video in a list", 6, false},
    CacheCase{"video by URL", 1, true}, CacheCase{"image by URL", 2, true}));

}  // namespace

namespace {

// A list emptied under the current item: nothing is current and nothing is
// next or before it, whichever way the next step goes.
TEST_F(Navigation, AnEmptiedListGivesZeroForCurrentAndNeighbours) {
    // The three rounds share one library: each refills the emptied list with ids 1 and 2, and the
    // last one tries to make an id current that is already gone.
    for (int step = 0; step < 3; ++step) {
        Items(2);
        lib_.SetCurrentItem(2);
        lib_.RemoveItem(1);
        lib_.RemoveItem(2);
        if (step == 0) lib_.StepForward();
        else if (step == 1) lib_.StepBack();
        else lib_.SetCurrentItem(2);
        EXPECT_EQ(shared()->currentItemId, 0) << step;
        EXPECT_EQ(shared()->previousItemId, 0) << step;
        EXPECT_EQ(shared()->nextItemId, 0) << step;
        EXPECT_EQ(lib_.NextItemId(), 0) << step;
    }
}

// The downloaded copy goes only from below an absolute cache folder while
// file I/O is on: a relative folder would name a file of the current folder.
TEST_F(Library, ACacheCopyIsKeptForARelativeCacheFolderOrWithFileIoOff) {
    const wchar_t* url = L"https://example.org/clip.webm";
    wchar_t hash[65];
    MakeHashName(hash, url, 16);
    const std::wstring work = dir_.File(L"work");
    CreateDirectoryW(work.c_str(), nullptr);
    CreateDirectoryW((work + L"\\sub").c_str(), nullptr);
    const std::wstring relativeCopy = work + L"\\sub\\" + hash;
    const std::wstring absoluteCopy = std::wstring(instance_->cacheFolder) + L"\\" + hash;
    lt::WriteBytes(relativeCopy, {1});
    lt::WriteBytes(absoluteCopy, {1});
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    // With this folder current, the relative name "sub" leads to a real file, so a removal that
    // followed it would delete relativeCopy and the check would show it. The current folder
    // belongs to the whole process and is therefore put back right after the removal.
    SetCurrentDirectoryW(work.c_str());
    const std::wstring absoluteFolder = instance_->cacheFolder;
    wcscpy(instance_->cacheFolder, L"sub");
    AddItem(1, url, L"t", 0, 2, 1);
    lib_.RemoveItem(1);
    SetCurrentDirectoryW(before);
    EXPECT_NE(GetFileAttributesW(relativeCopy.c_str()), INVALID_FILE_ATTRIBUTES) << "relative cache folder";

    wcscpy(instance_->cacheFolder, absoluteFolder.c_str());
    // The empty data folder counts only after Attach. The assertion ends the test if file I/O is
    // still on, since the last check would then prove nothing.
    params_->dataFolder[0] = 0;  // file I/O off
    Attach();
    ASSERT_FALSE(lib_.fileIoEnabled());
    // The same URL hashes to the same file name, and the cache folder is absolute again, so only
    // the file I/O setting can keep this copy.
    AddItem(2, url, L"t", 0, 2, 1);
    lib_.RemoveItem(2);
    EXPECT_NE(GetFileAttributesW(absoluteCopy.c_str()), INVALID_FILE_ATTRIBUTES) << "file I/O off";
}

}  // namespace
