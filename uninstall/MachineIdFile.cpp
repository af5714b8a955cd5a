/*
 * Keeps one identifier stable between runs. LoadMachineId builds the path, returns what ReadIdFile
 * finds there, and only otherwise derives a new identifier from the registry GUID and rand() and
 * writes it to that same path. Both ways end in MachineIdText, so a loaded and a new identifier
 * reach the caller in the same form.
 */
#include "MachineIdFile.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>

#include "Handles.h"
#include "MachineId.h"
#include "ProductNames.h"
#include "cSysInfo.h"

namespace report {

namespace {

bool ReadIdFile(const wchar_t* path, MachineId* id) {
    UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size)) return false;
    // Checked before the read because `bytes` holds 20 at most.
    if (size.QuadPart != kMachineIdFileSize && size.QuadPart != kOldMachineIdFileSize) return false;
    uint8_t bytes[kMachineIdFileSize];
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr) || read != size.QuadPart) {
        return false;
    }
    return MachineIdFromFile(bytes, read, id);
}

}  // namespace

std::string LoadMachineId(const std::wstring& base, const wchar_t* folderName) {
    if (base.empty() || base.size() >= MAX_PATH) return {};
    wchar_t path[MAX_PATH];
    wcscpy(path, base.c_str());
    if (!PathAppendW(path, folderName)) return {};
    CreateDirectoryW(path, nullptr);  // an existing folder is fine
    if (!PathAppendW(path, install::kMachineIdFile)) return {};

    MachineId id = {};
    if (ReadIdFile(path, &id)) return MachineIdText(id);

    wchar_t guid[256];
    // A failed registry read leaves `guid` empty; the first four words then stay zero and only the
    // mixed word varies.
    cSysInfo::ReadMachineText(kMachineGuidKey, kMachineGuidValue, guid, 256);
    MachineIdFromGuidText(guid, &id);
    srand(GetTickCount());
    int r[6];
    for (int& value : r) value = rand();
    id.words[4] = MixRandomWord(r);

    // CREATE_ALWAYS also replaces a file that was rejected for its size.
    UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    uint8_t bytes[kMachineIdFileSize];
    MachineIdBytes(id, bytes);
    DWORD written = 0;
    WriteFile(file.get(), bytes, sizeof bytes, &written, nullptr);
    return MachineIdText(id);
}

}  // namespace report
