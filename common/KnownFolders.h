// Known folders that more than one deliverable looks up.
#pragma once

#include <string>

// The user's own program-files folder (FOLDERID_UserProgramFiles). Where the
// shell cannot give it (Wine 8 answers E_INVALIDARG), the Windows default:
// the local application data folder + "\Programs". Empty when neither exists.
std::wstring GetUserProgramFilesFolder();
