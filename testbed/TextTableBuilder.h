// The caller's text tables, as a stand-in builds them: SimpleIni documents
// of sections and keys loaded from INI text.
#pragma once

#include <SimpleIni.h>

#include <memory>

namespace tb {

// A text table from UTF-8 INI text ("[KQ]\nPlaylist = Playlist\n").
std::unique_ptr<CSimpleIniCaseW> MakeTextTable(const char* iniText);

}  // namespace tb
