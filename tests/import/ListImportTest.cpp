// The host's side of the list import against the stand-in child, which the
// real launcher starts from the test prefix's installation folder with the
// token the host built.
#include "LibraryFixture.h"

#include "EngineMessages.h"
#include "FailingAllocation.h"
#include "ImportProgress.h"
#include "ItemPlaylistFile.h"
#include "MediaKind.h"
#include "LaunchSupport.h"
#include "ListImportBlock.h"
#include "YouTubePlaylistFile.h"
#include "cListImport.h"

namespace {

class Import : public lt::Library {
protected:
    void SetUp() override {
        Library::SetUp();
        ASSERT_TRUE(lt::InstallProducts());
        const std::wstring name = ts::UniqueName(L"imp");
        wcsncpy(instance_->instanceName, name.c_str(), 63);
        strcpy(params_->ChildModuleName, "tbimport");
        report_ = dir_.File(L"child.bin");
        SetEnvironmentVariableW(L"ORVN_TB_IMPORT_REPORT", report_.c_str());
        AddPlaylist(7, PLT_YOUTUBE);
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        shared()->uiWindow = window_;
    }
    void TearDown() override {
        if (watchdog_) {
            SetEvent(watchdogDone_.get());
            WaitForSingleObject(watchdog_, 130000);
            CloseHandle(watchdog_);
        }
        SetEnvironmentVariableW(L"ORVN_TB_IMPORT_SCRIPT", nullptr);
        SetEnvironmentVariableW(L"ORVN_TB_IMPORT_REPORT", nullptr);
        cListImport::SetPollLimit(cListImport::kMaxPolls);
        cListImport::SetChildEndWait(0);
        if (window_) DestroyWindow(window_);
        Library::TearDown();
    }
    // A list file with this name and link, and the child's script.
    Result Load(const wchar_t* script, const wchar_t* name = L"My list",
                const std::wstring& url = L"https://v.example/playlist?list=PL1") {
        SetEnvironmentVariableW(L"ORVN_TB_IMPORT_SCRIPT", script);
        lt::WriteBytes(PlaylistPath(7), youtubefile::Build(itemfile::MakeHeader(name, PLT_YOUTUBE), PlaylistSettings{},
                                                           url.c_str(), static_cast<int>(url.size())));
        return lib_.LoadPlaylist();
    }
    int TitleMessages() {
        int n = 0;
        MSG m;
        while (PeekMessageW(&m, window_, MSG_UI_IMPORT_TITLE, MSG_UI_IMPORT_TITLE, PM_REMOVE)) {
            EXPECT_EQ(m.wParam, 7u);
            EXPECT_EQ(m.lParam, 0);
            ++n;
        }
        return n;
    }
    // The process id the last child reported; 0 when none did.
    DWORD ChildPid() {
        const lt::Bytes b = lt::ReadBytes(report_);
        DWORD pid = 0;
        if (b.size() >= 524) memcpy(&pid, b.data() + 520, sizeof pid);
        return pid;
    }
    // A bound against a hang: an import that never ends is stopped, which
    // the test then sees as the wrong result.
    void Watchdog() {
        watchdog_ = ts::StartThread([this] {
            if (WaitForSingleObject(watchdogDone_.get(), 120000) == WAIT_TIMEOUT) instance_->stopRequest = 1;
        });
    }
    std::wstring ChildSawUrl() {
        const lt::Bytes b = lt::ReadBytes(report_);
        if (b.size() < 520) return L"(no report)";
        return std::wstring(reinterpret_cast<const wchar_t*>(b.data()));
    }
    std::wstring report_;
    HWND window_ = nullptr;
    HANDLE watchdog_ = nullptr;
    UniqueHandle watchdogDone_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(Import, TitleAndBatchesBecomeTheItemsInOrder) {
    shared()->lastItemId = 40;  // ids count on from the list's last
    ASSERT_EQ(Load(L"p=10;t=Fetched list;s=1;b=168;w=50;b=5;e"), res::kOk);
    ASSERT_EQ(shared()->itemList.count, 173);
    const StoreItem* first = store_.GetItem(shared()->itemList.first);
    const StoreItem* last = store_.GetItem(shared()->itemList.last);
    EXPECT_STREQ(store_.GetString(first->text), L"v1");
    EXPECT_STREQ(store_.GetString(first->text2), L"Video 1");
    EXPECT_STREQ(store_.GetString(last->text), L"v173");
    EXPECT_EQ(first->id, 1) << "an import starts from an unloaded list";
    EXPECT_EQ(last->id, 173);
    EXPECT_EQ(first->item.mediaKind[0], SRC_URL);
    EXPECT_EQ(first->item.mediaKind[1], MEDIA_WEB_VIDEO);
    EXPECT_STREQ(shared()->playlistHeader.name, L"Fetched list");
    EXPECT_STREQ(store_.GetString(store_.GetItem(shared()->playlistList.first)->text), L"Fetched list");
    EXPECT_EQ(shared()->playlistDirty, 1);
    EXPECT_EQ(TitleMessages(), 1);
    EXPECT_EQ(ChildSawUrl(), L"https://v.example/playlist?list=PL1");
    for (int code : {268, 269, 277, 279}) EXPECT_TRUE(Logged(code)) << code;
    EXPECT_FALSE(Logged(278));
}

// The answers that end an import early, and what each leaves.
TEST_F(Import, FailuresStopsAndDeadChildrenEndTheWait) {
    struct Case {
        const char* what;
        const wchar_t* script;
        bool stop;
        Result result;
        int items;
        bool noAnswer;
    } cases[] = {
        {"failure at once", L"s=2", false, res::kOk, 0, false},
        {"failure after a wait", L"p=3;w=300;s=2", false, res::kOk, 0, false},
        {"slow child", L"w=400;t=T;s=1;w=300;b=2;w=400;b=3;w=300;e", false, res::kOk, 5, false},
        {"dies mid-batch", L"t=T;s=1;b=4;half=3", false, res::kOk, 4, false},
        {"dies with a batch stored", L"t=T;s=1;b=1;bd=2", false, res::kOk, 3, false},
        {"dies before answering", L"w=100;die", false, res::kHelperTimedOut, 0, true},
        {"stop while batches come", L"t=T;s=1;b=2;w=60000", true, res::kCancelled, 2, false},
    };
    for (const Case& c : cases) {
        instance_->stopRequest = 0;
        const size_t mark = log_.Decode().size();
        auto logged = [&](int code) {
            const auto records = log_.Decode();
            for (size_t i = mark; i < records.size(); ++i)
                if (records[i].tag == cLibrary::kLogSource && records[i].code == code) return true;
            return false;
        };
        HANDLE watcher = nullptr;
        // The request comes once the first batch is in.
        if (c.stop)
            watcher = ts::StartThread([&] {
                for (int i = 0; i < 60000 && shared()->itemList.count < 2; ++i) Sleep(1);
                instance_->stopRequest = 1;
            });
        EXPECT_EQ(Load(c.script, L"T"), c.result) << c.what;
        if (watcher) {
            WaitForSingleObject(watcher, 60000);
            CloseHandle(watcher);
        }
        EXPECT_EQ(shared()->itemList.count, c.items) << c.what;
        EXPECT_EQ(logged(278), c.noAnswer) << c.what;
        EXPECT_TRUE(logged(279)) << c.what;
        EXPECT_EQ(TitleMessages(), 0) << c.what;
        lib_.UnloadPlaylist();
    }
    instance_->stopRequest = 0;
}

// A child that never answers: the poll gives up after its limit (here
// shortened from 2,000 polls) with event 278.
TEST_F(Import, SilentChildEndsAfterThePollLimit) {
    cListImport::SetPollLimit(20);
    EXPECT_EQ(Load(L"w=60000"), res::kHelperTimedOut);
    EXPECT_TRUE(Logged(278));
    EXPECT_EQ(shared()->itemList.count, 0);
    // The same limit bounds the wait for a batch after the answer.
    EXPECT_EQ(Load(L"t=T;s=1;b=1;w=60000"), res::kHelperTimedOut);
    EXPECT_EQ(shared()->itemList.count, 1);
}

// A child that cannot start ends the import at once, not after the poll.
TEST_F(Import, ChildThatCannotStartEndsAtOnce) {
    strcpy(params_->ChildModuleName, "bad name!");  // refused by the command-line builder
    EXPECT_EQ(Load(L"s=1;e"), res::kHelperTimedOut);
    EXPECT_TRUE(Logged(278));
    EXPECT_EQ(shared()->itemList.count, 0);
}

TEST_F(Import, TitlesThatRenameNothing) {
    struct Case {
        const wchar_t* script;
        const wchar_t* name;
    } cases[] = {
        {L"t=my LIST;s=1;e", L"My list"},  // differs only in case
        {L"s=1;e", L"My list"},             // empty: never a playlist without a name
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(c.script, L"My list"), res::kOk);
        EXPECT_STREQ(shared()->playlistHeader.name, c.name);
        EXPECT_EQ(shared()->playlistDirty, 0);
        EXPECT_EQ(TitleMessages(), 0);
        lib_.UnloadPlaylist();
    }
}

// What the child writes is read no further than its fields: counts above
// 168 take 168 records, texts without terminators end at their field.
TEST_F(Import, CountsAndTextsAreBoundedToTheirFields) {
    ASSERT_EQ(Load(L"tf;s=1;bf=2;c=500;e"), res::kOk);
    ASSERT_EQ(shared()->itemList.count, 2 + 168);
    const StoreItem* first = store_.GetItem(shared()->itemList.first);
    EXPECT_EQ(wcslen(store_.GetString(first->text)), 61u);
    EXPECT_EQ(wcslen(store_.GetString(first->text2)), 129u);
    EXPECT_EQ(wcslen(shared()->playlistHeader.name), 127u);
}

// A block of the import's name that another holder still maps (a child of
// an earlier import) is told the host is done; one whose holder lets go
// then is started over empty, and nothing it held reads as this child's
// answer.
TEST_F(Import, ABlockLeftByAnEarlierChildIsStartedOverOnceItLetsGo) {
    const std::wstring name = listimport::BlockName(0, instance_->instanceName);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ListImportBlock),
                                        name.c_str());
    ASSERT_TRUE(mapping);
    auto* stale = static_cast<ListImportBlock*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(stale);
    stale->status = listimport::kReady;
    stale->batchCount = 3;
    wcscpy(stale->title, L"Stale");
    wcscpy(stale->results[0].link, L"stale");
    // The earlier child: it goes once it is told the host is done.
    const HANDLE holder = ts::StartThread([&] {
        for (int i = 0; i < 60000 && !InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&stale->hostDone), 0, 0);
             ++i)
            Sleep(1);
        UnmapViewOfFile(stale);
        CloseHandle(mapping);
    });
    cListImport::SetChildEndWait(60000);  // a bound against a hang: it lets go at once
    EXPECT_EQ(Load(L"w=200;s=2"), res::kOk);
    WaitForSingleObject(holder, 60000);
    CloseHandle(holder);
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_STREQ(shared()->playlistHeader.name, L"My list");
    EXPECT_EQ(ChildSawUrl(), L"https://v.example/playlist?list=PL1") << "a child of this import answered";
}

