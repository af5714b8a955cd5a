// The child-token key of this machine, shared by the engine library and the
// launcher.
#pragma once

#include <cstdint>
#include <string>

// From the volume serial of the drive that holds `programFiles`; serial 0
// when the volume cannot be read, on both sides alike.
uint16_t ChildTokenKeyFor(const std::wstring& programFiles);
