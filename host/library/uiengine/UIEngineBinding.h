// The binding of the UI engine: its library "memory.dll", loaded once per
// process from the folder of the module that holds this code (host.dll), and
// the table its export "JIHuYBjSY" returns.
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

// BindFromFolder, ending the process with exit code -1 when no table came.
const UIEngineApi* BindOrExit(const std::wstring& folder);
}  // namespace uiengine

// The table, bound on the first call (from any thread); every later call
// returns the same one. Without it the process has ended.
const UIEngineApi* GetUIEngineApi();
