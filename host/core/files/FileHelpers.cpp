/*
 * Four independent Win32 helpers that share no state in memory: a counter kept in a file, a file
 * size query, a name built from a hash, and the serial of the Windows drive. The counter and the
 * size report failure as 0, the serial as false.
 */
#include "FileHelpers.h"

#include "VolumeSerial.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

#include "FixedTexts.h"
#include "KnownFolders.h"
#include "Handles.h"

namespace {

// Another process holds the counter for a moment at most: wait that out.
constexpr int kCounterOpenAttempts = 400;
// 400 tries 5 ms apart add up to at least two seconds of waiting before the counter gives up.
constexpr DWORD kCounterRetryMs = 5;

}  // namespace

int32_t IncrementCounterFile(const wchar_t* folder, const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    if (folder) wcsncpy(path, folder, MAX_PATH - 1);
    if (!name || !PathAppendW(path, name)) return 0;

    UniqueHandle file;
    for (int attempt = 0; attempt < kCounterOpenAttempts; ++attempt) {
        file.reset(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        // Only a sharing violation is worth another try; any other error ends the loop at once.
        if (file || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(kCounterRetryMs);
    }
    if (!file) return 0;

    uint8_t bytes[4] = {};  // a missing or short file leaves the rest 0
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr)) return 0;
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    ++value;  // wraps as a signed 32-bit number

    DWORD written = 0;
    // The read moved the file pointer, so it goes back to the start before the write. SetEndOfFile
    // then cuts a longer file down to the four counter bytes.
    if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
    if (!WriteFile(file.get(), &value, sizeof value, &written, nullptr) || written != sizeof value) return 0;
    if (!SetEndOfFile(file.get())) return 0;
    return static_cast<int32_t>(value);
}

uint32_t QueryFileSize(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
}

void MakeHashName(wchar_t* out, const wchar_t* text, int n) {
    // 85 groups of three bytes fill the 255-byte buffer exactly; with n at 0 or below only the
    // terminator is written.
    if (n > 85) n = 85;
    if (n < 0) n = 0;
    uint8_t hash[255] = {};
    const DWORD bytes = text ? static_cast<DWORD>(wcslen(text) * sizeof(wchar_t)) : 0;
    HashData(reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text ? text : L"")), bytes, hash, 3 * n);
    const wchar_t* alphabet = fixed::kHashAlphabet;
    for (int g = 0; g < n; ++g) {
        // Three bytes are 24 bits, cut into four 6-bit indexes: FF 00 41 gives 63, 48, 1 and 1.
        const uint8_t b0 = hash[3 * g], b1 = hash[3 * g + 1], b2 = hash[3 * g + 2];
        out[4 * g] = alphabet[b0 >> 2];
        out[4 * g + 1] = alphabet[(b0 & 3) << 4 | b1 >> 4];
        out[4 * g + 2] = alphabet[(b1 & 0xF) << 2 | b2 >> 6];
        out[4 * g + 3] = alphabet[b2 & 0x3F];
    }
    out[4 * n] = 0;
}

bool GetSystemVolumeSerial(uint32_t* serial) {
    const std::wstring folder = KnownFolder(FOLDERID_Windows);
    return !folder.empty() && GetVolumeSerialOf(folder.c_str(), serial);
}
