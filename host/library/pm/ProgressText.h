// Texts of the status poll that carry numbers. The formats come from the
// caller's translation tables, so a format is used as one only when it holds
// exactly as many integer conversions as there are numbers (%d or %i, with
// optional flags and width) and no other '%'; otherwise the numbers follow
// the text, joined by '/'.
#pragma once

#include <cstddef>

namespace pmtext {

// `out` always ends terminated; the text is cut to fit.
void FormatNumbers(wchar_t* out, size_t outChars, const wchar_t* format, const int* numbers, int count);

}  // namespace pmtext
