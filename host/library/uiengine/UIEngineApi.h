// The UI engine's table of API functions, as host uses it: the library
// "memory.dll" hands it out through its export "JIHuYBjSY". The layout is
// ours; whatever takes the engine's place builds the same table.
//
// Conventions of every entry:
// - extern "C" __cdecl; the result is a UIResult (kUIOk on success).
// - An element handed out through an out-parameter is held for the caller,
//   who releases it with ElementRelease. Elements passed in are borrowed.
// - Values are 16-byte records, opaque to host: initialise with ValueInit,
//   release with ValueClear. A value set into another (array element,
//   argument) is copied; the caller still clears its own.
// - Element operations and script calls run on the thread that owns the
//   element's window; the engine delivers script calls there too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Abi.h"

using UIResult = int32_t;
enum : UIResult {
    kUIOk = 0,
    kUIInvalidArgument = 1,  // a null pointer, an element that is gone, a bad index
    kUIWrongType = 2,        // the value is not of the kind asked for
    kUIBufferTooSmall = 3,   // the length needed is in the length out-parameter
    kUIScriptError = 4,      // the script function threw; the result holds an error string
    kUINotFound = 5,         // no element, attribute or function of that name
    kUIFailed = 6,
};

typedef struct UIElementRecord* UIElement;
typedef struct UIImageRecord* UIImage;

#pragma pack(push, 1)
struct UIValue {
    uint8_t opaque[16];
};
#pragma pack(pop)
ORVN_SIZE_IS(UIValue, 16);

enum : uint32_t {
    kUIUndefined = 0,
    kUINull = 1,
    kUIBool = 2,
    kUIInt = 3,
    kUIFloat = 4,
    kUIString = 5,
    kUIArray = 6,
    kUIImageValue = 7,
};
// Units of a kUIString value.
enum : uint32_t {
    kUIStringPlain = 0,
    kUIStringError = 1,   // an error a failed script call left in its result
    kUIStringSymbol = 2,  // a name of the engine's symbol kind
};

// Event handlers: one procedure per handler, the tag given at attach.
enum : uint32_t {
    kUIEventAttached = 1,    // params null
    kUIEventDetached = 2,    // params null; the last notification
    kUIEventScriptCall = 3,  // params: a UIScriptCall
};

#pragma pack(push, 1)
// A script call of the page, delivered to the handlers of the element it was
// made through and then to those of its ancestors until one handles it.
struct UIScriptCall {
    const char* name;       // narrow, zero-terminated
    uint32_t argc;
    const UIValue* argv;
    UIValue result;         // initialised by the engine; the handler writes its answer
};
#pragma pack(pop)
ORVN_FIELD_AT(UIScriptCall, name, 0);
ORVN_FIELD_AT(UIScriptCall, argc, 4);
ORVN_FIELD_AT(UIScriptCall, argv, 8);
ORVN_FIELD_AT(UIScriptCall, result, 12);
ORVN_SIZE_IS(UIScriptCall, 28);

ORVN_EXTERN_C {
// Non-zero: the notification was handled (for a script call: answered).
typedef int32_t(ORVN_CALL* UIEventProc)(void* tag, UIElement element, uint32_t kind, void* params);
}

// An index for InsertElement that appends as the last child.
constexpr uint32_t kUIAppend = 0xFFFFFFFFu;

// Element states, for ElementSetState. A page's styles see them as classes
// of the same names ("current", "checked", ...).
enum : uint32_t {
    kUIStateCurrent = 0x01,    // the row that plays
    kUIStateChecked = 0x02,
    kUIStateExpanded = 0x04,   // a tree node shows its children
    kUIStateCollapsed = 0x08,  // a tree node that has children hides them
    kUIStateMarked = 0x10,     // a row chosen for editing or a menu
    kUIStateDisabled = 0x20,
    kUIStateBusy = 0x40,
    kUIStateEmpty = 0x80,      // a tree node with nothing under it
};

#pragma pack(push, 1)
struct UIEngineApi {
    uint32_t size;  // sizeof(UIEngineApi) of the engine's own build

