// Process-wide state of the engine library that mirrors the caller's blocks.
// (The event log and ProcessRole live with the event recorder.)
#pragma once

#include <cstdint>

// Copy of InstanceBlock.mode (kHostWallpaper, kHostFullScreen,
// kHostBlackBackground), taken by the engine object's constructor.
extern int32_t HostMode;

// Length of the fade-outs of the media layers and of the desktop-level
// window: 1.0 s, or 0.3 s once the engine set short fades.
extern double ExitFadeSeconds;
