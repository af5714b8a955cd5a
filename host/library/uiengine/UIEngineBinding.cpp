#include "UIEngineBinding.h"

#include <cstdlib>
#include "OwnModule.h"

namespace uiengine {

std::wstring OwnFolder() {
    const HMODULE self = OwnModule();
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        // A result equal to the buffer size means the path was cut, so 260 characters grow to 520
        // and the call is repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    // The separator stays on, because BindFromFolder appends the library name directly.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

namespace {

// The table of `library`, which `module` then keeps; null (and the library
// let go) when it has none or a smaller one than ours.
const UIEngineApi* TableOf(UniqueModule library, UniqueModule& module) {
    if (!library) return nullptr;
    auto get = reinterpret_cast<UIEngineApiExportFn>(reinterpret_cast<void*>(GetProcAddress(library.get(), kApiExport)));
    if (!get) return nullptr;
    const UIEngineApi* api = get();
    if (!api || api->size < sizeof(UIEngineApi)) return nullptr;
    module = std::move(library);
    return api;
}

}  // namespace

const UIEngineApi* BindFromFolder(const std::wstring& folder, UniqueModule& module) {
    module.reset();
    if (folder.empty()) return nullptr;
    // A full path: the search order would take a "memory.dll" from the
    // current folder or the PATH first.
    const std::wstring path = folder + kLibraryName;
    return TableOf(UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)), module);
}

const UIEngineApi* BindLoaded(UniqueModule& module) {
    module.reset();
    HMODULE loaded = nullptr;
    // A reference of our own, so the library stays while we use it.
    if (!GetModuleHandleExW(0, kLibraryName, &loaded)) return nullptr;
    return TableOf(UniqueModule(loaded), module);
}

const UIEngineApi* Bind(const std::wstring& folder, UniqueModule& module) {
    if (const UIEngineApi* api = BindLoaded(module)) return api;
    return BindFromFolder(folder, module);
}

const UIEngineApi* BindOrExit(const std::wstring& folder) {
    UniqueModule module;
    const UIEngineApi* api = Bind(folder, module);
    if (!api) exit(-1);
    module.release();  // the engine stays loaded for the life of the process
    return api;
}

}  // namespace uiengine

const UIEngineApi* GetUIEngineApi() {
    static const UIEngineApi* const api = uiengine::BindOrExit(uiengine::OwnFolder());
    return api;
}
