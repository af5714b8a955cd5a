// Known folders that more than one deliverable looks up.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

// The path of a known folder, empty when the shell gives none.
std::wstring KnownFolder(REFKNOWNFOLDERID id);

// The user's own program-files folder (FOLDERID_UserProgramFiles). Where the
// shell cannot give it (Wine 8 answers E_INVALIDARG), the Windows default:
// the local application data folder + "\Programs". Empty when neither exists.
std::wstring GetUserProgramFilesFolder();
