/*
 * Feeds the drive's volume serial through KeyFromSerial; a failed read leaves the preset 0
 * untouched.
 */
#include "ChildTokenKey.h"

#include "ChildToken.h"
#include "VolumeSerial.h"

uint16_t ChildTokenKeyFor(const std::wstring& programFiles) {
    uint32_t serial = 0;
    GetVolumeSerialOf(programFiles.c_str(), &serial);
    return token::KeyFromSerial(serial);
}
