/*
 * Decides whether the uninstaller's folders may be removed and builds the texts that do it,
 * without touching the disk or starting anything. PlanCleanup compares the real folder with the
 * expected one and sets the flag that CommandLine requires before it puts the folders on the
 * interpreter's command line. ScriptText supplies the script that receives them as arguments.
 * Refusals and failures show as an empty string or a plan with the flag unset, so callers must
 * check before going on.
 */
#include "CleanupPlan.h"

#include <windows.h>

#include <cwchar>

#include "BoundedFormat.h"

namespace cleanup {

namespace {

// Counts the terminating null, so the longest accepted path has 259 characters.
constexpr size_t kPathChars = 260;
constexpr size_t kCommandLineChars = 1039;
constexpr size_t kScriptChars = 1039;

std::wstring WithoutTrailingBackslash(std::wstring path) {
    // Keep the backslash of a drive root ("C:\").
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

}  // namespace

// After the 60th failed try the script jumps to :done and leaves the parent alone. The ping serves
// as a pause of about a second. The script deletes itself last because the interpreter reads a
// batch file as it runs it.
const char* const kScriptParts[5] = {
    "@echo off\r\nset tries=0\r\n",
    ":retry\r\nrmdir /s /q \"%~1\" 2>nul\r\nif not exist \"%~1\\\" goto parent\r\n",
    "set /a tries+=1\r\nif %tries% geq 60 goto done\r\nping -n 2 127.0.0.1 >nul\r\ngoto retry\r\n",
    ":parent\r\nrmdir \"%~2\" 2>nul\r\n",
    ":done\r\ndel \"%~f0\"\r\n",
};

std::string ScriptText() {
    std::string text;
    for (const char* part : kScriptParts) text += part;
    return text.size() <= kScriptChars ? text : std::string();
}

// An empty path matches nothing, not even another empty one, so a folder that could not be
// determined never counts as the expected one.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring x = WithoutTrailingBackslash(a), y = WithoutTrailingBackslash(b);
    if (x.empty() || y.empty()) return false;
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring ParentFolder(const std::wstring& folder) {
    const std::wstring path = WithoutTrailingBackslash(folder);
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || path.size() <= 3) return {};
    // For "C:\Apps" the last backslash is at index 2 and the result is "C:\"; a bare "C:" would
    // mean the drive's current folder. "C:\Apps\Video" gives "C:\Apps".
    return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

bool IsSafeForCommandLine(const std::wstring& path) {
    if (path.size() < 3 || path.size() >= kPathChars) return false;
    const wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || path[1] != L':' || path[2] != L'\\') {
        return false;
    }
    for (wchar_t c : path) {
        // A quote would end the quoted argument early. Characters such as '&' may stay, since
        // inside quotes the interpreter takes them literally.
        if (c < 0x20 || c == L'"' || c == L'%') return false;
    }
    return true;
}

Plan PlanCleanup(const std::wstring& ownFolder, const std::wstring& expectedFolder,
                 const std::wstring& expectedParent) {
    Plan plan;
    plan.installFolder = WithoutTrailingBackslash(ownFolder);
    plan.parentFolder = ParentFolder(plan.installFolder);
    // Every condition must hold. The last one rejects a parent that is a drive root, such as "C:\"
    // with its three characters. The folders are filled in even when the flag stays false.
    plan.removeFolders = SameFolder(plan.installFolder, expectedFolder) &&
                         SameFolder(plan.parentFolder, expectedParent) && IsSafeForCommandLine(plan.installFolder) &&
                         IsSafeForCommandLine(plan.parentFolder) && plan.parentFolder.size() > 3;
    return plan;
}

std::wstring ScriptFileName(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&d)[8]) {
    wchar_t name[60];
    if (!FormatBounded(name, L"orvn-%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x.cmd",
                       static_cast<unsigned long>(data1), unsigned(data2), unsigned(data3), unsigned(d[0]),
                       unsigned(d[1]), unsigned(d[2]), unsigned(d[3]), unsigned(d[4]), unsigned(d[5]), unsigned(d[6]),
                       unsigned(d[7]))) {
        return {};
    }
    return name;
}

std::wstring CommandLine(const std::wstring& interpreter, const std::wstring& script, const Plan& plan) {
    // The plan's folders passed the same path check in PlanCleanup, so only the other two paths
    // are checked here.
    if (!plan.removeFolders || !IsSafeForCommandLine(interpreter) || !IsSafeForCommandLine(script)) return {};
    // /d: no AutoRun commands from the registry; /v:off: '!' stays a letter;
    // /s /c: the outer quotes go and the quoted arguments stay as they are.
    std::wstring line = L"\"" + interpreter + L"\" /d /q /v:off /s /c \"\"" + script + L"\" \"" + plan.installFolder +
                        L"\" \"" + plan.parentFolder + L"\"\"";
    // Four paths of 259 characters already make 1036, so the whole line can be too long although
    // each path passed.
    return line.size() <= kCommandLineChars ? line : std::wstring();
}

}  // namespace cleanup
