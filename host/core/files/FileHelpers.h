// Small file and name helpers the engine library shares: the counter files,
// file sizes, hash names and the system drive's volume serial.
#pragma once

#include <cstdint>

// Adds 1 to the 32-bit counter in `folder`\`name` (a missing file counts as
// 0) and returns the new value. The file is held without sharing from the
// read to the write, so two processes never get the same number; 0 (the
// callers' restart path) when the new value could not be written.
int32_t IncrementCounterFile(const wchar_t* folder, const wchar_t* name);

// The file's size in bytes; 0 for a directory or a missing file. A size of
// 4 GiB or more reads as 0xFFFFFFFF, never as its low 32 bits (which would
// make a file of a multiple of 4 GiB look empty).
uint32_t QueryFileSize(const wchar_t* path);

// Writes a 4n-character name of `text` and a terminator into `out`
// (4n + 1 units): the shell's hash of its UTF-16 bytes into 3n bytes, each
// three bytes as four symbols of the system's hash alphabet. n is at most 85.
void MakeHashName(wchar_t* out, const wchar_t* text, int n);

// The volume serial number of the drive holding the Windows folder; false
// (and `serial` untouched) when it cannot be read.
bool GetSystemVolumeSerial(uint32_t* serial);
