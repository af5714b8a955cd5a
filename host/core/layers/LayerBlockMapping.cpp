/*
 * Names a layer's shared block and holds one mapping and view of it. Both sides must arrive at the
 * same name, so the player's launch record goes through the same formatter as the engine's layer
 * number. Create and Open first drop what was held before, and a failure leaves the object empty
 * with the Win32 error as the result.
 */
#include "LayerBlockMapping.h"

#include <cstring>
#include <cwchar>

#include "BoundedFormat.h"

std::wstring LayerBlockName(int instanceIndex, uint32_t layerNumber, const wchar_t* instanceName) {
    wchar_t name[layerblock::kNameChars];
    // Instance 2, layer 3 and the name "ab" give "023ab".
    if (!FormatBounded(name, L"%x%d%d%ls", 0, instanceIndex, static_cast<int>(layerNumber),
                       instanceName ? instanceName : L"")) {
        return std::wstring();
    }
    return name;
}

std::wstring LayerBlockNameFor(const LaunchRecord& record) {
    wchar_t tail[sizeof record.instanceTail + 1];
    size_t n = 0;
    // The tail may fill its field without a terminator, so the field's size bounds the copy as
    // well. The step through uint8_t keeps a byte such as 0xE9 at 0x00E9 instead of extending its
    // sign to 0xFFE9.
    for (; n < sizeof record.instanceTail && record.instanceTail[n]; ++n)
        tail[n] = static_cast<wchar_t>(static_cast<uint8_t>(record.instanceTail[n]));
    tail[n] = L'\0';
    return LayerBlockName(record.instanceIndex, layerblock::LayerOf(record.blockNumber), tail);
}

Result LayerBlockMapping::Create(const std::wstring& name) {
    Close();
    if (name.empty()) return res::FromWin32(ERROR_INVALID_NAME);
    mapping_.reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, layerblock::kSize, name.c_str()));
    if (!mapping_) return res::FromWin32(GetLastError());
    tookOver_ = GetLastError() == ERROR_ALREADY_EXISTS;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, layerblock::kSize));
    if (!view_) {
        // Taken before Close, whose closing of the mapping could replace the last error.
        const DWORD error = GetLastError();
        Close();
        return res::FromWin32(error);
    }
    // A block left by an orphaned child of an earlier run must not hand its
    // windows, states or path to the new layer.
    if (tookOver_) memset(view_.get(), 0, layerblock::kSize);
    return res::kOk;
}

Result LayerBlockMapping::Open(const std::wstring& name) {
    Close();
    if (name.empty()) return res::FromWin32(ERROR_INVALID_NAME);
    mapping_.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping_) return res::FromWin32(GetLastError());
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, layerblock::kSize));
    if (!view_) {
        const DWORD error = GetLastError();
        Close();
        return res::FromWin32(error);
    }
    return res::kOk;
}

void LayerBlockMapping::Close() {
    view_.reset();
    mapping_.reset();
    tookOver_ = false;
}
