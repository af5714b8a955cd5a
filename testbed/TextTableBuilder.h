// The caller's text tables, as a stand-in builds them: SimpleIni documents
// of sections and keys loaded from INI text.
#pragma once

#include <SimpleIni.h>

#include <memory>

#include "EngineParams.h"

namespace tb {

// A text table from UTF-8 INI text ("[KQ]\nPlaylist = Playlist\n").
std::unique_ptr<CSimpleIniCaseW> MakeTextTable(const char* iniText);

// The two tables a caller owns for as long as it uses the engine library.
struct CallerTextTables {
    CallerTextTables(const char* fallbackIni, const char* currentIni)
        : fallback(MakeTextTable(fallbackIni)), current(MakeTextTable(currentIni)) {}
    // Puts both tables into the engine side's and the UI side's fields.
    void InstallInto(InstanceBlock* instance) const;

    std::unique_ptr<CSimpleIniCaseW> fallback;
    std::unique_ptr<CSimpleIniCaseW> current;
};

}  // namespace tb
