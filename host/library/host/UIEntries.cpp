// The bodies of the UI table's entries.
#include "EventRecorder.h"
#include "UITable.h"
#include "cResourceArchive.h"
#include "cSrcUI.h"

namespace uihost {

cSrcUI* CreateUI(EventLog* log, EngineParams* params) {
    // Set before construction, because the cSrcUI constructor already logs through ActiveEventLog.
    ActiveEventLog = log;
    ProcessRole = 6;
    if (!params) return nullptr;
    auto* ui = new cSrcUI(params);
    if (!ui->Construct()) {
        // The caller gets a fully constructed host or null, never an object it must clean up.
        delete ui;  // the base part records the failed construction
        return nullptr;
    }
    return ui;
}

void DestroyUI(cSrcUI* ui) {
    // The object is deleted along this path, so the caller's pointer must not be used again.
    if (ui) ui->Destroy();
}

void BuildUIPage(cSrcUI* ui) {
    if (ui) ui->BuildPage();
}

void* GetPageResource(cSrcUI* ui, uint32_t* size, const wchar_t* name) {
    if (!ui) {
        if (size) *size = 0;
        return nullptr;
    }
    return ui->GetArchiveData(size, name);
}

void FreePageResource(void* buffer) { FreeArchiveBuffer(buffer); }

void SetUITextTables(cSrcUI* ui, void* fallback, void* current) {
    if (ui) ui->SetTextTables(fallback, current);
}

}  // namespace uihost
