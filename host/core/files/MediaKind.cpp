/*
 * Sorts a path or URL into a source and a media value. URLs are lower-cased and matched against
 * link shapes first; those that fit none, and local files, are judged by their extension through
 * the table. Apart from the optional attribute lookup for local paths, only the text is examined,
 * never a file's content.
 */
#include "MediaKind.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "FixedTexts.h"

// Entries must be lower-case ASCII without the dot, because MediaOfExtension folds only its input
// before comparing. FindExtension finds extensions of two to four characters, so a longer entry
// would not be reached through ClassifyMedia.
const ExtensionMedia kExtensionTable[] = {
    {L"webm", MEDIA_VIDEO}, {L"mkv", MEDIA_VIDEO},  {L"flv", MEDIA_VIDEO},  {L"vob", MEDIA_VIDEO},
    {L"ogv", MEDIA_VIDEO},  {L"ogg", MEDIA_VIDEO},  {L"drv", MEDIA_VIDEO},  {L"mng", MEDIA_VIDEO},
    {L"avi", MEDIA_VIDEO},  {L"mov", MEDIA_VIDEO},  {L"qt", MEDIA_VIDEO},   {L"wmv", MEDIA_VIDEO},
    {L"rm", MEDIA_VIDEO},   {L"rmvb", MEDIA_VIDEO}, {L"asf", MEDIA_VIDEO},  {L"mp4", MEDIA_VIDEO},
    {L"m4p", MEDIA_VIDEO},  {L"m4v", MEDIA_VIDEO},  {L"mpg", MEDIA_VIDEO},  {L"mp2", MEDIA_VIDEO},
    {L"mpeg", MEDIA_VIDEO}, {L"mpe", MEDIA_VIDEO},  {L"mpv", MEDIA_VIDEO},  {L"m2v", MEDIA_VIDEO},
    {L"svi", MEDIA_VIDEO},  {L"3gp", MEDIA_VIDEO},  {L"3g2", MEDIA_VIDEO},  {L"mts", MEDIA_VIDEO},
    {L"ts", MEDIA_VIDEO},   {L"m2ts", MEDIA_VIDEO}, {L"h264", MEDIA_VIDEO}, {L"fic", MEDIA_VIDEO},
    {L"jpg", MEDIA_IMAGE},  {L"jpeg", MEDIA_IMAGE}, {L"png", MEDIA_IMAGE},  {L"bmp", MEDIA_IMAGE},
    {L"webp", MEDIA_IMAGE}, {L"mp3", MEDIA_AUDIO},  {L"wav", MEDIA_AUDIO},  {L"wma", MEDIA_AUDIO},
    {L"m4a", MEDIA_AUDIO},  {L"flac", MEDIA_AUDIO}, {L"aac", MEDIA_AUDIO},  {L"arm", MEDIA_AUDIO},
    {L"ra", MEDIA_AUDIO},   {L"zip", MEDIA_ZIP},    {L"gif", MEDIA_GIF},
};
const int kExtensionTableSize = sizeof(kExtensionTable) / sizeof(kExtensionTable[0]);

namespace {

constexpr size_t kMaxTextLength = 32766;

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// Works on a copy, so the caller's text keeps its case; text beyond the length limit is ignored.
std::wstring Lowered(const wchar_t* text) {
    std::wstring copy(text, wcsnlen(text, kMaxTextLength));
    if (!copy.empty()) CharLowerBuffW(&copy[0], static_cast<DWORD>(copy.size()));
    return copy;
}

std::wstring On(const wchar_t* host, const wchar_t* path) { return std::wstring(host) + path; }

// The shapes are searched for anywhere in the text, so whatever stands before the host does not
// matter. The strings are built once, on the first call.
bool VideoShape(const std::wstring& s) {
    using namespace fixed;
    static const std::wstring shapes[] = {
        On(kVideoHost, L"/watch?"), On(kVideoHostWww, L"/attribution_link"), On(kVideoHost, L"/v/"),
        On(kVideoHost, L"/embed/"), On(kVideoHost, L"/shorts/"),             On(kVideoHost, L"/clip/"),
        On(kVideoHost, L"/live/"),  On(kVideoShortHost, L"/"),
    };
    for (const auto& shape : shapes)
        if (Contains(s, shape.c_str())) return true;
    return false;
}

bool ListShape(const std::wstring& s) {
    using namespace fixed;
    static const std::wstring lists[] = {
        On(kVideoHost, L"/playlist?"), On(kVideoHost, L"/user/"), On(kVideoHost, L"/channel/"),
        On(kVideoHost, L"/c/"),        On(kVideoHost, L"/@"),
    };
    for (const auto& shape : lists)
        if (Contains(s, shape.c_str())) return true;
    // Some video shapes count as lists only when a second mark is present: a watch link needs
    // "&list=", an attribution link the embedded list of video ids. These links satisfy VideoShape
    // as well, which is how ClassifyMedia recognises a video inside a list.
    static const std::wstring watch = On(kVideoHost, L"/watch?");
    static const std::wstring attribution = On(kVideoHostWww, L"/attribution_link");
    if (Contains(s, watch.c_str()) && Contains(s, L"&list=")) return true;
    if (Contains(s, attribution.c_str()) && Contains(s, L"/watch_videos?video_ids")) return true;
    static const std::wstring withList[] = {
        On(kVideoHost, L"/v/"), On(kVideoHost, L"/embed/"), On(kVideoShortHost, L"/"), On(kVideoHost, L"/shorts/"),
    };
    if (Contains(s, L"list="))
        for (const auto& shape : withList)
            if (Contains(s, shape.c_str())) return true;
    return false;
}

}  // namespace

