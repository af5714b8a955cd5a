// Adding and renaming playlists: new playlists get a number and a name, an
// entry in the store's playlist list and a new playlist file, under one
// write hold; their row goes to the page, and is selected, after it. A
// playlist is kept only when all of it came through.
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "FilePicker.h"
#include "MediaKind.h"
#include "PageNames.h"
#include "PathList.h"
#include "PickTexts.h"
#include "PmLog.h"
#include "PmScriptCall.h"
#include "TextTables.h"
#include "UIValues.h"
#include "YouTubePlaylistFile.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"

using pm::Log;
using pmcall::IntOf;

namespace {

constexpr int kEvAddItems = 280, kEvAddTree = 281, kEvAddFolder = 282, kEvAddZip = 283, kEvAddLink = 284;
constexpr int kEvFolderRegistered = 285, kEvZipRegistered = 286, kEvLinkRegistered = 287, kEvRename = 288;
constexpr int kNameChars = 260;  // of a default name and of a playlist file's head

constexpr const wchar_t* kNameSection = L"KQ";
constexpr const wchar_t* kNameKey = L"Playlist";
constexpr const wchar_t* kNameWord = L"Playlist";  // when the tables have no word

std::wstring Cut(std::wstring text, size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

// A name cut at the field's end keeps a character of two units whole or
// leaves it out: half of one would be kept in the file as broken text.
void CopyName(wchar_t (&field)[kNameChars + 1], const std::wstring& name) {
    std::fill(std::begin(field), std::end(field), L'\0');
    size_t n = std::min<size_t>(name.size(), kNameChars);
    if (n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
    wmemcpy(field, name.c_str(), n);
}

}  // namespace

void cPM::LogCount(int code, const char* format) {
    LogEventFormat(ActiveEventLog, pm::kLogSource, code, format, shared_->playlistList.count);
}

std::wstring cPM::DefaultPlaylistName() {
    const wchar_t* word = LookupText(kNameSection, kNameKey);
    const int32_t n = library_.NextNameNumber();
    return Cut(std::wstring(word ? word : kNameWord) + L" #" + std::to_wstring(n), kNameChars);
}

int32_t cPM::RegisterPlaylist(const std::wstring& name, uint8_t type) {
    const int32_t number = library_.NewPlaylistNumber();
    if (number <= 0) return 0;  // the counter cannot be kept
    int32_t index = -1;
    StoreItem* entry = store_->AllocItem(&index);
    if (index < 0) return 0;
    const int32_t text = store_->AddString(name.c_str(), name.size());
    if (text < 0) {
        store_->FreeItem(index);
        return 0;
    }
    entry->id = number;
    entry->text = text;
    entry->text2 = type;
    store_->ListAppend(&shared_->playlistList, entry, index);
    return number;
}

void cPM::UnregisterLastPlaylist() {
    StoreList* list = &shared_->playlistList;
    const int32_t removed = store_->ListRemoveAt(list, list->count - 1);
    if (StoreItem* r = store_->GetItem(removed)) {
        store_->FreeString(r->text);
        store_->FreeItem(removed);
    }
}

int32_t cPM::NewPlaylist(const std::wstring& name, uint8_t type, int registeredEvent,
                         const std::function<bool(int32_t number)>& writeFile) {
    library_.LockExclusive();
    const int position = shared_->playlistList.count;
    int32_t number = RegisterPlaylist(name, type);
    if (number > 0) {
        if (registeredEvent) Log(registeredEvent);
        if (writeFile(number)) {
            shared_->playlistListDirty = 1;
        } else {
            // No file: no entry and no row either, or the list would name a
            // playlist that is not there.
            UnregisterLastPlaylist();
            number = 0;
        }
    }
    library_.UnlockExclusive();
    if (number <= 0) {
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "new!%d", static_cast<int>(type));
        return 0;
    }
    // The page hears of it once the hold is released.
    AddPlaylistRow({number, type, name});
    SelectPlaylistRow(position);
    return number;
}

void cPM::AddNewPlaylist(uint8_t type) {
    const bool tree = type == PLT_TREE;
    const int event = tree ? kEvAddTree : kEvAddItems;
    const std::wstring name = DefaultPlaylistName();
    LogCount(event, "cnt:%d");
    NewPlaylist(name, type, 0, [&](int32_t number) {
        return tree ? library_.CreateTreePlaylistFile(number, name.c_str())
                    : library_.CreateItemsPlaylistFile(number, name.c_str());
    });
    LogCount(event, "cntf:%d");
}

int32_t cPM::NewFolderPlaylist(const wchar_t* folderPath, bool zip) {
    wchar_t cut[cLibrary::kPathChars] = {};
    if (folderPath) wcsncpy(cut, folderPath, cLibrary::kPathChars - 1);
    PathRemoveBackslashW(cut);
    std::wstring name = PathFindFileNameW(cut);
    if (zip) {
        wchar_t stem[cLibrary::kPathChars] = {};
        wcsncpy(stem, name.c_str(), cLibrary::kPathChars - 1);
        PathRemoveExtensionW(stem);
        name = stem;
    }
    const std::wstring full = folderPath ? folderPath : L"";
    return NewPlaylist(name, zip ? PLT_ZIP : PLT_FOLDER, zip ? kEvZipRegistered : kEvFolderRegistered,
                       [&](int32_t number) {
                           return library_.CreateFolderPlaylistFile(number, name.c_str(), full.c_str(), zip);
                       });
}

int32_t cPM::NewYouTubePlaylist(const wchar_t* link) {
    // A link the list file cannot take back, or none, makes no playlist.
    if (!link || !*link || !youtubefile::UrlFits(link)) {
        Log(kEvLinkRegistered, "link!");
        return 0;
    }
    const std::wstring name = DefaultPlaylistName();
    const std::wstring url = link;
    return NewPlaylist(name, PLT_YOUTUBE, kEvLinkRegistered, [&](int32_t number) {
        return library_.CreateYouTubePlaylistFile(number, url.c_str(), name.c_str());
    });
}

UIValue cPM::AddNewPickedPlaylist(PickMode mode) {
    const bool zip = mode == PICK_ZIP;
    const int event = zip ? kEvAddZip : kEvAddFolder;
    LogCount(event, "cnt:%d");
    PickRequest request;
    const bool ran = RunPicker(mode, zip ? pm::PickPurpose::kZipPlaylist : pm::PickPurpose::kFolderPlaylist,
                               &request);
    // Stopped while the dialog was open: the store may be gone.
    if (stopped_) return uivalue::Empty();
    const PathList* picked = zip ? request.zips : request.folders;
    if (ran && picked && picked->count == 1) NewFolderPlaylist(picked->first->text.c_str(), zip);
    LogCount(event, "cntf:%d");
    return uivalue::Empty();
}

UIValue cPM::AddNewLinkPlaylist(const UIValue* argv) {
    LogCount(kEvAddLink, "cnt:%d");
    const std::wstring link = uivalue::ReadText(argv[0]);
    int32_t check = 1;
    if (!IntOf(argv[1], &check)) check = 1;
    if (check != 0) {
        MediaKind kind = {};
        ClassifyMedia(&kind, link.c_str(), false);
        const bool list = kind.source == SRC_URL && (kind.media == MEDIA_WEB_LIST || kind.media == MEDIA_WEB_VIDEO_IN_LIST);
        return uivalue::Int(list ? 1 : 0);
    }
    NewYouTubePlaylist(link.c_str());
    LogCount(kEvAddLink, "cntf:%d");
    return uivalue::Empty();
}

UIValue cPM::RenamePlaylist(const UIValue* argv) {
    Log(kEvRename);
    int32_t number = 0;
    // A number that is no integer names no playlist.
    if (!IntOf(argv[0], &number)) {
        Log(kEvRename, "num!");
        return uivalue::Empty();
    }
    const std::wstring name = uivalue::ReadText(argv[1]);
    enum { kNone, kRenamed, kRefused } outcome = kNone;
    const char* why = nullptr;
    std::wstring oldName;
    bool current = false;
    CurrentLine line;
    library_.LockExclusive();
    int32_t index = -1;
    StoreItem* entry = store_->ListFind(&shared_->playlistList, number, &index);
    if (entry && index >= 0) {
        const wchar_t* old = store_->GetString(entry->text);
        oldName = old ? old : L"";
        // The new name is stored before the old one is freed, and only once
        // the file's head keeps it: a name the file does not keep would be
        // gone at the next start.
        const int32_t text = store_->AddString(name.c_str(), name.size());
        PlaylistHeader header = {};
        uint32_t version = 0;
        bool kept = text >= 0 && library_.ReadPlaylistHeader(&header, number, &version);
        if (kept) {
            CopyName(header.name, name);
            kept = library_.WritePlaylistHeader(header, number, version);
        }
        if (kept) {
            store_->FreeString(entry->text);
            entry->text = text;
            current = number == shared_->currentPlaylist;
            if (current) {
                CopyName(shared_->playlistHeader.name, name);
                shared_->playlistDirty = 1;
                line = CollectCurrentLine();
            }
            outcome = kRenamed;
        } else {
            why = text < 0 ? "store!" : "head!";
            store_->FreeString(text);
            outcome = kRefused;
        }
    }
    library_.UnlockExclusive();
    if (outcome == kRenamed && current) ShowCurrentPlaylist(line);
    if (outcome == kRefused) {
        Log(kEvRename, why);
        // The page renamed its row in place: it shows the kept name again.
        if (script_) {
            UIValue r = script_->Call2(page::kPlaylistName, uivalue::Int(number), uivalue::Text(oldName.c_str()));
            uivalue::Clear(r);
        }
    }
    return uivalue::Empty();
}
