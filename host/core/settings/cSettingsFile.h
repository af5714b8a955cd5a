// The engine's settings file "01-s" in the data folder: four values in
// section "S" kept between runs. The engine thread owns the document from
// Load (thread start) to Save (thread end).
#pragma once

#include <SimpleIni.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Result.h"

// The four values as the engine keeps them; the engine thread copies them
// to and from its shared block.
struct SettingsValues {
    // The picker folder holds at most this many characters (a terminator
    // makes 32,767, the shared block's bound).
    static constexpr size_t kLastFolderMax = 32766;

    int32_t currentPlaylist = 0;
    std::wstring lastFolder;
    int32_t volume = 10000;
    int32_t viewOption = 1;
};

class cSettingsFile {
public:
    cSettingsFile() = default;

    // Creates the document and loads `dataFolder`\"01-s" into it; a missing
    // or unreadable file leaves the document empty.
    void Load(const wchar_t* dataFolder);
    // Writes the document over the file through a temporary file, so a
    // failed write leaves the previous settings. Nothing without a document.
    Result Save() const;
    // Deletes the document.
    void Close() { doc_.reset(); }

    // 0 without a document; `def` for a null key or a missing section, key
    // or value; otherwise the value read by wcstoul in base 10.
    int32_t GetIntSetting(const wchar_t* key, int32_t def) const;

    // Document -> values, with the defaults for whatever is missing.
    void ReadSettings(SettingsValues* values) const;
    // Values -> document, replacing what it holds. Nothing without a document.
    void WriteSettings(const SettingsValues& values);

    bool hasDocument() const { return doc_ != nullptr; }
    const std::wstring& path() const { return path_; }
    CSimpleIniCaseW* document() const { return doc_.get(); }

private:
    std::unique_ptr<CSimpleIniCaseW> doc_;
    std::wstring path_;
};

// The picker's start folder when the settings name none: the first of the
// Videos, Videos library, Documents and Desktop folders the shell gives;
// empty when none. Cut to SettingsValues::kLastFolderMax characters.
std::wstring DefaultPickerFolder();

// A volume the engine does not use (outside 0..10,000 and, muted,
// 100,000..110,000) reads as the default.
int32_t SaneVolume(int32_t volume);
