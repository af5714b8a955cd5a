// Small helpers over the engine's value records, all through GetUIEngineApi.
// A value made here is the caller's to clear (uivalue::Clear), as the
// engine's own are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "UIEngineApi.h"

namespace uivalue {
UIValue Empty();
UIValue Int(int32_t value);
UIValue Bool(bool value);
UIValue Float(double value);
UIValue Text(const wchar_t* text);  // null gives an empty text
UIValue Symbol(const wchar_t* name);
// An array of the given values, in order; they are cleared here.
UIValue Array(std::initializer_list<UIValue> items);
void Clear(UIValue& value);

// False when the value is no integer (or boolean); `out` is then untouched.
bool ReadInt(const UIValue& value, int32_t* out);
bool ReadFloat(const UIValue& value, double* out);
// The text of a string value; empty for any other value.
std::wstring ReadText(const UIValue& value);
uint32_t TypeOf(const UIValue& value, uint32_t* units = nullptr);
bool IsErrorString(const UIValue& value);
}  // namespace uivalue

// Owns one value record and clears it when it goes.
class cUIValue {
public:
    cUIValue() : value_(uivalue::Empty()) {}
    explicit cUIValue(const UIValue& adopt) : value_(adopt) {}
    ~cUIValue() { uivalue::Clear(value_); }
    cUIValue(const cUIValue&) = delete;
    cUIValue& operator=(const cUIValue&) = delete;

    UIValue* get() { return &value_; }
    const UIValue& value() const { return value_; }
    // Hands the record over; this object is left empty.
    UIValue release() {
        UIValue v = value_;
        value_ = uivalue::Empty();
        return v;
    }

private:
    UIValue value_;
};
