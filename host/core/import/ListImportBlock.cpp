/*
 * Builds the block's name from digits and the instance name; instance 2 named "ab" gives "120ab".
 */
#include "ListImportBlock.h"

#include <cwchar>

namespace listimport {

std::wstring BlockName(int instanceIndex, const wchar_t* instanceName) {
    wchar_t head[40];
    swprintf(head, 40, L"%x%d%d", kBlockKind, instanceIndex, kBlockNumber);
    return std::wstring(head) + (instanceName ? instanceName : L"");
}

}  // namespace listimport
