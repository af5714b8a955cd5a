// Reads one resource archive in place (from a module's RCDATA resource or
// from memory) and hands out one entry at a time as a new buffer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ResourceArchiveFormat.h"

class cResourceArchive {
public:
    cResourceArchive() = default;

    // RT_RCDATA resource `id` of `module`; any failure leaves the reader
    // empty. So does a header that does not fit the resource.
    void Open(int id, HMODULE module);
    // The same over bytes the caller keeps alive while the reader is used.
    void OpenMemory(const void* data, uint32_t size);

    // A new 16-byte-aligned buffer with the first entry named exactly `name`,
    // released with FreeArchiveBuffer; null when there is none, when its
    // name or data lie outside the archive, or when it does not inflate
    // completely. An empty entry gives a buffer and size 0.
    void* ReadEntry(const char* name, uint32_t* size) const;

    bool empty() const { return entryCount_ == 0; }
    uint32_t entryCount() const { return entryCount_; }

private:
    void Clear();

    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t entryCount_ = 0;
    const ArchiveEntry* entries_ = nullptr;
    const uint8_t* names_ = nullptr;
    const uint8_t* payload_ = nullptr;
};

// Releases a buffer from ReadEntry (null is fine).
void FreeArchiveBuffer(void* buffer);
