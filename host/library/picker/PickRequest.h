// What the file and folder picker is asked for and what it gives back: the
// four modes, the five filter patterns of the files mode, the request the
// caller fills, and the message it posts to the request's owner window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "cWideString.h"

struct PathList;

enum PickMode : int32_t {
    PICK_FILES = 0,    // files, with folders and zipped folders in the same dialog
    PICK_FOLDER = 1,   // one folder
    PICK_ZIP = 2,      // one zipped folder
    PICK_FOLDERS = 3,  // several folders
};

namespace picker {

// Posted to the owner with the dialog's window on every selection change and
// with 0 once the picker has finished, always last.
constexpr UINT MSG_CALLER_PICKER = 0x8132;
// The control id of the "Add" button that stands in for the dialog's own OK.
constexpr DWORD kAddButtonId = 601;

constexpr int kFilterCount = 5;
constexpr int kZipFilter = 3;            // the zipped-folder filter, 0-based
constexpr int kFilterNameChars = 63;     // of each name, the rest is cut
constexpr int kCaptionChars = 96;        // the button captions' buffers

// The patterns of the files mode's filters, in their order: videos,
// pictures, audio, zipped folders, all files.
extern const wchar_t* const kFilterPatterns[kFilterCount];

// The media kinds a filter stands for (bit 0 video, bit 1 still images,
// GIFs and animations, bit 2 audio) by the dialog's 1-based file-type index.
uint8_t KindMaskOfTypeIndex(UINT typeIndex);

}  // namespace picker

// Filled by the caller; the out members are written only when a pick is
// taken. Lists still held when the request goes are freed with it.
struct PickRequest {
    HWND owner = nullptr;
    cWideString folder;                     // in: where to open; out: where the dialog was last
    const wchar_t* title = nullptr;
    const wchar_t* buttonText = nullptr;    // the "Add" button's caption
    const wchar_t* cancelText = nullptr;
    const wchar_t* filterNames[picker::kFilterCount] = {};
    PathList* folders = nullptr;            // out: set only when a path of the kind was picked
    PathList* zips = nullptr;
    PathList* files = nullptr;
    uint8_t kindMask = 0;                   // out, files mode: the kinds of the filter chosen last
    int32_t typeIndex = 0;                  // out, files mode: the file-type index at the pick

    PickRequest() = default;
    ~PickRequest();
    PickRequest(const PickRequest&) = delete;
    PickRequest& operator=(const PickRequest&) = delete;

    bool anyList() const { return folders || zips || files; }
};
