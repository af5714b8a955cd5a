// The file object behind the own files' framing, for code that reads or
// writes a file piece by piece (the in-place header rewrite, the legacy
// import), and the whole-file read every reader starts with.
#pragma once

#include <cstdint>
#include <vector>

#include "Handles.h"
#include "RecordCodec.h"

class cRecordFile {
public:
    enum Mode { kReplace = 0, kOpenExisting = 1 };  // kReplace: CREATE_ALWAYS

    explicit cRecordFile(uint32_t version = 0) : version_(version) {}

    // For writing (no sharing, write-through): kReplace makes the file anew
    // (an old one is replaced), kOpenExisting opens one that exists;
    // then writes magic and version. On a
    // failed write the handle is closed.
    bool Create(const wchar_t* path, int mode);
    // For reading, shared with other readers.
    bool OpenRead(const wchar_t* path);
    void Close() { file_.reset(); }
    bool isOpen() const { return static_cast<bool>(file_); }

    // True only when exactly n bytes were read; n = 0 is true at once.
    bool Read(void* buffer, uint32_t n);
    bool Write(const void* buffer, uint32_t n);
    bool ReadRecordHeader();
    bool WriteRecordHeader(uint16_t length);

    uint16_t recordLength = 0;
    uint32_t version() const { return version_; }

    // The whole file in one read; false when it cannot be opened, is larger
    // than `maxBytes` or is not read completely. The file is closed on
    // return in every case.
    static bool ReadAll(const wchar_t* path, std::vector<uint8_t>& out, uint32_t maxBytes = kMaxFileBytes);
    static constexpr uint32_t kMaxFileBytes = 256u << 20;

private:
    UniqueHandle file_;
    uint32_t version_;
};
