// Where the installation lives below the user's own program-files folder,
// and the fixed names that the launcher, the engine library and the screen
// saver share.
#pragma once

#include <windows.h>

#include <string>

namespace install {

constexpr const wchar_t* kVendorFolder = L"Orvn";
constexpr const wchar_t* kProductFolder = L"Orvn Video";
// The sample media: below the vendor folder, beside the product folder.
constexpr const wchar_t* kSampleFolder = L"Orvn Samples";
constexpr const wchar_t* kLauncherFile = L"orvnview.exe";
constexpr const wchar_t* kAppModuleFile = L"appcore.dll";
constexpr const wchar_t* kScreenSaverFile = L"screensaver.scr";

// The running instance's window, which receives forwarded document paths.
constexpr const wchar_t* kInstanceWindowClass = L"OrvnVideoInstance";
constexpr const wchar_t* kInstanceWindowTitle = L"Orvn Video";

// `programFiles` + the two installation folders + `fileName`, joined with
// PathAppendW; false when the result would not fit MAX_PATH.
bool InstallPath(const std::wstring& programFiles, const wchar_t* fileName, wchar_t (&out)[MAX_PATH]);

// The folder of this process's (or `module`'s) own file, with its trailing
// backslash, + `fileName`; false when it would not fit MAX_PATH.
bool BesideModule(HMODULE module, const wchar_t* fileName, wchar_t (&out)[MAX_PATH]);

}  // namespace install
