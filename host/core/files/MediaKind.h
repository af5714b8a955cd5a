// The kind record every item carries, and the classification of a path or
// URL into one.
#pragma once

#include <cstdint>

#include "Abi.h"

#pragma pack(push, 1)
struct MediaKind {
    uint8_t source;   // SRC_*
    uint8_t media;    // MEDIA_*
    uint8_t zero;     // always 0
    uint8_t missing;  // 1: the local file did not exist when it was classified
};
#pragma pack(pop)
ORVN_FIELD_AT(MediaKind, source, 0);
ORVN_FIELD_AT(MediaKind, media, 1);
ORVN_FIELD_AT(MediaKind, zero, 2);
ORVN_FIELD_AT(MediaKind, missing, 3);
ORVN_SIZE_IS(MediaKind, 4);

constexpr uint8_t SRC_FILE = 1;
constexpr uint8_t SRC_URL = 2;
constexpr uint8_t SRC_FOLDER = 5;

constexpr uint8_t MEDIA_VIDEO = 1;
constexpr uint8_t MEDIA_IMAGE = 2;
constexpr uint8_t MEDIA_AUDIO = 3;
constexpr uint8_t MEDIA_WEB_VIDEO = 4;
constexpr uint8_t MEDIA_WEB_LIST = 5;
constexpr uint8_t MEDIA_WEB_VIDEO_IN_LIST = 6;
constexpr uint8_t MEDIA_ZIP = 7;
constexpr uint8_t MEDIA_GIF = 8;
constexpr uint8_t MEDIA_ANIMATION = 9;

// Fills `kind` for a path or URL. `skipCheck` (names from a directory
// listing) leaves out the look at the file system.
void ClassifyMedia(MediaKind* kind, const wchar_t* text, bool skipCheck);

// The extension's dot (extensions of 2 to 4 characters), or null.
const wchar_t* FindExtension(const wchar_t* path);
// The media of an extension (the text after the dot), 0 when unknown;
// compared without regard to case.
uint8_t MediaOfExtension(const wchar_t* extension);

// Link shapes of the video service (matched lower-cased).
bool IsWebVideoLink(const wchar_t* text);
bool IsWebListLink(const wchar_t* text);

inline bool IsImageOrAnimation(const MediaKind& kind) {
    return kind.media == MEDIA_IMAGE || kind.media == MEDIA_GIF || kind.media == MEDIA_ANIMATION;
}
inline bool IsWebVideo(const MediaKind& kind) {
    return kind.source == SRC_URL && (kind.media == MEDIA_WEB_VIDEO || kind.media == MEDIA_WEB_VIDEO_IN_LIST);
}

// The extension table, in the order it is searched (first match wins).
struct ExtensionMedia {
    const wchar_t* extension;
    uint8_t media;
};
extern const ExtensionMedia kExtensionTable[];
extern const int kExtensionTableSize;
// The table searched with the locale-aware compare (lstrcmpiW) on every
// entry; kept for the benchmark that decides between the two.
uint8_t MediaOfExtensionLocale(const wchar_t* extension);
