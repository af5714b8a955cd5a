// The caller's two text tables (SimpleIni documents of sections and keys)
// and the lookup of a translated text in them.
#pragma once

#include <SimpleIni.h>

// Process-wide: set by the tables' swap entries and by the start calls.
extern CSimpleIniCaseW* TextTableFallback;
extern CSimpleIniCaseW* TextTableCurrent;

// The current table's non-empty value, else the fallback's value (which may
// be empty), else null; null for a null section or key. The text belongs to
// the table and lives until the caller replaces the tables.
const wchar_t* LookupText(const wchar_t* section, const wchar_t* key);
