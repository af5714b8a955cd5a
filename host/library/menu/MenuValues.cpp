#include "MenuValues.h"

#include "PageNames.h"
#include "UIEngineBinding.h"
#include "UIValues.h"

MenuValues::~MenuValues() { Clear(); }

void MenuValues::Append(UIValue value) {
    try {
        values_.push_back(value);
    } catch (...) {
        uivalue::Clear(value);
        throw;
    }
}

void MenuValues::Int(int32_t value) { Append(uivalue::Int(value)); }
void MenuValues::Bool(bool value) { Append(uivalue::Bool(value)); }
void MenuValues::Text(const wchar_t* text) { Append(uivalue::Text(text)); }
void MenuValues::Placeholder() { Append(uivalue::Symbol(page::kMenuNoValue)); }

UIValue MenuValues::TakeArray() {
    const UIEngineApi* api = GetUIEngineApi();
    UIValue array = uivalue::Empty();
    api->ValueIntDataSet(&array, 0, kUIArray);
    for (size_t i = 0; i < values_.size(); ++i) api->ValueNthElementSet(&array, static_cast<int32_t>(i), &values_[i]);
    Clear();
    return array;
}

void MenuValues::Clear() {
    for (UIValue& v : values_) uivalue::Clear(v);
    values_.clear();
}
