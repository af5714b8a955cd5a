// The 96-byte launch record that the launcher hands to the module it loads:
// filled by the launcher from its own command line, or decoded from a child
// token that the engine library built.
#pragma once

#include <cstdint>

#include "Abi.h"

#pragma pack(push, 1)

struct LaunchRecord {
    uint8_t role;             // 5 player or list import, 6 thumbnail helper, 0 from the launcher
    uint8_t instanceIndex;
    uint8_t mode;             // LaunchMode
    uint8_t reserved3;
    uint32_t blockKind;       // kind digit of the child's shared block; the window in kLaunchWindow
    uint32_t blockNumber;     // player: layer number + slot << 28
    char moduleName[21];      // base name of the module to load; empty: appcore
    char instanceTail[63];    // low bytes of the instance name's first 63 units
};

#pragma pack(pop)

ORVN_FIELD_AT(LaunchRecord, role, 0);
ORVN_FIELD_AT(LaunchRecord, instanceIndex, 1);
ORVN_FIELD_AT(LaunchRecord, mode, 2);
ORVN_FIELD_AT(LaunchRecord, blockKind, 4);
ORVN_FIELD_AT(LaunchRecord, blockNumber, 8);
ORVN_FIELD_AT(LaunchRecord, moduleName, 12);
ORVN_FIELD_AT(LaunchRecord, instanceTail, 33);
ORVN_SIZE_IS(LaunchRecord, 96);

// LaunchRecord.mode as the launcher sets it; the engine's tokens carry 5.
enum : uint8_t {
    kLaunchNone = 0,
    kLaunchLibrary = 1,    // "l"
    kLaunchInstall = 2,    // "i"
    kLaunchShow = 3,       // "s": the screen saver's full-screen run
    kLaunchWindow = 4,     // a window handle in eight hex digits
    kLaunchChild = 5,      // players and the list import
};

// LaunchRecord.role of the engine's children.
enum : uint8_t { kRoleChild = 5, kRoleThumbHelper = 6 };

constexpr int kModuleNameMax = 20;

// A module name that may pick a DLL: 1 to 20 letters, digits, '-' or '_'
// within `capacity` bytes. Anything else could climb out of the installation
// folder or name a system library, so neither side accepts it.
bool IsSafeModuleName(const char* name, int capacity = kModuleNameMax + 1);

// The entry `_` of the module that the launcher loads: the record and the
// argument buffer (129 characters), both alive until it returns; its result
// becomes the launcher's exit code.
using LaunchEntry = int(ORVN_CALL*)(LaunchRecord* record, wchar_t* argument);
