/*
 * Works out one item's playback values by letting narrower settings override wider ones: as a rule
 * the playlist gives the start value, a folder's saved state may replace it, and the item's own
 * byte has the last word. The functions keep no state and read the raw bytes of the records passed
 * in; the item's media kind often decides which playlist field applies. The rest are text helpers
 * for paths, titles and escaped URLs.
 */
#include "ItemData.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace itemdata {

namespace {

constexpr uint8_t kModeMask = 0x07;
constexpr uint8_t kOptionMask = 0x30;
constexpr uint8_t kOptionOn = 0x20;
constexpr uint8_t kOptionOff = 0x10;
// In a playlist's mode byte this bit means on, while the same value in an item's or folder's byte
// means off (kOptionOff), so the two need different tests.
constexpr uint8_t kPlaylistOptionBit = 0x10;

uint8_t OrDefault(uint8_t mode, uint8_t g) { return (mode & kModeMask) ? (mode & kModeMask) : g; }

bool IsAnimation(uint8_t media) { return media == MEDIA_GIF || media == MEDIA_ANIMATION; }

float SecondsOr300(uint32_t seconds) { return seconds ? static_cast<float>(seconds) : kDefaultPlayTime; }

}  // namespace

uint32_t PlayTimeSeconds(const StoreItem& item) {
    uint32_t t;
    // Copied bytewise because a byte array promises no alignment; PlayTime takes 0 as no time of
    // the item's own.
    memcpy(&t, &item.item.settings[8], sizeof t);
    return t;
}

MediaKind KindOf(const StoreItem& item) {
    MediaKind kind;
    memcpy(&kind, item.item.mediaKind, sizeof kind);
    return kind;
}

// An override replaces the default and video modes for every kind of item, but the image or
// animation mode only for its own kind. With a playlist default of 2, the other modes 0 and a GIF
// whose byte is 5, the result is 5, 5, 2, 5.
ItemModes Modes(const PlaylistSettings& s, const StoreItem* item, const uint8_t* folderState) {
    const uint8_t g = s.defaultMode & kModeMask;
    ItemModes m = {g, OrDefault(s.videoMode, g), OrDefault(s.imageMode, g), OrDefault(s.animationMode, g)};
    if (!item) return m;
    uint8_t o = 0;
    if (folderState && (folderState[0] & kModeMask)) o = folderState[0] & kModeMask;
    if (ModeByte(*item) & kModeMask) o = ModeByte(*item) & kModeMask;
    if (!o) return m;
    m.defaultMode = m.videoMode = o;
    const uint8_t media = KindOf(*item).media;
    if (media == MEDIA_IMAGE) m.imageMode = o;
    if (IsAnimation(media)) m.animationMode = o;
    return m;
}

bool Option(const PlaylistSettings& s, const StoreItem* item, const uint8_t* folderState) {
    if (!item) return false;
    const uint8_t media = KindOf(*item).media;
    if (media != MEDIA_IMAGE && !IsAnimation(media)) return false;
    bool on = ((media == MEDIA_IMAGE ? s.imageMode : s.animationMode) & kPlaylistOptionBit) != 0;
    auto apply = [&on](uint8_t mode) {
        // Both bits clear or both set change nothing. A playlist that is on, 0x10 from the folder
        // and 0x20 from the item give on, off, on.
        if ((mode & kOptionMask) == kOptionOn) on = true;
        else if ((mode & kOptionMask) == kOptionOff) on = false;
    };
    if (folderState) apply(folderState[0]);
    apply(ModeByte(*item));
    return on;
}

float PlayTime(const PlaylistSettings& s, const StoreItem* item) {
    if (!item) return kDefaultPlayTime;
    const MediaKind kind = KindOf(*item);
    float t = SecondsOr300(s.videoPlayTime);
    if (kind.media == MEDIA_IMAGE) t = SecondsOr300(s.imagePlayTime);
    else if (IsAnimation(kind.media)) t = SecondsOr300(s.animationPlayTime);
    // Zero stays zero here, unlike the three times above.
    if (IsWebVideo(kind)) t = static_cast<float>(s.webVideoPlayTime);
    if (const uint32_t own = PlayTimeSeconds(*item)) t = static_cast<float>(own);
    return t;
}

int32_t VideoHeight(const PlaylistSettings& s, const StoreItem& item, const MonitorBlock& monitors,
                    int32_t hostMode) {
    const uint8_t key = (QualityByte(item) ? QualityByte(item) : s.qualityKey) & 0xF0;
    for (const QualityRow& row : kQualityTable)
        if (row.key == key) return row.height;
    const int count = std::max(0, std::min<int32_t>(monitors.monitorCount, kMaxMonitors));
    int64_t tallest = 0;
    for (int i = 0; i < count; ++i)
        tallest = std::max<int64_t>(tallest, static_cast<int64_t>(monitors.monitors[i].bottom) - monitors.monitors[i].top);
    if (hostMode == kHostBlackBackground) tallest *= monitors.previewScale;
    // No key matched, so the tallest monitor decides: rows are tried from 7 down to 0 and the
    // first one at least that tall wins. The table must therefore have eight rows, and their order
    // matters.
    for (int i = 7; i >= 0; --i)
        if (kQualityTable[i].height >= tallest) return kQualityTable[i].height;
    return 1080;
}

