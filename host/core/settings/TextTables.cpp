#include "TextTables.h"

CSimpleIniCaseW* TextTableFallback = nullptr;
CSimpleIniCaseW* TextTableCurrent = nullptr;

const wchar_t* LookupText(const wchar_t* section, const wchar_t* key) {
    if (!section || !key) return nullptr;
    if (TextTableCurrent) {
        const wchar_t* text = TextTableCurrent->GetValue(section, key, nullptr);
        if (text && *text) return text;
    }
    // An untranslated (empty) text in the current language falls back.
    return TextTableFallback ? TextTableFallback->GetValue(section, key, nullptr) : nullptr;
}
