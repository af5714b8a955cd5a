#include "cSettingsFile.h"

#include "KnownFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "FileReplace.h"
#include "FixedTexts.h"

namespace {

constexpr int32_t kDefaultVolume = 10000;
constexpr int32_t kMutedOffset = 100000;  // a muted volume is kept as 100,000 + the level

std::wstring Bounded(const wchar_t* text) {
    return std::wstring(text, wcsnlen(text, SettingsValues::kLastFolderMax));
}

}  // namespace

std::wstring DefaultPickerFolder() {
    const KNOWNFOLDERID* const ids[] = {&FOLDERID_Videos, &FOLDERID_VideosLibrary, &FOLDERID_Documents,
                                        &FOLDERID_Desktop};
    for (const KNOWNFOLDERID* id : ids) {
        const std::wstring path = KnownFolder(*id);
        if (!path.empty()) return Bounded(path.c_str());
    }
    return std::wstring();
}

int32_t SaneVolume(int32_t volume) {
    const bool level = volume >= 0 && volume <= kDefaultVolume;
    const bool muted = volume >= kMutedOffset && volume <= kMutedOffset + kDefaultVolume;
    return level || muted ? volume : kDefaultVolume;
}

void cSettingsFile::Load(const wchar_t* dataFolder) {
    wchar_t path[MAX_PATH] = {};
    if (dataFolder) wcsncpy(path, dataFolder, MAX_PATH - 1);
    // A folder too long for the name gives no path: nothing is loaded, and
    // Save fails rather than write somewhere else.
    path_ = PathAppendW(path, fixed::kSettingsFileName) ? path : L"";
    // UTF-8 storage, one value per key, no multi-line values, " = ".
    doc_ = std::make_unique<CSimpleIniCaseW>(true, false, false);
    doc_->SetSpaces(true);
    if (path_.empty() || doc_->LoadFile(path_.c_str()) < 0) doc_->Reset();
}

Result cSettingsFile::Save() const {
    if (!doc_) return res::kOk;
    std::string bytes;
    // With the UTF-8 signature, as the document's own file writer puts it.
    if (doc_->Save(bytes, true) < 0) return res::kFail;
    return WriteFileReplacing(path_.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t cSettingsFile::GetIntSetting(const wchar_t* key, int32_t def) const {
    if (!doc_) return 0;
    if (!key) return def;
    const wchar_t* value = doc_->GetValue(fixed::kSettingsSection, key, nullptr);
    if (!value || !*value) return def;
    // wcstoul, so "-1" comes back as -1 and a text without digits as 0.
    return static_cast<int32_t>(wcstoul(value, nullptr, 10));
}

void cSettingsFile::ReadSettings(SettingsValues* values) const {
    values->currentPlaylist = GetIntSetting(fixed::kKeyCurrentPlaylist, 0);
    const wchar_t* folder = doc_ ? doc_->GetValue(fixed::kSettingsSection, fixed::kKeyLastFolder, nullptr) : nullptr;
    // The shell is asked only when the file names no folder.
    values->lastFolder = folder && *folder ? Bounded(folder) : DefaultPickerFolder();
    values->volume = SaneVolume(GetIntSetting(fixed::kKeyVolume, kDefaultVolume));
    values->viewOption = GetIntSetting(fixed::kKeyViewOption, 1);
}

void cSettingsFile::WriteSettings(const SettingsValues& values) {
    if (!doc_) return;
    auto setInt = [&](const wchar_t* key, int32_t value) {
        wchar_t text[16];
        swprintf(text, 16, L"%d", value);
        doc_->SetValue(fixed::kSettingsSection, key, text, nullptr, true);
    };
    setInt(fixed::kKeyCurrentPlaylist, values.currentPlaylist);
    doc_->SetValue(fixed::kSettingsSection, fixed::kKeyLastFolder, Bounded(values.lastFolder.c_str()).c_str(),
                   nullptr, true);
    setInt(fixed::kKeyVolume, values.volume);
    setInt(fixed::kKeyViewOption, values.viewOption);
}