bool IsWebVideoLink(const wchar_t* text) { return text && VideoShape(Lowered(text)); }
// Also true for a video link that carries a list, so both tests can hold for one text.
bool IsWebListLink(const wchar_t* text) { return text && ListShape(Lowered(text)); }

const wchar_t* FindExtension(const wchar_t* path) {
    if (!path) return nullptr;
    const size_t n = wcsnlen(path, kMaxTextLength);
    // Looks for the dot 3, 4, then 5 characters from the end: .ts, .mp4 and .h264 are found, a
    // one-letter extension is not. The shortest match wins, and the pointer returned lies inside
    // the caller's text.
    for (size_t back = 3; back <= 5; ++back)
        if (n >= back && path[n - back] == L'.') return path + (n - back);
    return nullptr;
}

uint8_t MediaOfExtensionLocale(const wchar_t* extension) {
    for (int i = 0; i < kExtensionTableSize; ++i)
        if (lstrcmpiW(extension, kExtensionTable[i].extension) == 0) return kExtensionTable[i].media;
    return 0;
}

uint8_t MediaOfExtension(const wchar_t* extension) {
    // The table is ASCII: fold an ASCII extension once and compare
    // ordinally (the locale-aware compare costs far more, see the
    // benchmark). Anything else keeps the locale-aware compare, so the
    // results stay the same.
    wchar_t folded[8];
    size_t n = 0;
    for (; extension[n]; ++n) {
        const wchar_t c = extension[n];
        // The buffer holds seven characters and the terminator; an eighth character or a non-ASCII
        // one hands the whole extension to the slower compare.
        if (n + 1 >= sizeof folded / sizeof folded[0] || c >= 0x80) return MediaOfExtensionLocale(extension);
        folded[n] = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    }
    folded[n] = 0;
    for (int i = 0; i < kExtensionTableSize; ++i)
        if (wcscmp(folded, kExtensionTable[i].extension) == 0) return kExtensionTable[i].media;
    return 0;
}

void ClassifyMedia(MediaKind* kind, const wchar_t* text, bool skipCheck) {
    *kind = MediaKind{};
    if (!text) return;
    // The URL test comes before the attribute lookup, so web addresses are never looked up as
    // local files.
    if (UrlIsW(text, URLIS_URL)) {
        kind->source = SRC_URL;
        const std::wstring lowered = Lowered(text);
        const bool video = VideoShape(lowered);
        const bool list = ListShape(lowered);
        // Video is tested before list because a link can match both: with a list it becomes
        // MEDIA_WEB_VIDEO_IN_LIST, without one MEDIA_WEB_VIDEO. A URL matching neither goes on to
        // the extension lookup.
        if (video) {
            kind->media = list ? MEDIA_WEB_VIDEO_IN_LIST : MEDIA_WEB_VIDEO;
            return;
        }
        if (list) {
            kind->media = MEDIA_WEB_LIST;
            return;
        }
    } else {
        kind->source = SRC_FILE;
        if (!skipCheck) {
            const DWORD attributes = GetFileAttributesW(text);
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                // A missing file keeps SRC_FILE but gets no media, even if its extension is known.
                kind->missing = 1;
                return;
            }
            // Returning here keeps a folder named like clip.mp4 from being taken for a video.
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                kind->source = SRC_FOLDER;
                return;
            }
        }
    }
    // With skipCheck a folder's name would reach this point as a file, so callers must sort
    // folders out first, as folderlist::List does.
    const wchar_t* dot = FindExtension(text);
    if (dot) kind->media = MediaOfExtension(dot + 1);
}