// One whose holder keeps it is never used: the import is refused and no
// child is started into it.
TEST_F(Import, ABlockAnEarlierChildKeepsIsNeverUsed) {
    const std::wstring name = listimport::BlockName(0, instance_->instanceName);
    UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ListImportBlock),
                                            name.c_str()));
    ASSERT_TRUE(mapping);
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* held = static_cast<ListImportBlock*>(view.get());
    held->status = listimport::kReady;
    held->batchCount = 3;
    wcscpy(held->title, L"Stale");
    DeleteFileW(report_.c_str());
    EXPECT_EQ(Load(L"t=New;s=1;b=1;e"), res::kFail);
    EXPECT_EQ(held->hostDone, 1) << "the earlier child is told to stop";
    EXPECT_EQ(held->batchCount, 3) << "its block is left as it is";
    EXPECT_EQ(GetFileAttributesW(report_.c_str()), INVALID_FILE_ATTRIBUTES) << "no child started";
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_STREQ(shared()->playlistHeader.name, L"My list");
    EXPECT_TRUE(Logged(278));
}

// A child that goes on after the host is done (here it waits for the next
// import to start its block over, then answers again) is ended within a
// bound: the next import hears only its own child.
TEST_F(Import, AChildThatLingersIsEndedAndNeverAnswersTheNextImport) {
    ASSERT_EQ(Load(L"t=A;s=1;b=2;e;ignore;done;cleared;t=Late;s=1;b=3;e", L"A"), res::kOk);
    EXPECT_EQ(shared()->itemList.count, 2);
    const DWORD pid = ChildPid();
    ASSERT_NE(pid, 0u);
    const UniqueHandle child(OpenProcess(SYNCHRONIZE, FALSE, pid));
    EXPECT_TRUE(!child || WaitForSingleObject(child.get(), 0) == WAIT_OBJECT_0) << "still running after its import";
    EXPECT_TRUE(Logged(70));
    lib_.UnloadPlaylist();
    ASSERT_EQ(Load(L"w=1500;s=2", L"B"), res::kOk);
    EXPECT_EQ(shared()->itemList.count, 0);
    EXPECT_STREQ(shared()->playlistHeader.name, L"B");
}

