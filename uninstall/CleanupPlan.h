// What the detached clean-up removes once the uninstaller has ended: the
// installation folder and its (vendor) parent, and only when the uninstaller's
// own file lies in the expected installation folder. The clean-up is a
// command-interpreter script; the folders reach it as quoted arguments.
#pragma once

#include <cstdint>
#include <string>

namespace cleanup {

// The script: retries removing the folder (%1) while the ended uninstaller's
// file may still be held, removes the parent (%2) only when it is empty, and
// deletes itself. CRLF line ends; no text of the run inside it.
extern const char* const kScriptParts[5];
std::string ScriptText();

// Same folder: compared ignoring case and a trailing backslash.
bool SameFolder(const std::wstring& a, const std::wstring& b);
// The folder without a trailing backslash and its last component; empty when
// there is no component above a drive root.
std::wstring ParentFolder(const std::wstring& folder);
// A full path that can stand quoted on the interpreter's command line as it
// is: a drive path, no quote, no '%' (the interpreter would expand it), no
// control characters, shorter than MAX_PATH.
bool IsSafeForCommandLine(const std::wstring& path);

struct Plan {
    bool removeFolders = false;
    std::wstring installFolder;
    std::wstring parentFolder;
};
// `ownFolder`: the folder of the uninstaller's own module; `expectedFolder`:
// where the product installs; `expectedParent`: the vendor folder above it.
Plan PlanCleanup(const std::wstring& ownFolder, const std::wstring& expectedFolder,
                 const std::wstring& expectedParent);

// The script's file name from a new GUID's parts (at most 59 characters).
std::wstring ScriptFileName(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]);

// The interpreter's command line: its own path (also passed as the
// application name), then the script, the installation folder and its
// parent, each quoted; empty when it would not fit 1,039 characters.
std::wstring CommandLine(const std::wstring& interpreter, const std::wstring& script, const Plan& plan);

}  // namespace cleanup
