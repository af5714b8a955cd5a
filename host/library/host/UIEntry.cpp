// host's UI-side export _f, named by host.def.
#include "UITable.h"

namespace {

// These wrappers give the bodies the calling convention that the table's pointer types require.
cSrcUI* ORVN_CALL CreateEntry(EventLog* log, EngineParams* params) { return uihost::CreateUI(log, params); }
void ORVN_CALL DestroyEntry(cSrcUI* ui) { uihost::DestroyUI(ui); }
void ORVN_CALL BuildPageEntry(cSrcUI* ui) { uihost::BuildUIPage(ui); }
void* ORVN_CALL GetPageResourceEntry(cSrcUI* ui, uint32_t* size, const wchar_t* name) {
    return uihost::GetPageResource(ui, size, name);
}
void ORVN_CALL FreePageResourceEntry(void* buffer) { uihost::FreePageResource(buffer); }
void ORVN_CALL SetTextTablesEntry(cSrcUI* ui, void* fallback, void* current) {
    uihost::SetUITextTables(ui, fallback, current);
}

// Filled by position, so the order must follow UITable. DestroyEntry and BuildPageEntry have the
// same signature, and swapping them would still compile.
const UITable kUITable = {&CreateEntry,          &DestroyEntry,          &BuildPageEntry,
                          &GetPageResourceEntry, &FreePageResourceEntry, &SetTextTablesEntry};

}  // namespace

// The table is static: callers must not free it.
ORVN_EXTERN_C const UITable* ORVN_CALL HostExportF() { return &kUITable; }
