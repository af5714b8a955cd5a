// The engine table that host's export _c returns: five entries in a fixed
// order, every one extern "C" __cdecl. The caller drives one engine object
// through it: Create, Start, ..., Destroy; or RunOnce alone.
#pragma once

#include <cstdint>

#include "Abi.h"
#include "EngineParams.h"
#include "EventLogFormat.h"
#include "Result.h"

class cSrcHost;

ORVN_EXTERN_C {
typedef Result(ORVN_CALL* EngineRunOnceFn)(EventLog* log, EngineParams* params);
typedef cSrcHost*(ORVN_CALL* EngineCreateFn)(EventLog* log, EngineParams* params);
typedef void(ORVN_CALL* EngineDestroyFn)(cSrcHost* engine);
typedef void(ORVN_CALL* EngineStartFn)(cSrcHost* engine);
typedef void(ORVN_CALL* EngineSetTextTablesFn)(cSrcHost* engine, void* fallback, void* current);

typedef int32_t(ORVN_CALL* HostBFn)();
}

#pragma pack(push, 1)
struct EngineTable {
    EngineRunOnceFn RunOnce;
    EngineCreateFn Create;
    EngineDestroyFn Destroy;
    EngineStartFn Start;
    EngineSetTextTablesFn SetTextTables;
};
#pragma pack(pop)
ORVN_FIELD_AT(EngineTable, RunOnce, 0);
ORVN_FIELD_AT(EngineTable, Create, 4);
ORVN_FIELD_AT(EngineTable, Destroy, 8);
ORVN_FIELD_AT(EngineTable, Start, 12);
ORVN_FIELD_AT(EngineTable, SetTextTables, 16);
ORVN_SIZE_IS(EngineTable, 20);

ORVN_EXTERN_C {
typedef const EngineTable*(ORVN_CALL* HostCFn)();
}
