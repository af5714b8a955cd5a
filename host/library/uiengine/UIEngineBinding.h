// The binding of the UI engine: its library "memory.dll" (one the process
// loaded already, else the one in the folder of the module that holds this
// code, host.dll), bound once per process, and the table its export
// "JIHuYBjSY" returns.
#pragma once

#include <string>

#include "Handles.h"
#include "UIEngineApi.h"

namespace uiengine {
constexpr const wchar_t* kLibraryName = L"memory.dll";
constexpr const char* kApiExport = "JIHuYBjSY";

// The folder of the module that holds this code, with a trailing "\".
std::wstring OwnFolder();

// Loads the engine library from `folder` by its full path (never by the
// search order) and asks it for its table. On success `module` keeps the
// library; otherwise the table is null and nothing stays loaded. A table
// smaller than ours counts as none.
const UIEngineApi* BindFromFolder(const std::wstring& folder, UniqueModule& module);

// A "memory.dll" the process has loaded already: a caller that brings its
// own engine has it in place before host binds. Null when none is loaded or
// it gives no table; `module` keeps a reference to it otherwise.
const UIEngineApi* BindLoaded(UniqueModule& module);

// BindLoaded, else BindFromFolder.
const UIEngineApi* Bind(const std::wstring& folder, UniqueModule& module);

// Bind, ending the process with exit code -1 when no table came.
const UIEngineApi* BindOrExit(const std::wstring& folder);
}  // namespace uiengine

// The table, bound on the first call (from any thread); every later call
// returns the same one. Without it the process has ended.
const UIEngineApi* GetUIEngineApi();
