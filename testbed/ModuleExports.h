// Finding the stand-ins' modules and their exports: the folder of this
// program, and an export by name into a typed pointer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tb {

// The folder of this program, with a trailing "\".
inline std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

template <class F>
bool Resolve(HMODULE module, const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return out != nullptr;
}

// The text of an export that writes into a caller's buffer and answers the
// length it needs: `n` that length (-1: none), `fill(buffer, capacity)`
// the second call.
template <class Fill>
std::string SizedText(int32_t n, Fill fill) {
    if (n < 0) return "(none)";
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    fill(buffer.data(), static_cast<uint32_t>(buffer.size()));
    return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace tb
