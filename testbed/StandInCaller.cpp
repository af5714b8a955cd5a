/*
 * Plays the calling program's part for the engine library: it supplies the memory, texts and
 * parameters a create call takes, and loads the library itself. InstanceMapping holds the
 * InstanceBlock, whose pointer EngineParamsBuilder puts into the parameters. The builder's methods
 * return the builder, so calls chain, and a later call overwrites what an earlier one set.
 * HostLibrary then fetches the tables through which the engine and UI are reached.
 */
#include "StandInCaller.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace tb {

bool InstanceMapping::Create(const std::wstring& mappingName, const std::wstring& instanceName, int32_t mode) {
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(InstanceBlock),
                                      mappingName.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(InstanceBlock)));
    if (!view_) return false;
    // CreateFileMappingW opens a mapping that already has this name, so the block may hold old
    // data; the memset clears it for whoever else has it mapped, too.
    memset(view_.get(), 0, sizeof(InstanceBlock));
    InstanceBlock* b = block();
    b->mode = mode;
    // Copies one character less than the field holds, so the memset's zero still ends a name that
    // is cut.
    wcsncpy(b->instanceName, instanceName.c_str(), sizeof b->instanceName / sizeof(wchar_t) - 1);
    return true;
}

// Leaves the contents as they are. It fails unless a mapping of that name exists, so the creator
// must still hold its own when this runs.
bool InstanceMapping::Open(const std::wstring& mappingName) {
    mapping_.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str()));
    if (!mapping_) return false;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(InstanceBlock)));
    return static_cast<bool>(view_);
}

namespace {

// The menus' texts (menu::key, sections "Menu", "MenuTime" and "S").
constexpr const char* kMenuTexts =
    "[Menu]\nModeLabel=Display\nSpeedLabel=Playback speed\nTimeLabel=Show for\nQualityLabel=Video quality\n"
    "RateLabel=Frames per second\nOptionLabel=Fill the screen\nTimedLabel=Stop after the time\n"
    "ImageLabel=Pictures\nTurnLabel=Rotation\nFlip1Label=Mirror sideways\nFlip2Label=Mirror upside down\n"
    "YouTube=Online videos\nQuality=Quality\nInherit=As the playlist\nMixed=Various\nAuto=Automatic\n"
    "Mode1=Fit\nMode2=Fill\nMode3=Stretch\nMode4=Centre\nMode5=Tile\nNormal=Normal\nRateUnit=frames/s\n"
    "[MenuTime]\n10=10 seconds\n15=15 seconds\n20=20 seconds\n30=half a minute\n60=a minute\n"
    "120=2 minutes\n180=3 minutes\n300=5 minutes\n600=10 minutes\n900=a quarter of an hour\n"
    "1200=20 minutes\n1800=half an hour\n3600=an hour\n7200=2 hours\n10800=3 hours\n14400=4 hours\n"
    "21600=6 hours\n43200=half a day\n86400=a day\nYear=a year\n";

}  // namespace

// The first table is the fallback and has all the texts; the current one has only "loading", so
// any other key is found in the fallback alone. kMenuTexts opens with its own section header,
// which keeps its keys out of [S].
TextTables::TextTables()
    : CallerTextTables((std::string("[engine]\nloading=Loading\nfailed=Cannot play this item\n"
                                    "[S]\nOv_UrlMissing=This link has nothing to play\n"
                                    "Ov_FileMissing=The file is missing or empty\n"
                                    "Ov_CannotDecode=This file cannot be decoded\nOv_CannotOpen=This file cannot be opened\n"
                                    "Ov_NoItems=The playlist has no items\nOv_Loading=Loading\n"
                                    "Ov_LoadingProgress=Loading %d\nOv_Label=orvn\nSel_Items=%d items selected\nOff=Off\nOn=On\n") +
                        kMenuTexts)
                           .c_str(),
                       "[engine]\nloading=Wird geladen\n") {}

EngineParamsBuilder& EngineParamsBuilder::Index(int32_t index) {
    params_.instanceIndex = index;
    return *this;
}

EngineParamsBuilder& EngineParamsBuilder::DataFolder(const std::wstring& folder) {
    // Longer paths are cut to 259 characters. wcsncpy adds no terminator then, so the end rests on
    // params_ starting out zeroed.
    wcsncpy(params_.dataFolder, folder.c_str(), 259);
    return *this;
}

// Both sides get the same block. Only the pointer is kept, so the block must outlive the use of
// the parameters.
EngineParamsBuilder& EngineParamsBuilder::Instance(InstanceBlock* instance) {
    params_.engineInstance = instance;
    params_.uiInstance = instance;
    return *this;
}

EngineParamsBuilder& EngineParamsBuilder::Monitors(std::initializer_list<Monitor> monitors) {
    int i = 0;
    for (const Monitor& m : monitors) {
        // Monitors beyond kMaxMonitors are dropped, and the count below is of those stored.
        if (i >= kMaxMonitors) break;
        params_.monitorBlock.monitors[i++] = {m.left, m.top, m.right, m.bottom, m.extra};
    }
    params_.monitorBlock.monitorCount = i;
    return *this;
}

// Leaves the monitor entries alone. Call it after Monitors, which sets the count itself.
EngineParamsBuilder& EngineParamsBuilder::MonitorCount(int32_t count) {
    params_.monitorBlock.monitorCount = count;
    return *this;
}

bool HostLibrary::Load(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!n || n >= MAX_PATH) return false;
    wchar_t* slash = wcsrchr(path, L'\\');
    // Counts the folder with its backslash plus the file name, and keeps room for the terminator.
    // For C:\tb\run.exe and host.dll that is 6 + 8 = 14.
    if (!slash || (slash - path) + 1 + wcslen(file) >= MAX_PATH) return false;
    wcscpy(slash + 1, file);
    module_.reset(LoadLibraryW(path));
    if (!module_) return false;
    b_ = reinterpret_cast<HostBFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "_b")));
    // _c and _f are functions that return the tables, so they are called here, while _b is only
    // stored for CallB.
    auto c = reinterpret_cast<HostCFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "_c")));
    engine_ = c ? c() : nullptr;
    auto f = reinterpret_cast<HostFFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "_f")));
    ui_ = f ? f() : nullptr;
    return b_ && engine_ && ui_;
}

}  // namespace tb
