/*
 * Parses INI text into SimpleIni tables and lends them to an InstanceBlock.
 */
#include "TextTableBuilder.h"

#include <cstring>

namespace tb {

std::unique_ptr<CSimpleIniCaseW> MakeTextTable(const char* iniText) {
    auto table = std::make_unique<CSimpleIniCaseW>(true, false, false);
    table->LoadData(iniText, std::strlen(iniText));
    return table;
}

// The block receives plain pointers, so this object must outlive their use.
void CallerTextTables::InstallInto(InstanceBlock* instance) const {
    instance->engineTextFallback = instance->uiTextFallback = fallback.get();
    instance->engineTextCurrent = instance->uiTextCurrent = current.get();
}

}  // namespace tb
