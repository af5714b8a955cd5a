/*
 * Carries the clean-up plan out on the running system. The folder of the module holding this code
 * is compared with the expected installation folder to make the plan; the script is then written
 * to a temporary folder and run by the system's own interpreter in a hidden, detached process. The
 * command line is built from the plan, the script's path and the interpreter's path, so those come
 * before StartCleanupProcess. Each step reports failure as an empty path, an unset plan or false.
 */
#include "CleanupProcess.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "Handles.h"
#include "InstallPaths.h"
#include "KnownFolders.h"
#include "Removals.h"

namespace uninstall {

namespace {

// The long form of an existing path, so that short names and letter case of
// the system's answers compare as the same folder.
std::wstring LongForm(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more is the size needed, not a length written, so the buffer cannot
    // be used.
    if (n == 0 || n >= MAX_PATH) return path;
    wchar_t longer[MAX_PATH];
    const DWORD m = GetLongPathNameW(full, longer, MAX_PATH);
    // GetLongPathNameW fails for a path that does not exist; the full path then stands in.
    return m > 0 && m < MAX_PATH ? longer : full;
}

}  // namespace

std::wstring OwnModuleFolder() {
    HMODULE self = nullptr;
    // Looking the module up by an address inside it finds the DLL when this code runs in one,
    // where a null handle would give the host program. The reference count stays unchanged, so
    // there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &self)) {
        return {};
    }
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    // A full buffer means a truncated path, whose folder part could be wrong.
    if (n == 0 || n >= MAX_PATH) return {};
    PathRemoveFileSpecW(path);
    return path;
}

std::wstring ExpectedVendorFolder() { return JoinPath(GetUserProgramFilesFolder(), install::kVendorFolder); }

std::wstring ExpectedInstallFolder() { return JoinPath(ExpectedVendorFolder(), install::kProductFolder); }

cleanup::Plan PlanForThisModule() {
    const std::wstring own = OwnModuleFolder();
    const std::wstring expected = ExpectedInstallFolder();
    // A default plan has removeFolders unset, so an unknown folder leads to no removal.
    if (own.empty() || expected.empty()) return {};
    return cleanup::PlanCleanup(LongForm(own), LongForm(expected), LongForm(ExpectedVendorFolder()));
}

std::wstring WriteCleanupScript(const std::wstring& temp) {
    // A new GUID for each script keeps runs at the same time from overwriting each other's file.
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) return {};
    const std::wstring path = JoinPath(temp, cleanup::ScriptFileName(guid.Data1, guid.Data2, guid.Data3, guid.Data4));
    const std::string text = cleanup::ScriptText();
    if (path.empty() || text.empty()) return {};
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        // The handle shares nothing, so DeleteFileW would fail while it is open.
        file.reset();
        DeleteFileW(path.c_str());
        return {};
    }
    return path;
}

std::wstring InterpreterPath() {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return JoinPath(system, L"cmd.exe");
}

bool StartCleanupProcess(const std::wstring& interpreter, const std::wstring& commandLine) {
    if (interpreter.empty() || commandLine.empty()) return false;
    // CreateProcessW may write into the command line, so it gets its own writable, null-terminated
    // copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // 68 bytes is the size in a 32-bit build; a 64-bit build stops here.
    static_assert(sizeof startup == 68, "STARTUPINFOW");
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started = {};
    // The application name is the interpreter's full path: a "cmd.exe" beside
    // the uninstaller or in the current folder is never the one that runs.
    if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, FALSE,
                        IDLE_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    // Closing both handles does not end the process; it only gives up this side's hold on it.
    UniqueHandle process(started.hProcess), thread(started.hThread);
    return true;
}

}  // namespace uninstall
