#include "UIValues.h"

#include <cwchar>

#include "UIEngineBinding.h"

namespace uivalue {

UIValue Empty() {
    UIValue v;
    GetUIEngineApi()->ValueInit(&v);
    return v;
}

UIValue Int(int32_t value) {
    UIValue v = Empty();
    GetUIEngineApi()->ValueIntDataSet(&v, value, kUIInt);
    return v;
}

UIValue Bool(bool value) {
    UIValue v = Empty();
    // Booleans go through the integer setter; only the unit kUIBool tells them from a plain 0 or
    // 1.
    GetUIEngineApi()->ValueIntDataSet(&v, value ? 1 : 0, kUIBool);
    return v;
}

UIValue Float(double value) {
    UIValue v = Empty();
    GetUIEngineApi()->ValueFloatDataSet(&v, value);
    return v;
}

static UIValue String(const wchar_t* text, uint32_t units) {
    UIValue v = Empty();
    // Must come before wcslen, which cannot take null.
    if (!text) text = L"";
    GetUIEngineApi()->ValueStringDataSet(&v, text, static_cast<uint32_t>(wcslen(text)), units);
    return v;
}

UIValue Text(const wchar_t* text) { return String(text, kUIStringPlain); }
UIValue Symbol(const wchar_t* name) { return String(name, kUIStringSymbol); }

UIValue Array(std::initializer_list<UIValue> items) {
    const UIEngineApi* api = GetUIEngineApi();
    UIValue array = Empty();
    api->ValueIntDataSet(&array, 0, kUIArray);
    int32_t i = 0;
    for (UIValue item : items) {
        api->ValueNthElementSet(&array, i++, &item);
        api->ValueClear(&item);
    }
    return array;
}

void Clear(UIValue& value) { GetUIEngineApi()->ValueClear(&value); }

bool ReadInt(const UIValue& value, int32_t* out) {
    int32_t v = 0;
    // The engine writes to a local, so a failed call leaves the caller's `out` as it was.
    if (GetUIEngineApi()->ValueIntData(&value, &v) != kUIOk) return false;
    *out = v;
    return true;
}

bool ReadFloat(const UIValue& value, double* out) {
    double v = 0;
    if (GetUIEngineApi()->ValueFloatData(&value, &v) != kUIOk) return false;
    *out = v;
    return true;
}

std::wstring ReadText(const UIValue& value) {
    const wchar_t* chars = nullptr;
    uint32_t length = 0;
    if (GetUIEngineApi()->ValueStringData(&value, &chars, &length) != kUIOk || !chars) return std::wstring();
    // Copying by the reported length gives the caller a string that no longer depends on the
    // record.
    return std::wstring(chars, length);
}

uint32_t TypeOf(const UIValue& value, uint32_t* units) {
    uint32_t type = kUIUndefined, u = 0;
    GetUIEngineApi()->ValueType(&value, &type, &u);
    if (units) *units = u;
    return type;
}

bool IsErrorString(const UIValue& value) {
    uint32_t units = 0;
    // The unit is tested together with the type, since integers and booleans carry units of their
    // own.
    return TypeOf(value, &units) == kUIString && units == kUIStringError;
}

}  // namespace uivalue
