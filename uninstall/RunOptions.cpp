#include "RunOptions.h"

#include <windows.h>

#include "BoundedFormat.h"

namespace uninstall {

namespace {
// Under the reserved .invalid domain, like the report service, until the
// product has a page of its own.
constexpr const wchar_t* kFarewellFormat = L"%ls%ls?v=%ls&os=%ls";
constexpr const wchar_t* kFarewellSite = L"https://orvn.invalid";
constexpr const wchar_t* kFarewellPage = L"/uninstalled";
}  // namespace

bool IsSilentArgument(const wchar_t* argument) {
    for (const wchar_t* word : {L"SI", L"/SILENT", L"/VERYSILENT"}) {
        if (lstrcmpiW(argument, word) == 0) return true;
    }
    return false;
}

bool IsSilentRun(int argc, wchar_t** argv) { return argc > 1 && argv && IsSilentArgument(argv[1]); }

std::wstring FarewellTarget(const std::wstring& versionText, const wchar_t* osVersion) {
    wchar_t text[260];
    if (!FormatBounded(text, kFarewellFormat, kFarewellSite, kFarewellPage, versionText.c_str(), osVersion)) return {};
    return text;
}

}  // namespace uninstall
