// Finding the stand-ins' modules and their exports: the folder of this
// program, and an export by name into a typed pointer.
#pragma once

#include <windows.h>

#include <string>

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

}  // namespace tb
