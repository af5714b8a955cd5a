// Message numbers between the engine thread, the UI side, the media layers
// and the players. They cross process boundaries, so each is fixed.
#pragma once

#include <windows.h>

#include "LayerMessages.h"

// To the engine thread (PostThreadMessageW to engineThreadId, or its own
// window for the key translation).
constexpr UINT MSG_ENG_GOTO_ITEM = 0x80C9;
constexpr UINT MSG_ENG_SET_QUICK = 0x80CA;
constexpr UINT MSG_ENG_PLAY_FIRST = 0x80CB;
constexpr UINT MSG_ENG_SELECT_PLAYLIST = 0x80CC;
constexpr UINT MSG_ENG_LIST_CHANGED = 0x80CD;
constexpr UINT MSG_ENG_PLAYLIST_DELETED = 0x80CE;
constexpr UINT MSG_ENG_COMMAND = 0x80CF;
constexpr UINT MSG_ENG_SEEK = 0x80D0;
constexpr UINT MSG_ENG_ITEM_SETTINGS = 0x80D1;
constexpr UINT MSG_ENG_SET_LAYER_VALUE = 0x80D2;
constexpr UINT MSG_ENG_VOLUME = 0x80D3;
constexpr UINT MSG_ENG_MENU_COMMAND = 0x80D4;
constexpr UINT MSG_ENG_LAYER_1 = 0x80E1;
constexpr UINT MSG_ENG_LAYER_2 = 0x80E2;
constexpr UINT MSG_ENG_LAYER_3 = 0x80E3;
constexpr UINT MSG_ENG_LAYER_4 = 0x80E4;
constexpr UINT MSG_ENG_LAYER_5 = 0x80E5;
constexpr UINT MSG_ENG_LAYER_6 = 0x80E6;
constexpr UINT MSG_ENG_KEY = 0x80ED;
constexpr UINT MSG_ENG_SHUTDOWN = 0x80EE;
constexpr UINT MSG_ENG_SET_PAUSE = 0x80EF;
constexpr UINT MSG_ENG_PLAYER_POKE = 0x80F0;
// From the caller's thread (the text tables changed): the overlays of the
// current layer prepare their texts again. Only the engine thread may reach
// currentLayer, so the table entry posts this instead.
constexpr UINT MSG_ENG_REFRESH_TEXTS = 0x80F1;

// MSG_ENG_COMMAND values.
constexpr WPARAM kEngCommandStop = 0;
constexpr WPARAM kEngCommandPause = 1;
constexpr WPARAM kEngCommandPrevious = 2;
constexpr WPARAM kEngCommandNext = 3;

// MSG_ENG_MENU_COMMAND ids.
constexpr int kMenuStop = 44001;
constexpr int kMenuPrevious = 44002;
constexpr int kMenuPause = 44003;
constexpr int kMenuNext = 44004;
constexpr int kMenuVolumeDown = 44005;
constexpr int kMenuVolumeUp = 44006;
constexpr int kMenuMute = 44007;

// MSG_ENG_SHUTDOWN modes besides 0 (nothing) and the rest (fade, dormant).
constexpr WPARAM kShutdownShortFade = 1;
constexpr WPARAM kShutdownEndThread = 10;

// To the UI side's message window (uiWindow).
constexpr UINT MSG_UI_THUMB_READY = 0x803A;
constexpr UINT MSG_UI_PLAYLIST_LOADED = 0x80D5;
constexpr UINT MSG_UI_CURRENT_ITEM = 0x80D6;
constexpr UINT MSG_UI_VOLUME_CHANGED = 0x80D7;
constexpr UINT MSG_UI_ITEM_TITLE = 0x80D8;
constexpr UINT MSG_UI_ITEM_KIND = 0x80D9;
constexpr UINT MSG_UI_IMPORT_TITLE = 0x80DA;
constexpr UINT MSG_UI_SETTINGS_APPLIED = 0x80DB;
constexpr UINT MSG_UI_PAGE_VALUE = 0x80DC;
constexpr UINT MSG_UI_ITEM_PROBE = 0x80DD;
constexpr UINT MSG_UI_ITEMS_ADDED = 0x80DE;
constexpr UINT MSG_UI_TREE_CHANGED = 0x80DF;

// The engine window's timer round.
constexpr UINT_PTR kEngineTimerId = 16;
constexpr UINT kEngineTimerMs = 500;

// To the caller's window (callerWindow of the InstanceBlock).
constexpr UINT MSG_CALLER_NOTIFY = 0x8073;
