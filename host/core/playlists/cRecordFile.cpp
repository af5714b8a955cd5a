/*
 * Reads and writes files through one Windows handle, where a transfer succeeds only if all the
 * bytes asked for were moved. Create puts 8 bytes, magic and version, before the first record, but
 * OpenRead neither reads nor checks them, so a reader must consume them before ReadRecordHeader.
 * ReadAll works through an object of its own.
 */
#include "cRecordFile.h"

#include <windows.h>

#include <new>

bool cRecordFile::Create(const wchar_t* path, int mode) {
    // OPEN_EXISTING does not truncate: the 8 bytes written below replace the start and the rest of
    // the file stays.
    file_.reset(CreateFileW(path, GENERIC_WRITE, 0, nullptr, mode == kOpenExisting ? OPEN_EXISTING : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file_) return false;
    const uint32_t head[2] = {rec::kMagic, version_};
    if (!Write(head, sizeof head)) {
        Close();
        return false;
    }
    return true;
}

bool cRecordFile::OpenRead(const wchar_t* path) {
    file_.reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    return static_cast<bool>(file_);
}

bool cRecordFile::Read(void* buffer, uint32_t n) {
    if (n == 0) return true;
    DWORD read = 0;
    return file_ && ReadFile(file_.get(), buffer, n, &read, nullptr) && read == n;
}

bool cRecordFile::Write(const void* buffer, uint32_t n) {
    DWORD written = 0;
    return file_ && WriteFile(file_.get(), buffer, n, &written, nullptr) && written == n;
}

bool cRecordFile::ReadRecordHeader() {
    uint16_t h[2];
    if (!Read(h, sizeof h)) return false;
    recordLength = h[0];  // the reserved half is not looked at
    return true;
}

bool cRecordFile::WriteRecordHeader(uint16_t length) {
    const uint16_t h[2] = {length, 0};
    return Write(h, sizeof h);
}

bool cRecordFile::ReadAll(const wchar_t* path, std::vector<uint8_t>& out, uint32_t maxBytes) {
    out.clear();
    cRecordFile f;
    if (!f.OpenRead(path)) return false;
    LARGE_INTEGER size;
    // Checked in 64 bits before the casts below; a 5 GiB size cut to 32 bits would pass as 1 GiB.
    if (!GetFileSizeEx(f.file_.get(), &size) || size.QuadPart > maxBytes) return false;
    try {
        out.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!f.Read(out.data(), static_cast<uint32_t>(out.size()))) {
        out.clear();
        return false;
    }
    return true;
}
