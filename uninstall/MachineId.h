// The persistent machine identifier of the report and its 20-byte file:
// five little-endian words, words 1 to 4 from the system's GUID-shaped
// machine value, word 5 random. A 16-byte file is the older form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Abi.h"

namespace report {

#pragma pack(push, 1)
struct MachineId {
    uint32_t words[5];
};
#pragma pack(pop)
ORVN_SIZE_IS(MachineId, 20);

constexpr size_t kMachineIdFileSize = 20;
constexpr size_t kOldMachineIdFileSize = 16;
constexpr uint32_t kOldFormFifthWord = 0x04040404;

// The identifier in a file's bytes; false for any size but 16 or 20.
bool MachineIdFromFile(const uint8_t* bytes, size_t n, MachineId* id);

// Words 1 to 4 from a GUID text of 36 to 63 characters; all zero for any
// other length.
void MachineIdFromGuidText(const wchar_t* text, MachineId* id);

// Word 5 from six values of the C runtime's generator.
uint32_t MixRandomWord(const int (&r)[6]);

// The identifier's file bytes: the five words, little-endian.
void MachineIdBytes(const MachineId& id, uint8_t (&bytes)[kMachineIdFileSize]);

// The identifier as the report carries it: encoded without compression.
std::string MachineIdText(const MachineId& id);

}  // namespace report
