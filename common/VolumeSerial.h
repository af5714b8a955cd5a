// The volume serial number of the drive that holds a path.
#pragma once

#include <cstdint>

// Takes the root of `path` (PathStripToRootW) and asks GetVolumeInformationW.
// False, with *serial untouched, when the path has no root or the volume
// cannot be read.
bool GetVolumeSerialOf(const wchar_t* path, uint32_t* serial);