// A child that never ends its batches: the import takes results only as
// far as the store's budget goes (item pool capped at 2 blocks, one kept
// back), ends with 0x80040103 and event 103, and the store stays usable.
TEST_F(Import, ResultsBeyondTheStoresBudgetEndTheImport) {
    store_.SetPoolCap(cStoreCore::kItemPool, 2);
    Watchdog();
    EXPECT_EQ(Load(L"t=T;s=1;flood", L"T"), res::kStoreAllocFailed);
    EXPECT_GT(shared()->itemList.count, 1000);
    EXPECT_LT(shared()->itemList.count, 1489);
    EXPECT_TRUE(Logged(103));
    EXPECT_FALSE(store_.storeError());
    for (int32_t i = shared()->itemList.first; i >= 0; i = store_.GetItem(i)->next)
        ASSERT_EQ(store::ItemBlockOf(i), 0) << "an item in the reserve's block";
    int32_t index;
    store_.AllocItem(&index);
    EXPECT_GE(index, 0) << "the reserve serves what comes after";
    shared()->playlistDirty = 1;
    EXPECT_EQ(lib_.SavePlaylist(), res::kOk);
}

// Out of memory at any allocation of a list's load and import: the load
// ends with 0x8007000E (or gets through whole), and however it ends no
// child is left running and nobody holds the import's block.
TEST_F(Import, RunningOutOfMemoryAnywhereEndsTheImportAndItsChild) {
    SetEnvironmentVariableW(L"ORVN_TB_IMPORT_SCRIPT", L"t=T;s=1;b=3;e");
    const std::wstring url = L"https://v.example/playlist?list=PL1";
    lt::WriteBytes(PlaylistPath(7), youtubefile::Build(itemfile::MakeHeader(L"T", PLT_YOUTUBE), PlaylistSettings{},
                                                       url.c_str(), static_cast<int>(url.size())));
    const std::wstring name = listimport::BlockName(0, instance_->instanceName);
    bool through = false;
    int failed = 0;
    for (long nth = 1; !through && nth < 200; ++nth) {
        DeleteFileW(report_.c_str());
        Result r;
        {
            ts::FailingAllocation fail(GetCurrentThreadId(), nth);
            r = lib_.LoadPlaylist();
            through = !fail.hit();
        }
        if (r != res::kOk) {
            ++failed;
            ASSERT_EQ(r, res::kOutOfMemory) << nth;
        }
        if (const DWORD pid = ChildPid()) {
            const UniqueHandle child(OpenProcess(SYNCHRONIZE, FALSE, pid));
            EXPECT_TRUE(!child || WaitForSingleObject(child.get(), 0) == WAIT_OBJECT_0) << nth;
        }
        const UniqueHandle probe(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str()));
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << nth << ": the block is still held";
        EXPECT_FALSE(store_.storeError()) << nth;
        lib_.UnloadPlaylist();
    }
    EXPECT_TRUE(through);
    EXPECT_GT(failed, 3);
    EXPECT_TRUE(Logged(103));
}

