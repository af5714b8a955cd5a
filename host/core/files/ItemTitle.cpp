/*
 * Builds a title from the last part of a path, so C:\clips\my_day.mp4 gives "my day"; null gives
 * an empty title.
 */
#include "ItemTitle.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

#include "PathJoin.h"

std::wstring ItemTitleFromPath(const wchar_t* path) {
    if (!path) return std::wstring();
    const wchar_t* name = PathFindFileNameW(path);
    std::wstring title(name, wcsnlen(name, pathjoin::kMaxPathChars - 1));
    // PathRemoveExtensionW works in place on terminated text; the resize afterwards drops the cut
    // tail.
    title.push_back(L'\0');
    PathRemoveExtensionW(&title[0]);
    title.resize(wcslen(title.c_str()));
    for (wchar_t& c : title)
        if (c == L'_') c = L' ';
    return title;
}
