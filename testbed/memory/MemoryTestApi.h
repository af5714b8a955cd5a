// Test-only exports of the stand-in UI engine "memory.dll", outside its API
// table: build a document for a window, define page functions, play a
// script call as the page would, read what the page was told, count what is
// alive and load the library frame through host's resource entries.
#pragma once

#include <windows.h>

#include <cstdint>

#include "UIEngineApi.h"

// What a page function defined by a test does: record the call only, answer
// a value, or throw an error with a message.
enum : int32_t { kMemRecord = 0, kMemAnswer = 1, kMemThrow = 2 };

ORVN_EXTERN_C {
// A document for `window` from markup (a small HTML subset); 0 on success.
typedef int32_t(ORVN_CALL* MemCreateDocumentFn)(HWND window, const char* markupUtf8);
// Drops the document, its functions and its recorded calls.
typedef int32_t(ORVN_CALL* MemDestroyDocumentFn)(HWND window);
typedef int32_t(ORVN_CALL* MemDefineFunctionFn)(HWND window, const char* name, int32_t mode, const UIValue* answer,
                                                const wchar_t* error);
// Recorded calls of page functions: count, and one as text "name(arg,...)"
// (values as MemRenderValue writes them); -1 when there is no such call.
typedef int32_t(ORVN_CALL* MemCallCountFn)(HWND window);
typedef int32_t(ORVN_CALL* MemCallTextFn)(HWND window, int32_t index, char* buffer, uint32_t capacity);
// A copy of argument `arg` of call `index` into an initialised value.
typedef int32_t(ORVN_CALL* MemCallArgFn)(HWND window, int32_t index, int32_t arg, UIValue* out);
// 1 when call `index` ran on the window's thread, 0 when not, -1 no call.
typedef int32_t(ORVN_CALL* MemCallOnOwnThreadFn)(HWND window, int32_t index);
typedef int32_t(ORVN_CALL* MemClearCallsFn)(HWND window);
// A script call made through `element`, delivered to its handlers and then
// its ancestors' until one handles it. Refused (kUIFailed, counted as a
// thread violation) off the window's thread. `handled` gets 1 or 0.
typedef UIResult(ORVN_CALL* MemInvokeScriptCallFn)(UIElement element, const char* name, const UIValue* argv,
                                                   uint32_t argc, UIValue* result, int32_t* handled);
typedef int32_t(ORVN_CALL* MemRenderValueFn)(const UIValue* value, char* buffer, uint32_t capacity);
// The element and everything below it as markup.
typedef int32_t(ORVN_CALL* MemRenderElementFn)(UIElement element, char* buffer, uint32_t capacity);
typedef int32_t(ORVN_CALL* MemHandlerCountFn)(UIElement element);
// The element's kUIState* bits and how many state changes asked for a
// redraw; -1 for no element.
typedef int32_t(ORVN_CALL* MemElementStateFn)(UIElement element, int32_t* redraws);
typedef void(ORVN_CALL* MemLiveCountsFn)(int32_t* elements, int32_t* values, int32_t* images);
// Element operations and calls made off the thread of their window.
typedef int32_t(ORVN_CALL* MemThreadViolationsFn)();
// Counts page functions run and element operations made while this process
// holds the store lock `word` (the word at offset 0 of an EngineSharedBlock,
// whose holder table tells this process's holds apart) as a reader or as
// the writer; null: none. Setting it clears the count.
typedef void(ORVN_CALL* MemWatchWordFn)(const volatile int32_t* word);
typedef int32_t(ORVN_CALL* MemWatchedCallsFn)();
// How many selector look-ups (SelectElements) were made so far.
typedef int32_t(ORVN_CALL* MemSelectCountFn)();
typedef int32_t(ORVN_CALL* MemImageInfoFn)(const UIValue* value, uint32_t* width, uint32_t* height, int32_t* alpha,
                                           uint8_t* pixels, uint32_t capacity);

// host's resource entries as the UI table gives them.
typedef void*(ORVN_CALL* MemGetResourceFn)(void* ui, uint32_t* size, const wchar_t* name);
typedef void(ORVN_CALL* MemFreeResourceFn)(void* buffer);
// Loads the frame `frame` names in its "src" attribute (the part before
// "#" or "?"), and every file the page refers to, through `get`, frees each
// through `release`, and puts the page's root element first below the frame.
// The number of files served; minus the number missing when any is; the
// names and sizes as "name:size;" (missing ones as "name:-;") in `report`.
typedef int32_t(ORVN_CALL* MemLoadFrameFn)(UIElement frame, MemGetResourceFn get, MemFreeResourceFn release,
                                           void* ui, char* report, uint32_t capacity);
}
