// host's engine-side exports: _b and _c, named by host.def.
#include "EngineTable.h"
#include "cSrcHost.h"

namespace {

// These wrappers give the engine functions the calling convention the table needs; the work is
// done in namespace engine.
Result ORVN_CALL RunOnceEntry(EventLog* log, EngineParams* params) { return engine::RunOnce(log, params); }
cSrcHost* ORVN_CALL CreateEntry(EventLog* log, EngineParams* params) { return engine::Create(log, params); }
void ORVN_CALL DestroyEntry(cSrcHost* host) { engine::Destroy(host); }
void ORVN_CALL StartEntry(cSrcHost* host) { engine::Start(host); }
void ORVN_CALL SetTextTablesEntry(cSrcHost* host, void* fallback, void* current) {
    engine::SetTextTables(host, fallback, current);
}

// The entries are matched by position, so their order must follow the members of EngineTable. The
// table is static, so the returned pointer holds while the module stays loaded.
const EngineTable kEngineTable = {&RunOnceEntry, &CreateEntry, &DestroyEntry, &StartEntry, &SetTextTablesEntry};

}  // namespace

ORVN_EXTERN_C int32_t ORVN_CALL HostExportB() { return 0; }
ORVN_EXTERN_C const EngineTable* ORVN_CALL HostExportC() { return &kEngineTable; }
