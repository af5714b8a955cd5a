// The uninstall sequence. Every step is best effort: none checks an earlier
// one, and nothing is shown by the uninstaller itself.
#pragma once

#include <cstdint>

// The product version the last run read (the report sends it).
extern uint32_t ProductVersion;

class cUninstaller {
public:
    // Always 0.
    int Run(bool silent);
};
