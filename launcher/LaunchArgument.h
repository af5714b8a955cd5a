// How the launcher reads its single argument. Platform-free.
#pragma once

#include <cstdint>

#include "LaunchRecord.h"

namespace launch {

constexpr int kArgumentChars = 129;  // 128 and the terminator

// What the launcher does after reading its argument.
enum class Step {
    kLoad,           // load the module and call its entry
    kLoadIfWindow,   // the same, once blockKind names a window
    kStop,           // nothing to load: exit with 0
};

// The first 128 characters of `argument` and a terminator.
void CopyArgument(const wchar_t* argument, wchar_t (&buffer)[kArgumentChars]);

// Fills the zeroed `record` from the argument buffer: no argument, one
// letter, eight hex digits of a window, or a child token read with `key`.
// A 128-character text counts as a token only when every one of its
// characters is a token symbol, so a long document path is never decoded.
Step ParseArgument(bool hasArgument, const wchar_t* buffer, uint16_t key, LaunchRecord* record);

// Eight characters to a handle value, first to last: "0"-"9" and "a"-"f" are
// digits, anything else (upper case included) counts 0.
uint32_t ParseWindowDigits(const wchar_t* text);

// The module's file name: the record's module name + ".dll", or appcore's
// file name when the record names none. False when the record's name is not
// a safe module name.
bool ModuleFileName(const LaunchRecord& record, wchar_t (&name)[32]);

}  // namespace launch
