// The settings fields the menus read and write, by name: an item's 16
// settings bytes (StoreItem bytes 24 to 39, and MenuTarget's working copy of
// them) and the current playlist's PlaylistSettings. Setters merge a value
// into its own bits only; the bits around it keep theirs.
#pragma once

#include <cstdint>
#include <cstring>

#include "PlaylistRecords.h"

namespace menu {

constexpr int kSettingsBytes = 16;
using SettingsBytes = uint8_t[kSettingsBytes];

namespace bits {
constexpr uint8_t kMode = 0x07;         // byte 0 of an item, bytes 0-3 of a playlist
constexpr uint8_t kOption = 0x30;       // item byte 0
constexpr int kOptionShift = 4;
constexpr uint8_t kRate = 0x7F;         // item byte 1 (GIFs, animations), playlist byte 5
constexpr uint8_t kTurns = 0x03;        // item byte 1 (still images)
constexpr uint8_t kFirstFlip = 0x04;
constexpr uint8_t kSecondFlip = 0x08;
constexpr uint8_t kTurnFlip = kTurns | kFirstFlip | kSecondFlip;
constexpr uint8_t kTimed = 0x03;        // item byte 2
constexpr uint8_t kLeftOut = 0x80;      // item byte 2: a folder-tree node left out
constexpr uint8_t kQualityKey = 0xF0;
constexpr uint8_t kPlaylistTimed = 0xC0;  // playlist byte 1
constexpr int kPlaylistTimedShift = 6;
constexpr uint8_t kPlaylistTimedOn = 0x40;
constexpr uint8_t kPlaylistTimedOff = 0x80;
constexpr uint8_t kPlaylistOption = 0x10;  // playlist bytes 2 and 3
}  // namespace bits

// Values of an item's timed switch (0 follows the playlist).
constexpr int32_t kTimedOn = 1;
constexpr int32_t kTimedOff = 2;

// Item byte 40: set by the media layer for local media of at most 60 s.
constexpr uint8_t kItemShortClip = 0x02;
// Item byte 43: the player's playerInfo0 (an item that never ends by time).
constexpr uint8_t kItemPlayerInfo0 = 0x02;

inline uint8_t Merge(uint8_t byte, uint8_t mask, int32_t value, int shift = 0) {
    return static_cast<uint8_t>((byte & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask));
}

// Item settings.
inline int32_t ItemMode(const SettingsBytes& s) { return s[0] & bits::kMode; }
inline void SetItemMode(SettingsBytes& s, int32_t v) { s[0] = Merge(s[0], bits::kMode, v); }
inline int32_t ItemOption(const SettingsBytes& s) { return (s[0] & bits::kOption) >> bits::kOptionShift; }
inline void SetItemOption(SettingsBytes& s, int32_t v) { s[0] = Merge(s[0], bits::kOption, v, bits::kOptionShift); }
// Byte 1 is the speed of videos, audio and web videos (all of it), the rate of
// GIFs and animations (bits 0-6) and the turns and flips of still images.
inline int32_t ItemSpeed(const SettingsBytes& s) { return s[1]; }
inline void SetItemSpeed(SettingsBytes& s, int32_t v) { s[1] = static_cast<uint8_t>(v); }
inline int32_t ItemRate(const SettingsBytes& s) { return s[1] & bits::kRate; }
inline void SetItemRate(SettingsBytes& s, int32_t v) { s[1] = Merge(s[1], bits::kRate, v); }
inline uint8_t ItemTurnFlip(const SettingsBytes& s) { return s[1]; }
inline void SetItemTurnFlip(SettingsBytes& s, int32_t v) { s[1] = Merge(s[1], bits::kTurnFlip, v); }
inline void SetItemTurns(SettingsBytes& s, int32_t quarterTurns) { s[1] = Merge(s[1], bits::kTurns, quarterTurns); }
inline void SetItemFirstFlip(SettingsBytes& s, bool on) { s[1] = Merge(s[1], bits::kFirstFlip, on ? 0xFF : 0); }
inline void SetItemSecondFlip(SettingsBytes& s, bool on) { s[1] = Merge(s[1], bits::kSecondFlip, on ? 0xFF : 0); }
inline int32_t ItemTimed(const SettingsBytes& s) { return s[2] & bits::kTimed; }
inline void SetItemTimed(SettingsBytes& s, int32_t v) { s[2] = Merge(s[2], bits::kTimed, v); }
inline bool ItemLeftOut(const SettingsBytes& s) { return (s[2] & bits::kLeftOut) != 0; }
inline int32_t ItemQuality(const SettingsBytes& s) { return s[4]; }
inline void SetItemQuality(SettingsBytes& s, int32_t v) { s[4] = static_cast<uint8_t>(v); }
inline uint32_t ItemPlayTime(const SettingsBytes& s) {
    uint32_t v = 0;
    memcpy(&v, s + 8, sizeof v);
    return v;
}
inline void SetItemPlayTime(SettingsBytes& s, uint32_t v) { memcpy(s + 8, &v, sizeof v); }

// Playlist settings.
// The list of the general mode writes its whole byte.
inline int32_t PlaylistMode(const PlaylistSettings& p) { return p.defaultMode & bits::kMode; }
inline void SetPlaylistMode(PlaylistSettings& p, int32_t v) { p.defaultMode = static_cast<uint8_t>(v); }
inline int32_t PlaylistVideoMode(const PlaylistSettings& p) { return p.videoMode & bits::kMode; }
inline void SetPlaylistVideoMode(PlaylistSettings& p, int32_t v) { p.videoMode = Merge(p.videoMode, bits::kMode, v); }
// 0 auto, 1 on, 2 off.
inline int32_t PlaylistTimed(const PlaylistSettings& p) {
    return (p.videoMode & bits::kPlaylistTimed) >> bits::kPlaylistTimedShift;
}
inline void SetPlaylistTimed(PlaylistSettings& p, int32_t v) {
    p.videoMode = Merge(p.videoMode, bits::kPlaylistTimed, v, bits::kPlaylistTimedShift);
}
inline bool PlaylistTimedOn(const PlaylistSettings& p) { return (p.videoMode & bits::kPlaylistTimedOn) != 0; }
inline bool PlaylistTimedOff(const PlaylistSettings& p) { return (p.videoMode & bits::kPlaylistTimedOff) != 0; }
inline int32_t PlaylistImageMode(const PlaylistSettings& p) { return p.imageMode & bits::kMode; }
inline void SetPlaylistImageMode(PlaylistSettings& p, int32_t v) { p.imageMode = Merge(p.imageMode, bits::kMode, v); }
inline bool PlaylistImageOption(const PlaylistSettings& p) { return (p.imageMode & bits::kPlaylistOption) != 0; }
inline void SetPlaylistImageOption(PlaylistSettings& p, bool on) {
    p.imageMode = Merge(p.imageMode, bits::kPlaylistOption, on ? 0xFF : 0);
}
inline int32_t PlaylistAnimationMode(const PlaylistSettings& p) { return p.animationMode & bits::kMode; }
inline void SetPlaylistAnimationMode(PlaylistSettings& p, int32_t v) {
    p.animationMode = Merge(p.animationMode, bits::kMode, v);
}
inline bool PlaylistAnimationOption(const PlaylistSettings& p) {
    return (p.animationMode & bits::kPlaylistOption) != 0;
}
inline void SetPlaylistAnimationOption(PlaylistSettings& p, bool on) {
    p.animationMode = Merge(p.animationMode, bits::kPlaylistOption, on ? 0xFF : 0);
}
inline int32_t PlaylistSpeed(const PlaylistSettings& p) { return p.secondSetting; }
inline void SetPlaylistSpeed(PlaylistSettings& p, int32_t v) { p.secondSetting = static_cast<uint8_t>(v); }
inline int32_t PlaylistRate(const PlaylistSettings& p) { return p.animationSecondSetting; }
inline void SetPlaylistRate(PlaylistSettings& p, int32_t v) {
    p.animationSecondSetting = Merge(p.animationSecondSetting, bits::kRate, v);
}
inline int32_t PlaylistQuality(const PlaylistSettings& p) { return p.qualityKey; }
inline void SetPlaylistQuality(PlaylistSettings& p, int32_t v) { p.qualityKey = static_cast<uint8_t>(v); }

}  // namespace menu
