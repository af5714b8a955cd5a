// The committed table of child tokens, made apart from the C++ codec by
// make_token_golden.py, and a reader for its record column.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "LaunchRecord.h"

struct GoldenToken {
    const char* name;
    uint32_t serial;
    const char* recordHex;  // 192 hex digits
    const wchar_t* token;
};

#include "TokenGolden.inc"

inline LaunchRecord GoldenRecord(const GoldenToken& g) {
    LaunchRecord r;
    auto* bytes = reinterpret_cast<uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i) {
        char pair[3] = {g.recordHex[2 * i], g.recordHex[2 * i + 1], 0};
        bytes[i] = static_cast<uint8_t>(strtoul(pair, nullptr, 16));
    }
    return r;
}

inline std::string RecordHex(const LaunchRecord& r) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
