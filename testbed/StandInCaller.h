// The stand-in for the caller of host's engine table: its InstanceBlock in
// a named mapping (so a second process sees it), its EngineParams, its two
// text tables, and host.dll loaded with its exports.
#pragma once

#include <windows.h>

#include <string>

#include <SimpleIni.h>

#include "TextTableBuilder.h"

#include "EngineParams.h"
#include "EngineTable.h"
#include "Handles.h"
#include "UITable.h"

namespace tb {

// The caller's InstanceBlock in a named mapping.
class InstanceMapping {
public:
    // A zeroed block with the instance name and mode set.
    bool Create(const std::wstring& mappingName, const std::wstring& instanceName, int32_t mode = kHostWallpaper);
    bool Open(const std::wstring& mappingName);
    InstanceBlock* block() { return static_cast<InstanceBlock*>(view_.get()); }

private:
    UniqueHandle mapping_;
    UniqueView view_;
};

// The caller's two text tables with the engine's texts.
struct TextTables : CallerTextTables {
    TextTables();
};

struct Monitor {
    int32_t left, top, right, bottom, extra;
};

// Fills an EngineParams as the caller does before a create call.
class EngineParamsBuilder {
public:
    EngineParamsBuilder& Index(int32_t index);
    EngineParamsBuilder& DataFolder(const std::wstring& folder);
    EngineParamsBuilder& Instance(InstanceBlock* instance);
    EngineParamsBuilder& Monitors(std::initializer_list<Monitor> monitors);
    EngineParamsBuilder& MonitorCount(int32_t count);  // as given, even when out of range
    EngineParams& params() { return params_; }

private:
    EngineParams params_ = {};
};

// host.dll and its exports: _b, the engine table _c and the UI table _f.
class HostLibrary {
public:
    // Loads host.dll (or `file`, relative) from the folder of this executable.
    bool Load(const wchar_t* file = L"host.dll");
    const EngineTable* engine() const { return engine_; }
    const UITable* ui() const { return ui_; }
    int32_t CallB() const { return b_ ? b_() : -1; }
    HMODULE module() const { return module_.get(); }

private:
    UniqueModule module_;
    HostBFn b_ = nullptr;
    const EngineTable* engine_ = nullptr;
    const UITable* ui_ = nullptr;
};

}  // namespace tb
