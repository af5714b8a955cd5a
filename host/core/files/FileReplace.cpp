#include "FileReplace.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

#include "Handles.h"

namespace {

constexpr const wchar_t* kShortPrefix = L"~orvn";
constexpr ULONGLONG kStaleAfter = 60ull * 10000000ull;  // a minute in FILETIME units

// ".<hex>-<hex>.tmp": the suffix of every temporary name made here.
bool IsTemporarySuffix(const wchar_t* s) {
    if (*s++ != L'.') return false;
    for (int part = 0; part < 2; ++part) {
        int digits = 0;
        for (; iswxdigit(*s); ++s) ++digits;
        if (digits == 0 || *s++ != (part == 0 ? L'-' : L'.')) return false;
    }
    return _wcsicmp(s, L"tmp") == 0;
}

// Same folder as the target, so the move is a rename on one volume; a
// process- and call-unique name, so concurrent writers never share one.
// Beside a long target name the short form keeps the path within MAX_PATH.
std::wstring TemporaryNameFor(const std::wstring& path) {
    static volatile LONG counter = 0;
    wchar_t suffix[40];
    swprintf(suffix, 40, L".%lx-%lx.tmp", GetCurrentProcessId(),
             static_cast<unsigned long>(InterlockedIncrement(&counter)));
    std::wstring temp = path + suffix;
    if (temp.size() < MAX_PATH) return temp;
    const size_t slash = path.find_last_of(L"\\/");
    return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + kShortPrefix + suffix;
}

// Our temporaries beside `path` that a save left behind (a process killed
// mid-save) and that are over a minute old, so no save in progress owns them.
void RemoveStaleTemporaries(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = path.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
    const std::wstring name = path.substr(folder.size());
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG nowTicks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    WIN32_FIND_DATAW fd;
    UniqueFind find(FindFirstFileW((folder + L"*.tmp").c_str(), &fd));
    if (!find) return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const wchar_t* f = fd.cFileName;
        const size_t prefix = _wcsnicmp(f, name.c_str(), name.size()) == 0 ? name.size()
                              : _wcsnicmp(f, kShortPrefix, wcslen(kShortPrefix)) == 0 ? wcslen(kShortPrefix)
                                                                                      : 0;
        if (prefix == 0 || !IsTemporarySuffix(f + prefix)) continue;
        const ULONGLONG written = (ULONGLONG{fd.ftLastWriteTime.dwHighDateTime} << 32) | fd.ftLastWriteTime.dwLowDateTime;
        if (nowTicks > written && nowTicks - written > kStaleAfter) DeleteFileW((folder + f).c_str());
    } while (FindNextFileW(find.get(), &fd));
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
    else RemoveStaleTemporaries(path);
    return r;
}
