// The one result-code type: HRESULT-style 32-bit values.
#pragma once

#include <cstdint>

using Result = int32_t;

namespace res {
constexpr Result kOk              = 0;
constexpr Result kFail            = static_cast<Result>(0x80004005);  // general failure
constexpr Result kCancelled       = static_cast<Result>(0x80040101);
constexpr Result kHelperTimedOut  = static_cast<Result>(0x80040102);
constexpr Result kStoreAllocFailed= static_cast<Result>(0x80040103);
constexpr Result kOutOfMemory     = static_cast<Result>(0x8007000E);  // E_OUTOFMEMORY

// HRESULT form of a Win32 error code: 0x8007xxxx for a positive code, the value
// itself otherwise (already an HRESULT, or 0).
constexpr Result FromWin32(uint32_t error) {
    return static_cast<int32_t>(error) > 0
        ? static_cast<Result>(0x80070000u | (error & 0xFFFFu))
        : static_cast<Result>(error);
}

constexpr bool Failed(Result r) { return r < 0; }

// A call that failed, as a result: its last error, or kFail when it left
// none (CreateWindowExW refused by the window's own WM_CREATE sets no error).
inline Result FromLastError(uint32_t lastError) {
    const Result r = FromWin32(lastError);
    return Failed(r) ? r : kFail;
}
}  // namespace res
