// Fixed texts and constants the system builds at run time. Each one must be
// the same wherever it is shared, so every deliverable takes them from here.
#pragma once

#include <cstdint>

namespace fixed {

// The 64 symbols of hash names (cache and preview file names): characters
// valid in file names, in the system's own order. Changing it renames every
// cache file, so it stays as it is.
constexpr wchar_t kHashAlphabet[] = L"SrXUfke6W4YMv1ZFN8qxu3LsO-m5VloAp0ibdD9tGIJnBaEKhR2jy_wPzg7cHQTC";
static_assert(sizeof(kHashAlphabet) / sizeof(wchar_t) == 65, "the hash alphabet has 64 symbols");

// The video service of web links: its host, the host with its www prefix and
// its short-link host. Links are matched lower-cased, so these are lower case.
constexpr wchar_t kVideoHost[] = L"youtube.com";
constexpr wchar_t kVideoHostWww[] = L"www.youtube.com";
constexpr wchar_t kVideoShortHost[] = L"youtu.be";

// Every UTF-16 unit of a sample descriptor is XORed with this, by whoever
// writes one and by both parsers. Not a character any descriptor holds, so
// an unscrambled unit is never a terminator.
constexpr wchar_t kDescriptorXor = 0x0013;

// The settings file in the data folder, its section and its four keys.
constexpr wchar_t kSettingsFileName[] = L"01-s";
constexpr wchar_t kSettingsSection[] = L"S";
constexpr wchar_t kKeyCurrentPlaylist[] = L"CurrentPlaylist";
constexpr wchar_t kKeyLastFolder[] = L"LastFolder";
constexpr wchar_t kKeyVolume[] = L"Volume";
constexpr wchar_t kKeyViewOption[] = L"ViewOption";

// Resource ids of the two archives in host.dll, and the entries read by name.
constexpr int kArchivePrimary = 281;
constexpr int kArchiveSecondary = 282;
constexpr char kEntrySamples[] = "smpls";
constexpr char kEntrySampleVideoImage[] = "smplyv";
constexpr char kEntrySampleListImage[] = "smplyl";

// Thumbnails: the preview-picture link of an online video (from its id, in
// the ANSI code page) and the name texts of the two kinds of sample whose
// hash names the preview files bear. Whatever stores these files uses them.
constexpr char kPreviewLinkFormat[] = "https://i.ytimg.com/vi/%.15s/mqdefault.jpg";
constexpr wchar_t kVideoSampleNameFormat[] = L"v%x.%x.%x";
constexpr wchar_t kImageSampleNameFormat[] = L"i%.12ls.%.12ls.%d";

}  // namespace fixed