    // Elements.
    UIResult(ORVN_CALL* GetRootElement)(HWND window, UIElement* root);
    UIResult(ORVN_CALL* ElementHold)(UIElement element);
    UIResult(ORVN_CALL* ElementRelease)(UIElement element);
    // Up to `capacity` matches below `root` (root excluded) in document
    // order, each held; `count` gets the number written.
    UIResult(ORVN_CALL* SelectElements)(UIElement root, const char* selector, UIElement* found, uint32_t capacity,
                                        uint32_t* count);
    UIResult(ORVN_CALL* GetChildCount)(UIElement element, uint32_t* count);
    UIResult(ORVN_CALL* GetNthChild)(UIElement element, uint32_t index, UIElement* child);
    UIResult(ORVN_CALL* GetParent)(UIElement element, UIElement* parent);
    // Text and attributes read into a caller's buffer of `capacity` units
    // (terminator included); `length` gets the length without it.
    UIResult(ORVN_CALL* GetElementText)(UIElement element, wchar_t* buffer, uint32_t capacity, uint32_t* length);
    UIResult(ORVN_CALL* SetElementText)(UIElement element, const wchar_t* text, uint32_t length);
    UIResult(ORVN_CALL* GetAttribute)(UIElement element, const char* name, wchar_t* buffer, uint32_t capacity,
                                      uint32_t* length);
    UIResult(ORVN_CALL* SetAttribute)(UIElement element, const char* name, const wchar_t* value);  // null removes
    UIResult(ORVN_CALL* CreateElement)(const char* tag, const wchar_t* text, UIElement* element);
    // Moves `element` under `parent` at `index` (kUIAppend: last).
    UIResult(ORVN_CALL* InsertElement)(UIElement element, UIElement parent, uint32_t index);
    UIResult(ORVN_CALL* DetachElement)(UIElement element);
    UIResult(ORVN_CALL* AttachEventHandler)(UIElement element, UIEventProc proc, void* tag);
    UIResult(ORVN_CALL* DetachEventHandler)(UIElement element, UIEventProc proc, void* tag);

    // Script: a global function of the window's document, or a function
    // called through an element. `result` must be initialised; on
    // kUIScriptError it holds the error string.
    UIResult(ORVN_CALL* CallGlobalFunction)(HWND window, const char* name, const UIValue* argv, uint32_t argc,
                                            UIValue* result);
    UIResult(ORVN_CALL* CallElementFunction)(UIElement element, const char* name, const UIValue* argv,
                                             uint32_t argc, UIValue* result);

    // Values.
    UIResult(ORVN_CALL* ValueInit)(UIValue* value);
    UIResult(ORVN_CALL* ValueClear)(UIValue* value);
    UIResult(ORVN_CALL* ValueCopy)(UIValue* target, const UIValue* source);
    UIResult(ORVN_CALL* ValueType)(const UIValue* value, uint32_t* type, uint32_t* units);
    UIResult(ORVN_CALL* ValueIntData)(const UIValue* value, int32_t* data);  // kUIWrongType unless kUIInt or kUIBool
    // kUIInt or kUIBool; kUIArray makes an array of `data` undefined elements
    // (0: an empty array).
    UIResult(ORVN_CALL* ValueIntDataSet)(UIValue* value, int32_t data, uint32_t type);
    UIResult(ORVN_CALL* ValueFloatData)(const UIValue* value, double* data);  // kUIFloat or kUIInt
    UIResult(ORVN_CALL* ValueFloatDataSet)(UIValue* value, double data);
    // The characters stay valid while the value holds them.
    UIResult(ORVN_CALL* ValueStringData)(const UIValue* value, const wchar_t** chars, uint32_t* length);
    UIResult(ORVN_CALL* ValueStringDataSet)(UIValue* value, const wchar_t* chars, uint32_t length, uint32_t units);
    UIResult(ORVN_CALL* ValueElementCount)(const UIValue* value, int32_t* count);  // arrays
    UIResult(ORVN_CALL* ValueNthElement)(const UIValue* value, int32_t index, UIValue* element);  // a copy
    // Makes `value` an array when it is none; grows it to index + 1.
    UIResult(ORVN_CALL* ValueNthElementSet)(UIValue* value, int32_t index, const UIValue* element);

