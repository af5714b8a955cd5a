// The three message families between a media layer, the engine thread and
// the player children. The player module outside this system posts and
// receives them, so each number is fixed.
#pragma once

#include <windows.h>

// From the players (and the overlays) to a layer's window (layerWindow). A
// message that names a child slot carries it in lParam.
constexpr UINT MSG_LAYER_CHILD_1 = 0x8031;       // first child's display window is up
constexpr UINT MSG_LAYER_CHILD_2 = 0x8032;       // a restarted child is up
constexpr UINT MSG_LAYER_CHILD_3 = 0x8033;       // the same
constexpr UINT MSG_LAYER_CHILD_4 = 0x8034;       // accepted, no effect
constexpr UINT MSG_LAYER_STATUS = 0x8035;        // the player failed and set status
constexpr UINT MSG_LAYER_TITLE = 0x8036;         // reportedTitle holds a title
constexpr UINT MSG_LAYER_CHILD_DONE = 0x8037;    // the current child has finished
constexpr UINT MSG_LAYER_WINDOW_READY = 0x8038;  // the message overlay's window is ready
constexpr UINT MSG_LAYER_MEDIA_KIND = 0x8039;    // wParam 1 to 4: the media found
constexpr UINT MSG_LAYER_DROP_LOADING = 0x80EC;  // the loading overlay has faded out

// From the engine thread to a layer's thread (PostThreadMessageW).
constexpr UINT MSG_LAYER_SET_QUICK = 0x80E7;     // wParam the quick flag
constexpr UINT MSG_LAYER_RESUME = 0x80E8;        // the held child plays, fade in
// The engine re-read the item's settings and a child must restart on the
// next slot: the layer thread owns its children, so the engine asks it.
constexpr UINT MSG_LAYER_RESTART = 0x80E9;
constexpr UINT MSG_LAYER_TOGGLE_PAUSE = 0x80EA;
constexpr UINT MSG_LAYER_SET_PAUSE = 0x80EB;     // wParam 1 pause, 0 resume

// To a player's windows (PostMessageW): controlWindow[current] unless said.
constexpr UINT MSG_PLAYER_PLAY = 0x8041;
constexpr UINT MSG_PLAYER_PAUSE = 0x8042;
constexpr UINT MSG_PLAYER_SEEK = 0x8043;         // wParam the position, passed through
constexpr UINT MSG_PLAYER_SETTINGS = 0x8044;     // a still image's settings changed
constexpr UINT MSG_PLAYER_VALUE = 0x8045;        // layerValue changed (still items)
constexpr UINT MSG_PLAYER_DISPLAY_POKE = 0x8060; // to displayWindow[current]
