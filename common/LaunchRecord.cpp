/*
 * Checks a module name byte by byte against a list of allowed ASCII characters, accepting it only
 * when a terminator follows at least one of them within the limit.
 */
#include "LaunchRecord.h"

bool IsSafeModuleName(const char* name, int capacity) {
    if (!name) return false;
    const int limit = capacity < kModuleNameMax + 1 ? capacity : kModuleNameMax + 1;
    for (int i = 0; i < limit; ++i) {
        const char c = name[i];
        if (c == '\0') return i > 0;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return false;  // no terminator within the limit: longer than 20
}
