// host.dll driven through _c from the stand-in caller, as the outside caller
// drives it.
#include <gtest/gtest.h>

#include <cstdio>

#include "EngineFixture.h"
#include "HostHooks.h"
#include "ResourceCounts.h"
#include "SharedOpener.h"

namespace {

class HostDll : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(host_.Load());
        table_ = host_.engine();
    }
    // One whole cycle as the caller runs it.
    void Cycle() {
        cSrcHost* engine = table_->Create(log_.log(), &params());
        ASSERT_NE(engine, nullptr);
        table_->SetTextTables(engine, tables_.fallback.get(), tables_.current.get());
        table_->Start(engine);
        ASSERT_NE(params().engineThreadId, 0u);
        table_->Destroy(engine);
        ASSERT_EQ(params().engineObject, nullptr);
        ASSERT_EQ(params().sharedBlock, nullptr);
    }
    // Handles by kind; Wine's own keys of the display devices, which it
    // leaves when a killed player had started its display, are no object
    // of ours and are only reported.
    static void ExpectSame(const tb::ResourceCounts& before, const tb::ResourceCounts& after) {
        EXPECT_EQ(after.handleTypes, before.handleTypes) << after.TypeChanges(before);
        EXPECT_EQ(after.OwnHandles(), before.OwnHandles()) << before.Describe() << " / " << after.Describe();
        if (after.wineDeviceKeys != before.wineDeviceKeys)
            printf("Wine's device keys: %d -> %d\n", before.wineDeviceKeys, after.wineDeviceKeys);
        EXPECT_EQ(after.threads, before.threads) << before.Describe() << " / " << after.Describe();
        EXPECT_EQ(after.mappedViews, before.mappedViews) << before.Describe() << " / " << after.Describe();
        EXPECT_EQ(after.messageWindows, before.messageWindows) << before.Describe() << " / " << after.Describe();
        EXPECT_EQ(after.windows, before.windows) << before.Describe() << " / " << after.Describe();
    }
    PrefixLibrary prefixLibrary_;  // emptied before and after each test
    tb::HostLibrary host_;
    const EngineTable* table_ = nullptr;
};

TEST_F(HostDll, ExportsBAndTheEngineTable) {
    EXPECT_EQ(host_.CallB(), 0);
    ASSERT_NE(table_, nullptr);
    EXPECT_NE(table_->RunOnce, nullptr);
    EXPECT_NE(table_->Create, nullptr);
    EXPECT_NE(table_->Destroy, nullptr);
    EXPECT_NE(table_->Start, nullptr);
    EXPECT_NE(table_->SetTextTables, nullptr);
    const UITable* ui = host_.ui();
    ASSERT_NE(ui, nullptr);
    for (auto entry : {(void*)ui->CreateUI, (void*)ui->DestroyUI, (void*)ui->BuildUIPage, (void*)ui->GetPageResource,
                       (void*)ui->FreePageResource, (void*)ui->SetUITextTables})
        EXPECT_NE(entry, nullptr);
    for (const char* decorated : {"_f@0", "HostExportF"})
        EXPECT_EQ(GetProcAddress(host_.module(), decorated), nullptr) << decorated << ": only the .def's names";
    // The test bed's build alone lets a caller put a dialog behind the picker.
    EXPECT_EQ(GetProcAddress(host_.module(), tb::kUsePickerDialogs), nullptr);
    EXPECT_FALSE(tb::UsePickerDialogs(host_.module(), nullptr));
}

TEST_F(HostDll, CreateStartStopDestroyFiftyTimesLeavesNothing) {
    Cycle();  // first use settles what the platform sets up once per process
    const tb::ResourceCounts before = tb::ResourceCounts::Take();
    ASSERT_GT(before.handles, 0u) << "the counts must see something to be worth comparing";
    ASSERT_GT(before.mappedViews, 0);
    ASSERT_GT(before.threads, 0);
    for (int i = 0; i < 50 && !HasFatalFailure(); ++i) Cycle();
    ExpectSame(before, tb::ResourceCounts::Take());
    EXPECT_FALSE(MainExists());
    EXPECT_EQ(params().engineModule, host_.module());
    int destroyed = 0;
    for (auto& r : log_.Decode())
        if (r.tag == 13 && r.code == 30) ++destroyed;
    EXPECT_EQ(destroyed, 51);
}

TEST_F(HostDll, RunOnceLeavesNothingBehind) {
    ASSERT_EQ(table_->RunOnce(log_.log(), &params()), 0);  // settle first use
    const tb::ResourceCounts before = tb::ResourceCounts::Take();
    EXPECT_EQ(table_->RunOnce(log_.log(), &params()), 0);
    ExpectSame(before, tb::ResourceCounts::Take());
    EXPECT_FALSE(MainExists());
    EXPECT_EQ(params().engineObject, nullptr);
    EXPECT_EQ(params().sharedBlock, nullptr);
    EXPECT_EQ(params().engineThreadId, 0u);
    for (auto& r : log_.Decode()) EXPECT_NE(r.code, 45) << "RunOnce starts no engine thread";
}

TEST_F(HostDll, AFailedMappingIsReportedNotWrittenThrough) {
    UniqueHandle squatter = Squat();
    ASSERT_TRUE(squatter);
    EXPECT_EQ(table_->Create(log_.log(), &params()), nullptr);
    EXPECT_EQ(params().engineObject, nullptr);
    EXPECT_EQ(params().sharedBlock, nullptr);
    EXPECT_EQ(table_->RunOnce(log_.log(), &params()), res::kFail);
    table_->Destroy(nullptr);
    table_->Start(nullptr);
}

