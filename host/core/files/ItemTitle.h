// The title an item gets from its path: the file name without its
// extension, underscores as blanks.
#pragma once

#include <string>

std::wstring ItemTitleFromPath(const wchar_t* path);