    // Images: 32-bit BGRA rows top-down, `width` * 4 bytes each. The image
    // is held for the caller; a value that wraps it holds it too.
    UIResult(ORVN_CALL* ImageCreateFromPixels)(UIImage* image, uint32_t width, uint32_t height, int32_t withAlpha,
                                               const uint8_t* pixels);
    UIResult(ORVN_CALL* ImageHold)(UIImage image);
    UIResult(ORVN_CALL* ImageRelease)(UIImage image);
    UIResult(ORVN_CALL* ValueWrapImage)(UIValue* value, UIImage image);

    // States: the bits of `clear` are cleared, then those of `set` set;
    // `redraw` non-zero repaints the element now rather than at the next
    // paint.
    UIResult(ORVN_CALL* ElementSetState)(UIElement element, uint32_t set, uint32_t clear, int32_t redraw);
};
#pragma pack(pop)

ORVN_FIELD_AT(UIEngineApi, size, 0);
ORVN_FIELD_AT(UIEngineApi, GetRootElement, 4);
ORVN_FIELD_AT(UIEngineApi, ElementHold, 8);
ORVN_FIELD_AT(UIEngineApi, ElementRelease, 12);
ORVN_FIELD_AT(UIEngineApi, SelectElements, 16);
ORVN_FIELD_AT(UIEngineApi, GetChildCount, 20);
ORVN_FIELD_AT(UIEngineApi, GetNthChild, 24);
ORVN_FIELD_AT(UIEngineApi, GetParent, 28);
ORVN_FIELD_AT(UIEngineApi, GetElementText, 32);
ORVN_FIELD_AT(UIEngineApi, SetElementText, 36);
ORVN_FIELD_AT(UIEngineApi, GetAttribute, 40);
ORVN_FIELD_AT(UIEngineApi, SetAttribute, 44);
ORVN_FIELD_AT(UIEngineApi, CreateElement, 48);
ORVN_FIELD_AT(UIEngineApi, InsertElement, 52);
ORVN_FIELD_AT(UIEngineApi, DetachElement, 56);
ORVN_FIELD_AT(UIEngineApi, AttachEventHandler, 60);
ORVN_FIELD_AT(UIEngineApi, DetachEventHandler, 64);
ORVN_FIELD_AT(UIEngineApi, CallGlobalFunction, 68);
ORVN_FIELD_AT(UIEngineApi, CallElementFunction, 72);
ORVN_FIELD_AT(UIEngineApi, ValueInit, 76);
ORVN_FIELD_AT(UIEngineApi, ValueClear, 80);
ORVN_FIELD_AT(UIEngineApi, ValueCopy, 84);
ORVN_FIELD_AT(UIEngineApi, ValueType, 88);
ORVN_FIELD_AT(UIEngineApi, ValueIntData, 92);
ORVN_FIELD_AT(UIEngineApi, ValueIntDataSet, 96);
ORVN_FIELD_AT(UIEngineApi, ValueFloatData, 100);
ORVN_FIELD_AT(UIEngineApi, ValueFloatDataSet, 104);
ORVN_FIELD_AT(UIEngineApi, ValueStringData, 108);
ORVN_FIELD_AT(UIEngineApi, ValueStringDataSet, 112);
ORVN_FIELD_AT(UIEngineApi, ValueElementCount, 116);
ORVN_FIELD_AT(UIEngineApi, ValueNthElement, 120);
ORVN_FIELD_AT(UIEngineApi, ValueNthElementSet, 124);
ORVN_FIELD_AT(UIEngineApi, ImageCreateFromPixels, 128);
ORVN_FIELD_AT(UIEngineApi, ImageHold, 132);
ORVN_FIELD_AT(UIEngineApi, ImageRelease, 136);
ORVN_FIELD_AT(UIEngineApi, ValueWrapImage, 140);
ORVN_FIELD_AT(UIEngineApi, ElementSetState, 144);
ORVN_SIZE_IS(UIEngineApi, 148);

ORVN_EXTERN_C {
// The export "JIHuYBjSY" of the engine library.
typedef const UIEngineApi*(ORVN_CALL* UIEngineApiExportFn)();
}
