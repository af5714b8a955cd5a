// The values a media layer needs for one item, from the item's own settings,
// its folder's saved state (folder trees) and the current playlist's
// settings. Platform-free; cLibrary hands in the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "EngineParams.h"
#include "MediaKind.h"
#include "PlaylistRecords.h"
#include "QualityTable.h"
#include "StoreRecords.h"

namespace itemdata {

// The four modes handed to a layer: default, video and other items, still
// images, GIF and animation items; each 0 to 7.
struct ItemModes {
    uint8_t defaultMode, videoMode, imageMode, animationMode;
};

constexpr float kDefaultPlayTime = 300.0f;
constexpr int kMaxTitleChars = 32766;

// Item fields (a StoreItem's bytes 24 to 43).
inline uint8_t ModeByte(const StoreItem& item) { return item.item.settings[0]; }
inline uint8_t SecondModeByte(const StoreItem& item) { return item.item.settings[1]; }
inline uint8_t LayerFlags(const StoreItem& item) { return item.item.settings[2]; }
inline uint8_t QualityByte(const StoreItem& item) { return item.item.settings[4]; }
uint32_t PlayTimeSeconds(const StoreItem& item);
MediaKind KindOf(const StoreItem& item);

// `folderState` (16 bytes) only for items of folder-tree playlists, else null.
ItemModes Modes(const PlaylistSettings& settings, const StoreItem* item, const uint8_t* folderState);
bool Option(const PlaylistSettings& settings, const StoreItem* item, const uint8_t* folderState);
float PlayTime(const PlaylistSettings& settings, const StoreItem* item);
// The height to ask a video service for.
int32_t VideoHeight(const PlaylistSettings& settings, const StoreItem& item, const MonitorBlock& monitors,
                    int32_t hostMode);
// The layer's mode byte and animation mode byte (the second setting byte
// of the item, the folder state's, the playlist's).
uint8_t LayerModeByte(const PlaylistSettings& settings, const StoreItem& item, const uint8_t* folderState);
uint8_t LayerAnimModeByte(const PlaylistSettings& settings, const StoreItem& item, const uint8_t* folderState);
// 0 plain path, 1 path with "/", 2 URL, 3 the second text is the path.
uint8_t SourceForm(const StoreItem& item);

// The sample number + 1 of a sample reference ("*0" to "*3"), else 0.
int SampleReference(const wchar_t* path);

// `a` and `b` joined by one backslash as PathAppendW joins them, into `out`
// of `capacity` units; false (and `out` empty) when the result would not fit.
bool JoinPath(wchar_t* out, size_t capacity, const wchar_t* a, const wchar_t* b);
// Copies `in` whole into `out`; false (and `out` empty) when it does not fit.
bool CopyWhole(wchar_t* out, size_t capacity, const wchar_t* in);

// A title from a file-name part: an extension of 2 to 4 characters cut at its
// dot (looked for at n - 3, n - 4, n - 5), every "_" a blank.
std::wstring TitleFromName(std::wstring name);
// %XX sequences decoded as the bytes of UTF-8 text; false when the result is
// not UTF-8 or does not fit `capacity` units (with the terminator).
bool UnescapeUtf8(const wchar_t* url, std::wstring* out, size_t capacity);

}  // namespace itemdata
