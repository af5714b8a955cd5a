// The texts the native side and the library page share: the element it is
// framed in, the page's functions the native side calls, the selectors and
// translation keys of the page's texts. The page (archive 282) uses the same
// values; tests hold its bridge's table of functions (name and argument
// count) to the one here, and the DOM stand-in engine catches a call into a
// document that does not define the function.
#pragma once

#include <cstdint>

namespace page {

// The caller's document: the container the library element goes into, its
// tag, and the page it loads ("src", with pageEid as the one argument).
constexpr const char* kContainerSelector = "#orvn-library";
constexpr const char* kLibraryTag = "frame";
constexpr const wchar_t* kSourceFormat = L"library.html#%ls";
constexpr const wchar_t* kPageFile = L"library.html";

// Functions of the caller's document (the page window's), which the UI host
// calls as its global functions: they are the caller's page's, not the
// library page's (the start comes before the frame loads).
constexpr const char* kStartIndexed = "nc_StartIndexed";  // (pageId, instance index)
constexpr const char* kStart = "nc_Start";                // (pageId)
constexpr const char* kClose = "nc_Close";                // (pageId)

// Functions of the library page, called through its root element (in the
// frame's document) once its scripts ran. The UI host's:
constexpr const char* kVolume = "nc_Volume";              // (volume)
constexpr const char* kControlTexts = "nc_SetControlTexts";  // four texts
constexpr const char* kListTexts = "nc_SetListTexts";        // three texts

// Page functions the playlist manager calls.
constexpr const char* kAddPlaylistRow = "nc_AddPlaylistRow";        // (number, type, name) -> int
constexpr const char* kSelectPlaylistRow = "nc_SelectPlaylistRow";  // (position)
constexpr const char* kShowCurrentPlaylist = "nc_ShowCurrentPlaylist";  // (type, name, shuffle, kind mask)
constexpr const char* kAnnounceType = "nc_AnnounceType";            // (type)
constexpr const char* kListView = "nc_ListView";  // (type, count, current id, view option, view value, generation)
constexpr const char* kListCurrent = "nc_ListCurrent";  // (id, position, true)
constexpr const char* kTreeCurrent = "nc_TreeCurrent";  // (id)
constexpr const char* kBindImage = "nc_BindImage";      // (label, image)
constexpr const char* kItemTitle = "nc_ItemTitle";      // (id, title)
constexpr const char* kItemKind = "nc_ItemKind";        // (id, category)
constexpr const char* kPlaylistName = "nc_PlaylistName";  // (number, name)
constexpr const char* kSettingsApplied = "nc_SettingsApplied";  // ()
constexpr const char* kPageValue = "nc_PageValue";      // (value)
constexpr const char* kTreeChanged = "nc_TreeChanged";  // ()
constexpr const char* kStatus = "nc_Status";            // four ints
constexpr const char* kStatusText = "nc_StatusText";    // (number, number, text)
constexpr const char* kProgress = "nc_Progress";        // (number)
constexpr const char* kViewValue = "nc_ViewValue";      // () -> int
constexpr const char* kTreeBegin = "nc_TreeBegin";      // (current id)
constexpr const char* kTreeView = "nc_TreeView";        // (view value, view value)
constexpr const char* kExpandFolder = "nc_ExpandFolder";  // (node id)
constexpr const char* kItemsAdded = "nc_ItemsAdded";    // (count)
constexpr const char* kMenuRowText = "nc_MenuRowText";  // (row id, text)
constexpr const char* kMenuRowState = "nc_MenuRowState";  // (row id, flag)

// The folder tree's elements: folders and files by tag, each with its node
// id in "i" (roots also "r" = "1"), the roots in the first match of the
// tree's selector, a folder's children in its "sub" element.
constexpr const char* kTreeSelector = "ul.tree";
constexpr const char* kTreeFolderTag = "lf";
constexpr const char* kTreeFileTag = "li";
constexpr const char* kTreeChildrenFormat = "lf[i=%d] sub";

struct PageFunction {
    const char* name;
    uint32_t args;
};

constexpr PageFunction kCallerFunctions[] = {{kStartIndexed, 2}, {kStart, 1}, {kClose, 1}};

// Every function of the library page the native side calls, with its
// argument count (the page's bridge declares the same, with their units).
constexpr PageFunction kPageFunctions[] = {
    {kVolume, 1}, {kControlTexts, 4}, {kListTexts, 3}, {kAddPlaylistRow, 3}, {kSelectPlaylistRow, 1},
    {kShowCurrentPlaylist, 4}, {kAnnounceType, 1}, {kListView, 6}, {kListCurrent, 3}, {kTreeCurrent, 1},
    {kBindImage, 2}, {kItemTitle, 2}, {kItemKind, 2}, {kPlaylistName, 2}, {kSettingsApplied, 0},
    {kPageValue, 1}, {kTreeChanged, 0}, {kStatus, 4}, {kStatusText, 3}, {kProgress, 1}, {kViewValue, 0},
    {kTreeBegin, 1}, {kTreeView, 2}, {kExpandFolder, 1}, {kItemsAdded, 1}, {kMenuRowText, 2},
    {kMenuRowState, 2},
};

// The symbol a menu row carries where it has no value text.
constexpr const wchar_t* kMenuNoValue = L"menu-none";

// Translation sections: the page's own and the shared one.
constexpr const wchar_t* kSectionPage = L"L";
constexpr const wchar_t* kSectionShared = L"S";

struct TextTarget {
    const char* selector;
    const wchar_t* section;
    const wchar_t* key;
};

// The two element texts set first, then the six after the control texts.
constexpr TextTarget kFirstTexts[] = {
    {"#lib-title", kSectionPage, L"Title"},
    {"#lists-head", kSectionShared, L"Playlists"},
};
constexpr TextTarget kMoreTexts[] = {
    {"#add-head", kSectionPage, L"Add"},
    {"#add-items", kSectionShared, L"Items"},
    {"#add-folder", kSectionShared, L"Folder"},
    {"#add-tree", kSectionPage, L"FolderTree"},
    {"#add-zip", kSectionShared, L"ZippedFolder"},
    {"#add-online", kSectionShared, L"Online"},
};
// The control texts: one shared, three of the page's section.
constexpr const wchar_t* kControlStop = L"Stop";          // shared section
constexpr const wchar_t* kControlPause = L"Pause";        // page section, as the two below
constexpr const wchar_t* kControlPrevious = L"Previous";
constexpr const wchar_t* kControlNext = L"Next";
// The list texts (page section): the empty-list text, the longer of two
// hints, the shuffle label.
constexpr const wchar_t* kListEmpty = L"EmptyList";
constexpr const wchar_t* kListHintShort = L"HintShort";
constexpr const wchar_t* kListHintLong = L"HintLong";
constexpr const wchar_t* kListShuffle = L"Shuffle";

}  // namespace page