TEST_F(HostDll, AMonitorCountAbove32IsClampedAtStart) {
    builder_.Monitors({{10, 20, 110, 120, 3}}).MonitorCount(5000);
    params().monitorBlock.previewScale = 77;
    InstanceBlock* const instance = params().engineInstance;
    cSrcHost* engine = table_->Create(log_.log(), &params());
    ASSERT_NE(engine, nullptr);
    table_->Start(engine);
    EXPECT_EQ(params().monitorBlock.monitorCount, 32);
    EXPECT_EQ(params().monitorBlock.monitors[0].left, 10) << "the zeroed entries pull the box to 0";
    EXPECT_EQ(params().monitorBlock.previewScale, 77) << "nothing past the 32 entries is rebased";
    EXPECT_EQ(params().engineInstance, instance);
    table_->Destroy(engine);
}

// The UI side in a second process: it maps the caller's InstanceBlock and
// the engine's shared blocks by name, waits for the engine, and reaches the
// engine thread by the id it finds there.
TS_CHILD(ui_side) {
    tb::InstanceMapping instance;
    if (!instance.Open(args.at(0))) return 2;
    tb::SharedOpener ui;
    if (!ui.Open(instance.block()->instanceName, 0)) return 3;
    if (!ui.WaitEngineReady(20000)) return 4;
    const DWORD engineThread = ui.shared()->engineThreadId;
    if (!engineThread || ui.shared()->engineModule == nullptr) return 5;
    // The engine thread has loaded the first of the demo playlists.
    if (ui.shared()->linkBlockCount != 1 || ui.shared()->playlistList.count < 1) return 6;
    if (!PostThreadMessageW(engineThread, WM_NULL, 0, 0)) return 7;
    ui.Close();
    return 0;
}

TEST_F(HostDll, AUISideInASecondProcessFindsTheRunningEngine) {
    cSrcHost* engine = table_->Create(log_.log(), &params());
    ASSERT_NE(engine, nullptr);
    table_->Start(engine);
    EXPECT_EQ(ts::RunChild("ui_side", {instanceMapping_}), 0);
    table_->Destroy(engine);
    EXPECT_FALSE(MainExists());
}

}  // namespace

namespace {

// The counts the lifecycle tests compare must see what a leak would leave.
TEST(ResourceCounts, SeeOneMoreHandleAndView) {
    const tb::ResourceCounts before = tb::ResourceCounts::Take();
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    const tb::ResourceCounts after = tb::ResourceCounts::Take();
    EXPECT_EQ(after.handles, before.handles + 2);
    EXPECT_EQ(after.mappedViews, before.mappedViews + 1);
    EXPECT_EQ(after.TypeChanges(before), "Event +1, Section +1");
}

// A key below the display devices' classes counts as Wine's, any other key
// as ours.
TEST(ResourceCounts, TellWinesDeviceKeysFromOurs) {
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses", 0, KEY_READ,
                      &classes) != ERROR_SUCCESS)
        GTEST_SKIP() << "no device classes in this prefix";
    wchar_t name[256];
    DWORD length = 256;
    const LONG found = RegEnumKeyExW(classes, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    HKEY device = nullptr;
    if (found != ERROR_SUCCESS || RegOpenKeyExW(classes, name, 0, KEY_READ, &device) != ERROR_SUCCESS) {
        RegCloseKey(classes);
        GTEST_SKIP() << "no device class in this prefix";
    }
    const tb::ResourceCounts with = tb::ResourceCounts::Take();
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    const tb::ResourceCounts more = tb::ResourceCounts::Take();
    RegCloseKey(software);
    EXPECT_EQ(more.TypeChanges(with), "Key +1") << "an ordinary key is ours";
    RegCloseKey(device);
    const tb::ResourceCounts without = tb::ResourceCounts::Take();
    EXPECT_EQ(without.wineDeviceKeys, with.wineDeviceKeys - 1);
    EXPECT_EQ(without.TypeChanges(with), "") << "a device class key is Wine's";
    RegCloseKey(classes);
}

}  // namespace

namespace {

// The engine inside host.dll keeps its playlists below the prefix's
// LocalAppData; each of these tests starts with that folder empty, so the
// first start takes the demo path every time, in every run.
TEST_F(HostDll, StartsFromAnEmptyPrefixLibraryAndMakesTheDemosThere) {
    EXPECT_EQ(PrefixLibrary::FileCount(), 0);
    Cycle();
    int demos = 0;
    for (auto& r : log_.Decode())
        if (r.tag == cLibrary::kLogSource && r.code == 247) ++demos;
    EXPECT_EQ(demos, 1);
    EXPECT_GT(PrefixLibrary::FileCount(), 0);
}

TEST_F(HostDll, CarriesItsResourceArchives) {
    for (int id : {281, 282})
        EXPECT_NE(FindResourceW(host_.module(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)), nullptr) << id;
}

TEST_F(HostDll, TheEngineThreadWritesTheSettingsFileWhenItEnds) {
    const std::wstring settings = std::wstring(params().dataFolder) + L"\\01-s";
    ASSERT_EQ(GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES);
    Cycle();
    EXPECT_NE(GetFileAttributesW(settings.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
