/*
 * Turns a GUID text, a saved file or random values into five 32-bit words, and the words back into
 * bytes and report text. LoadMachineId tries the file's bytes first and otherwise combines the
 * GUID words with a mixed random word. ReadWord and MachineIdBytes must stay mirror images, or a
 * saved identifier would change when it is loaded.
 */
#include "MachineId.h"

#include <cwchar>

#include "ReportCodec.h"

namespace report {

namespace {

uint32_t ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Eight characters of `text` taken from two runs, read as hexadecimal.
uint32_t HexWord(const wchar_t* text, size_t first, size_t firstCount, size_t second) {
    wchar_t piece[9];
    size_t k = 0;
    for (size_t i = 0; i < firstCount; ++i) piece[k++] = text[first + i];
    // The second run fills what the first left of the eight places: (9, 4, 14) takes characters 9
    // to 12 and 14 to 17, stepping over the hyphen at 13.
    for (size_t i = 0; k < 8; ++i) piece[k++] = text[second + i];
    piece[8] = 0;
    return static_cast<uint32_t>(wcstoul(piece, nullptr, 16));
}

}  // namespace

bool MachineIdFromFile(const uint8_t* bytes, size_t n, MachineId* id) {
    if (n != kMachineIdFileSize && n != kOldMachineIdFileSize) return false;
    for (int i = 0; i < 4; ++i) id->words[i] = ReadWord(bytes + 4 * i);
    // The older form has no fifth word; the constant gives such a file the same identifier on
    // every load.
    id->words[4] = n == kMachineIdFileSize ? ReadWord(bytes + 16) : kOldFormFifthWord;
    return true;
}

void MachineIdFromGuidText(const wchar_t* text, MachineId* id) {
    for (int i = 0; i < 4; ++i) id->words[i] = 0;
    const size_t length = text ? wcslen(text) : 0;
    if (length < 36 || length > 63) return;
    // xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx
    id->words[0] = HexWord(text, 0, 8, 0);
    id->words[1] = HexWord(text, 9, 4, 14);
    id->words[2] = HexWord(text, 19, 4, 24);
    id->words[3] = HexWord(text, 28, 8, 0);
}

uint32_t MixRandomWord(const int (&r)[6]) {
    const uint32_t r1 = r[0], r2 = r[1], r3 = r[2], r4 = r[3], r5 = r[4], r6 = r[5];
    // Unsigned arithmetic drops the bits shifted out at the top. r1 ends up moved left by 19, r4
    // by 10, r5 and r6 not at all.
    return ((((((2u * r1) ^ r2) << 7) ^ r3) * 2u ^ r4) << 10) ^ r5 ^ r6;
}

void MachineIdBytes(const MachineId& id, uint8_t (&bytes)[kMachineIdFileSize]) {
    for (int i = 0; i < 5; ++i) {
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(id.words[i] >> (8 * b));
    }
}

std::string MachineIdText(const MachineId& id) {
    uint8_t bytes[kMachineIdFileSize];
    MachineIdBytes(id, bytes);
    return EncodePayload(bytes, sizeof bytes, false);
}

}  // namespace report