uint8_t LayerModeByte(const PlaylistSettings& s, const StoreItem& item, const uint8_t* folderState) {
    if (SecondModeByte(item)) return SecondModeByte(item);
    // The folder's byte counts only as set or not: a 4 there gives 1, whereas the item's byte is
    // passed on unchanged.
    if (folderState && folderState[1]) return 1;
    return s.secondSetting;
}

uint8_t LayerAnimModeByte(const PlaylistSettings& s, const StoreItem& item, const uint8_t* folderState) {
    if (!IsAnimation(KindOf(item).media)) return s.animationSecondSetting;
    if (SecondModeByte(item)) return SecondModeByte(item);
    if (folderState && folderState[1]) return 1;
    return s.animationSecondSetting;
}

uint8_t SourceForm(const StoreItem& item) {
    // The order of the tests is the precedence: flags of 0x11 give 3, and a URL item with either
    // flag is not reported as 2.
    if (item.item.flags & 0x10) return 3;
    if (item.item.flags & 0x01) return 1;
    if (KindOf(item).source == SRC_URL) return 2;
    return 0;
}

int SampleReference(const wchar_t* path) {
    // Only "*0" to "*3": any other text that begins with "*" is a path.
    if (!path || path[0] != L'*' || path[1] < L'0' || path[1] > L'3' || path[2] != L'\0') return 0;
    return path[1] - L'0' + 1;
}

bool CopyWhole(wchar_t* out, size_t capacity, const wchar_t* in) {
    const size_t n = in ? wcslen(in) : 0;
    // Equality fails too, as the terminator needs a unit: capacity 4 takes three characters.
    if (n >= capacity) {
        if (capacity) out[0] = L'\0';
        return false;
    }
    wmemcpy(out, in ? in : L"", n);
    out[n] = L'\0';
    return true;
}

bool JoinPath(wchar_t* out, size_t capacity, const wchar_t* a, const wchar_t* b) {
    if (!a) a = L"";
    if (!b) b = L"";
    while (*b == L'\\') ++b;
    size_t na = wcslen(a);
    const bool separator = na > 0 && a[na - 1] != L'\\' && *b;
    const size_t nb = wcslen(b);
    if (na + separator + nb >= capacity) {
        if (capacity) out[0] = L'\0';
        return false;
    }
    // wmemmove allows out to be a itself, for appending in place; b must not overlap out.
    wmemmove(out, a, na);
    if (separator) out[na++] = L'\\';
    wmemcpy(out + na, b, nb);
    out[na + nb] = L'\0';
    return true;
}

std::wstring TitleFromName(std::wstring name) {
    if (name.size() > static_cast<size_t>(kMaxTitleChars)) name.resize(kMaxTitleChars);
    const size_t n = name.size();
    // The shortest extension is tried first and only one is cut: "x.tar.gz" becomes "x.tar", and
    // "my_clip.mp4" ends as "my clip".
    for (size_t back : {3u, 4u, 5u}) {
        if (n >= back && name[n - back] == L'.') {
            name.resize(n - back);
            break;
        }
    }
    std::replace(name.begin(), name.end(), L'_', L' ');
    return name;
}

bool UnescapeUtf8(const wchar_t* url, std::wstring* out, size_t capacity) {
    auto hex = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    // Bytes of UTF-8: the text's own characters encoded, the escapes as given.
    std::string bytes;
    for (const wchar_t* p = url; p && *p; ++p) {
        // The tests stop at the first failure, so p[2] is not read past the terminator. A "%"
        // without two hex digits stays a plain character.
        if (*p == L'%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            bytes.push_back(static_cast<char>(hex(p[1]) * 16 + hex(p[2])));
            p += 2;
            continue;
        }
        uint32_t c = *p;
        // Joins a surrogate pair into one code point. A lone surrogate is encoded as three bytes,
        // which the decoder below rejects.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // Decode strictly: a malformed sequence is no UTF-8.
    std::wstring text;
    for (size_t i = 0; i < bytes.size();) {
        const auto b0 = static_cast<uint8_t>(bytes[i]);
        int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= bytes.size()) return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
        // bytes. E2 82 AC thus gives 0x20AC.
        uint32_t c = extra == 0 ? b0 : b0 & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, such as C0 AF for "/" (0x2F is below 0x80), as well as
        // surrogates and values beyond Unicode.
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives D83D and
            // DE00.
            text.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<wchar_t>(c));
        }
        i += extra + 1;
    }
    // Equality fails to leave room for the terminator; out is not touched on any failure.
    if (text.size() >= capacity) return false;
    *out = std::move(text);
    return true;
}

}  // namespace itemdata
