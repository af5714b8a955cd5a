// Rewrites a whole file so that a failed or killed write leaves the previous
// file: the bytes go to a temporary file in the same folder, which is then
// moved over the old one. Every file the engine rewrites whole uses this.
#pragma once

#include <cstdint>

#include "Result.h"

// res::kOk, or the failure as a Win32-based result; on failure the target
// is untouched and no temporary file remains.
Result WriteFileReplacing(const wchar_t* path, const void* bytes, uint32_t size);