// With room in the store the import still ends: at 20,000 results.
TEST_F(Import, AnEndlessListEndsAtTheImportsCap) {
    Watchdog();
    EXPECT_EQ(Load(L"t=T;s=1;flood", L"T"), res::kStoreAllocFailed);
    EXPECT_EQ(shared()->itemList.count, 20000);
    EXPECT_TRUE(Logged(103));
    EXPECT_FALSE(store_.storeError());
}

// A link of 260 characters or more is refused, never cut to another list.
// (The list file holds at most 259; other callers may hand over more.)
TEST_F(Import, LinksTooLongForTheBlockAreRefused) {
    struct Sink : ImportSink {
        void Title(const wchar_t*) override { ++calls; }
        bool Item(const wchar_t*, const wchar_t*) override { return ++calls > 0; }
        int calls = 0;
    } sink;
    ImportSetup setup;
    setup.instanceName = instance_->instanceName;
    setup.moduleName = "tbimport";
    SetEnvironmentVariableW(L"ORVN_TB_IMPORT_SCRIPT", L"t=T;s=1;b=1;e");
    const std::wstring base = L"https://v.example/playlist?list=";
    const std::wstring fits = base + std::wstring(259 - base.size(), L'x');
    EXPECT_EQ(cListImport(setup).Run(fits.c_str(), sink), res::kOk);
    EXPECT_EQ(ChildSawUrl(), fits);
    EXPECT_EQ(sink.calls, 2);
    DeleteFileW(report_.c_str());
    EXPECT_EQ(cListImport(setup).Run((fits + L"y").c_str(), sink), res::kFail) << "260 characters";
    EXPECT_EQ(GetFileAttributesW(report_.c_str()), INVALID_FILE_ATTRIBUTES) << "no child started";
    EXPECT_EQ(sink.calls, 2);
}

// The shown progress: a twentieth of the way toward the child's count per
// poll, starting again from the child's previous count on a new one.
TEST(ImportProgressTest, MovesATwentiethOfTheWayPerPoll) {
    ImportProgress p;
    struct Step {
        int32_t reported;
        int32_t shown;
    } steps[] = {
        {100, 5},   // 0 + 100 * 0.05
        {100, 9},   // 5 + 95 * 0.05 = 9.75
        {100, 14},  // 9.75 + 90.25 * 0.05 = 14.26
        {200, 105}, // from 100: 100 + 100 * 0.05
        {200, 109},
    };
    for (const Step& s : steps) EXPECT_EQ(p.Poll(s.reported), s.shown) << s.reported;
}

TEST(ListImportBlockTest, NameIsKindIndexNumberAndInstance) {
    EXPECT_EQ(listimport::BlockName(0, L"A"), L"100A");
    EXPECT_EQ(listimport::BlockName(12, L"inst"), L"1120inst");
}

}  // namespace
