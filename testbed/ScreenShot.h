// A PNG of the screen as this process sees it (the virtual desktop).
#pragma once

#include <string>

namespace tb {
bool SaveScreenPng(const std::wstring& path);
}
