// The operating-system names a running instance and an installation of the
// product carry: what the uninstaller probes, stops and deletes. Whatever
// creates these objects takes the names from here.
#pragma once

#include <cstddef>

#include "InstallPaths.h"

namespace install {

// Compile-time checks on the fixed names, so that no removal step can be
// pointed at a whole shared folder or key by an empty or generic name.
namespace names {

constexpr size_t Length(const wchar_t* s) { return *s ? 1 + Length(s + 1) : 0; }
constexpr size_t Length(const char* s) { return *s ? 1 + Length(s + 1) : 0; }

constexpr bool StartsWith(const wchar_t* s, const wchar_t* prefix) {
    return !*prefix || (*s == *prefix && StartsWith(s + 1, prefix + 1));
}
constexpr bool Contains(const wchar_t* s, const wchar_t* part) {
    return StartsWith(s, part) || (*s && Contains(s + 1, part));
}
constexpr size_t Count(const wchar_t* s, const wchar_t* part) {
    return !*s ? 0 : (StartsWith(s, part) ? 1 : 0) + Count(s + 1, part);
}
// One path component of a folder or file: not empty, not "." or "..", no
// separator or wildcard, and naming this product.
constexpr bool IsNoSeparator(const wchar_t* s) {
    return !*s || (*s != L'\\' && *s != L'/' && *s != L'*' && *s != L'?' && *s != L':' && IsNoSeparator(s + 1));
}
constexpr bool IsProductComponent(const wchar_t* s, const wchar_t* product) {
    return Length(s) > 0 && IsNoSeparator(s) && Contains(s, product) && !(s[0] == L'.' && (s[1] == 0 || (s[1] == L'.' && s[2] == 0)));
}
// A key path below HKEY_CURRENT_USER: "Software\" and at least one further
// component that names this product, with no empty component.
constexpr bool HasNoEmptyComponent(const wchar_t* s) {
    return !*s || (!(s[0] == L'\\' && (s[1] == L'\\' || s[1] == 0)) && HasNoEmptyComponent(s + 1));
}
constexpr bool IsProductKey(const wchar_t* s, const wchar_t* product) {
    return StartsWith(s, L"Software\\") && Length(s) > Length(L"Software\\") && Contains(s + Length(L"Software\\"), product) &&
           HasNoEmptyComponent(s) && s[0] != L'\\';
}
// A folder name format with exactly one "%ls" (the product name text) and
// nothing that could make the result a separate path.
constexpr bool IsProductFormat(const wchar_t* s) {
    return Count(s, L"%") == 1 && Count(s, L"%ls") == 1 && IsNoSeparator(s);
}
constexpr bool IsJobName(const char* s) {
    return !*s || (((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9')) && IsJobName(s + 1));
}

}  // namespace names

// The product's name text, which the temporary folder names carry.
constexpr const wchar_t* kProductName = L"OrvnVideo";

// The Start-menu folder below the user's Programs folder, and the desktop
// shortcut's base name (".lnk" follows).
constexpr const wchar_t* kStartMenuFolder = L"Orvn Video";
constexpr const wchar_t* kShortcutName = L"Orvn Video";

// The per-user key tree below HKEY_CURRENT_USER; its parent (the vendor's
// key) is left in place.
constexpr const wchar_t* kRegistryKey = L"Software\\Orvn\\Orvn Video";

// The two folders below the temporary folder, each formatted with kProductName.
constexpr const wchar_t* kTempFolderFormats[2] = {L"%ls.tmp", L"%ls Downloads"};

// The machine identifier's folder below the local application data folder,
// and its file.
constexpr const wchar_t* kMachineIdFolder = L"Orvn";
constexpr const wchar_t* kMachineIdFile = L"machine.id";

// A running instance: its mutex, the class of the window that is asked to
// close, the message that asks (posted with wParam 0 and lParam 0) and the
// job its processes run in (64 letters and digits).
struct InstanceProbe {
    const wchar_t* mutexName;
    const wchar_t* windowClass;
    unsigned message;
    const char* jobName;
};
// Processes of the product that are ended by image name: the image name
// (compared exactly) and a fragment their full image path must contain.
struct ProductImage {
    const wchar_t* imageName;
    const wchar_t* pathFragment;
};
struct InstanceNames {
    InstanceProbe probes[2];
    ProductImage images[2];
};

constexpr unsigned kCloseInstanceMessage = 0x0400 + 10;  // WM_USER + 10
constexpr unsigned kQuitMessage = 0x0012;                // WM_QUIT

constexpr InstanceNames kInstanceNames = {
    {{L"Orvn.Video.Instance", kInstanceWindowClass, kCloseInstanceMessage,
      "OrvnVideoInstanceJob2b8ad4e4818ce2f5147a74f62bd380a7733650674bc0"},
     {L"Orvn.Video.Player", L"OrvnVideoPlayer", kQuitMessage,
      "OrvnVideoPlayerJob2596da378376eacab8c287553f0f700ae3b24743c39214"}},
    {{kLauncherFile, L"\\Orvn\\Orvn Video\\orvnview.exe"},
     {kScreenSaverFile, L"\\Orvn\\Orvn Video\\screensaver.scr"}},
};

static_assert(names::IsProductComponent(kStartMenuFolder, L"Orvn"), "the Start-menu folder names the product");
static_assert(names::IsProductComponent(kShortcutName, L"Orvn"), "the shortcut names the product");
static_assert(names::IsProductComponent(kProductFolder, L"Orvn"), "the installation folder names the product");
static_assert(names::IsProductComponent(kVendorFolder, L"Orvn"), "the vendor folder names the product");
static_assert(names::IsProductComponent(kMachineIdFolder, L"Orvn"), "the identifier folder names the product");
static_assert(names::IsProductKey(kRegistryKey, L"Orvn"), "the key tree is the product's own");
static_assert(names::IsProductFormat(kTempFolderFormats[0]) && names::IsProductFormat(kTempFolderFormats[1]),
              "each temporary folder is one component formatted with the product name");
static_assert(names::IsProductComponent(kProductName, L"Orvn"), "the product name text is one component");
static_assert(names::Length(kInstanceNames.probes[0].jobName) == 64 && names::IsJobName(kInstanceNames.probes[0].jobName),
              "job names are 64 letters and digits");
static_assert(names::Length(kInstanceNames.probes[1].jobName) == 64 && names::IsJobName(kInstanceNames.probes[1].jobName),
              "job names are 64 letters and digits");

}  // namespace install
