// The playlist manager's events, all under its log source.
#pragma once

#include "EventRecorder.h"

namespace pm {
constexpr int kLogSource = 10;
inline void Log(int code, const char* text = nullptr) { LogEvent(kLogSource, code, text); }
}  // namespace pm
