/*
 * Pulls the video id out of a link with a regular expression; an exception also yields an empty
 * string.
 */
#include "VideoId.h"

#include <cwchar>
#include <regex>

std::wstring ExtractVideoId(const wchar_t* link) {
    if (!link) return std::wstring();
    try {
        static const std::wregex pattern(L"(?:v|video_ids)=([-a-zA-Z0-9_]+)", std::regex::ECMAScript);
        const wchar_t* end = link + wcsnlen(link, kVideoIdSearchChars);
        std::wcmatch match;
        // "?v=ab-1&t=5" gives "ab-1", because & ends the capture.
        if (std::regex_search(link, end, match, pattern)) return match[1].str();
    } catch (...) {
    }
    return std::wstring();
}
