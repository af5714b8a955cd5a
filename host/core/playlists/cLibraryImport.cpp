// cLibrary: the import of an online list into the current playlist through
// the list-import child; the exchange itself is cListImport's.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "GuardedWork.h"
#include "MediaKind.h"
#include "PendingRecords.h"
#include "cLibrary.h"
#include "cListImport.h"
#include "cStoreCore.h"

namespace {

enum Event { kImportStart = 277, kImportEnd = 279, kImportCut = 103 };

constexpr int kNameChars = 259;
// Results an import takes at most: several times the longest list the
// video service keeps, far below what the store holds.
constexpr int64_t kMaxImportResults = 20000;

// Titles and results into the current playlist and the playlist list.
class LibrarySink : public ImportSink {
public:
    LibrarySink(cStoreCore& store, EngineSharedBlock* shared) : store_(store), shared_(shared) {}

    void Title(const wchar_t* title) override {
        wchar_t current[261];
        memcpy(current, shared_->playlistHeader.name, sizeof current);
        current[260] = 0;
        // The comparison ignores case, so a title that differs only in case causes no rename, no
        // message to the window and no dirty flag.
        if (CompareStringOrdinal(title, -1, current, -1, TRUE) == CSTR_EQUAL) return;
        wchar_t name[261] = {};
        // The buffer starts as zeros and at most 259 of its 261 units are filled, so the name is
        // terminated even when a 300-unit title is cut.
        wcsncpy(name, title, kNameChars);
        memcpy(shared_->playlistHeader.name, name, sizeof name);
        int32_t index;
        if (StoreItem* entry = store_.ListFind(&shared_->playlistList, shared_->currentPlaylist, &index)) {
            // The entry owns its name string, so the old one is freed before its index is
            // overwritten.
            if (entry->text >= 0) store_.FreeString(entry->text);
            entry->text = store_.AddString(name);
        }
        if (shared_->uiWindow)
            PostMessageW(shared_->uiWindow, MSG_UI_IMPORT_TITLE, static_cast<WPARAM>(shared_->currentPlaylist), 0);
        shared_->playlistDirty = 1;
    }

    bool Item(const wchar_t* link, const wchar_t* title) override {
        PendingRecords made(store_);
        StoreItem* r = made.Item();
        const int32_t linkText = r ? made.Text(link, wcslen(link)) : store::kNone;
        const int32_t titleText = linkText >= 0 ? made.Text(title, wcslen(title)) : store::kNone;
        if (titleText < 0) return false;
        shared_->lastItemId += 1;
        r->id = shared_->lastItemId;
        r->text = linkText;
        r->text2 = titleText;
        r->item.mediaKind[0] = SRC_URL;
        r->item.mediaKind[1] = MEDIA_WEB_VIDEO;
        store_.ListAppend(&shared_->itemList, r, made.item(0));
        made.Keep();
        return true;
    }

private:
    cStoreCore& store_;
    EngineSharedBlock* shared_;
};

}  // namespace

Result cLibrary::ImportYouTubeList() {
    LogEventFormatW(ActiveEventLog, kLogSource, kImportStart, L"%ls", listUrl_.text() ? listUrl_.text() : L"");
    EmptyCurrentLists();
    char module[sizeof params_->ChildModuleName + 1] = {};
    memcpy(module, params_->ChildModuleName, sizeof params_->ChildModuleName);
    wchar_t instanceName[sizeof instance_->instanceName / sizeof(wchar_t)] = {};
    wcsncpy(instanceName, instance_->instanceName, sizeof instanceName / sizeof(wchar_t) - 1);
    ImportSetup setup;
    setup.instanceIndex = instanceIndex_;
    setup.instanceName = instanceName;
    setup.moduleName = module;
    setup.stopRequest = StopFlag();
    setup.progress = &shared_->progressCount;
    const Result r = guarded::Run(kLogSource, [&] {
        // The import runs under the exclusive lock: the store may keep its
        // summaries. The child's results are outside input: they grow the
        // store within a budget.
        cStoreCore::Batch batch(*store_);
        cStoreCore::Budget budget(*store_);
        setup.maxResults = std::min(kMaxImportResults, store_->RecordsLeft(cStoreCore::kItemPool));
        LibrarySink sink(*store_, shared_);
        return cListImport(setup).Run(listUrl_.text(), sink);
    });
    if (r == res::kStoreAllocFailed)
        LogEventFormat(ActiveEventLog, kLogSource, kImportCut, "import cut at %d", shared_->itemList.count);
    LogEventFormat(ActiveEventLog, kLogSource, kImportEnd, "%08x", static_cast<unsigned>(r));
    return r;
}
