// The UI table that host's export _f returns: six entries in a fixed order,
// every one extern "C" __cdecl. The caller attaches the library page's
// native side to its page window through it.
#pragma once

#include <cstdint>

#include "Abi.h"
#include "EngineParams.h"
#include "EventLogFormat.h"

class cSrcUI;

ORVN_EXTERN_C {
typedef cSrcUI*(ORVN_CALL* UICreateFn)(EventLog* log, EngineParams* params);
typedef void(ORVN_CALL* UIDestroyFn)(cSrcUI* ui);
typedef void(ORVN_CALL* UIBuildPageFn)(cSrcUI* ui);
typedef void*(ORVN_CALL* UIGetPageResourceFn)(cSrcUI* ui, uint32_t* size, const wchar_t* name);
typedef void(ORVN_CALL* UIFreePageResourceFn)(void* buffer);
typedef void(ORVN_CALL* UISetTextTablesFn)(cSrcUI* ui, void* fallback, void* current);
}

#pragma pack(push, 1)
struct UITable {
    UICreateFn CreateUI;
    UIDestroyFn DestroyUI;
    UIBuildPageFn BuildUIPage;
    UIGetPageResourceFn GetPageResource;
    UIFreePageResourceFn FreePageResource;
    UISetTextTablesFn SetUITextTables;
};
#pragma pack(pop)
ORVN_FIELD_AT(UITable, CreateUI, 0);
ORVN_FIELD_AT(UITable, DestroyUI, 4);
ORVN_FIELD_AT(UITable, BuildUIPage, 8);
ORVN_FIELD_AT(UITable, GetPageResource, 12);
ORVN_FIELD_AT(UITable, FreePageResource, 16);
ORVN_FIELD_AT(UITable, SetUITextTables, 20);
ORVN_SIZE_IS(UITable, 24);

ORVN_EXTERN_C {
typedef const UITable*(ORVN_CALL* HostFFn)();
}

// The entries' bodies, for host.dll's table and for tests that link them.
namespace uihost {
cSrcUI* CreateUI(EventLog* log, EngineParams* params);
void DestroyUI(cSrcUI* ui);
void BuildUIPage(cSrcUI* ui);
void* GetPageResource(cSrcUI* ui, uint32_t* size, const wchar_t* name);
void FreePageResource(void* buffer);
void SetUITextTables(cSrcUI* ui, void* fallback, void* current);
}  // namespace uihost
