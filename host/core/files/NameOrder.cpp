/*
 * Supplies the strict comparison behind the header's stable sort; equal names, or a comparison
 * that fails, give false.
 */
#include "NameOrder.h"

#include <windows.h>

namespace nameorder {

bool Less(const std::wstring& a, const std::wstring& b) {
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, a.c_str(), static_cast<int>(a.size()),
                           b.c_str(), static_cast<int>(b.size()), nullptr, nullptr, 0) == CSTR_LESS_THAN;
}

}  // namespace nameorder
