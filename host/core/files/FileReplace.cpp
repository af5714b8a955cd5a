#include "FileReplace.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "Handles.h"

namespace {

// Same folder as the target, so the move is a rename on one volume; a
// process- and call-unique name, so concurrent writers never share one.
std::wstring TemporaryNameFor(const wchar_t* path) {
    static volatile LONG counter = 0;
    wchar_t suffix[40];
    swprintf(suffix, 40, L".%lx-%lx.tmp", GetCurrentProcessId(),
             static_cast<unsigned long>(InterlockedIncrement(&counter)));
    return std::wstring(path) + suffix;
}

Result WriteAll(HANDLE file, const void* bytes, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, p, size, &written, nullptr) || written == 0) return res::FromWin32(GetLastError());
        p += written;
        size -= written;
    }
    return FlushFileBuffers(file) ? res::kOk : res::FromWin32(GetLastError());
}

Result FailureOr(Result fallback) {
    const DWORD error = GetLastError();
    return error ? res::FromWin32(error) : fallback;
}

}  // namespace

Result WriteFileReplacing(const wchar_t* path, const void* bytes, uint32_t size) {
    if (!path || !*path || (!bytes && size)) return res::kFail;
    const std::wstring temp = TemporaryNameFor(path);
    Result r;
    {
        UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!file) return FailureOr(res::kFail);
        r = WriteAll(file.get(), bytes, size);
    }
    if (r == res::kOk &&
        !MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        r = FailureOr(res::kFail);
    if (r != res::kOk) DeleteFileW(temp.c_str());
    return r;
}
