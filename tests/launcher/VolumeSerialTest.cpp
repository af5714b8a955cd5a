/*
 * Looks up volume serials by path and checks that the drive alone decides the result, that a
 * failed lookup leaves the output untouched, and that the child token key is built from such a
 * serial.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "ChildToken.h"
#include "ChildTokenKey.h"
#include "KnownFolders.h"
#include "VolumeSerial.h"

namespace {

TEST(VolumeSerial, AnyPathOnADriveGivesThatDrivesSerial) {
    uint32_t root = 0, deep = 0;
    ASSERT_TRUE(GetVolumeSerialOf(L"C:\\", &root));
    ASSERT_TRUE(GetVolumeSerialOf(L"C:\\windows\\system32\\no such file.txt", &deep));
    EXPECT_EQ(deep, root);
}

TEST(VolumeSerial, PathsWithoutAReadableRootFailAndLeaveTheSerial) {
    for (const wchar_t* path : {L"", L"relative\\file", L"Q:\\nothing here"}) {
        // Set afresh for each path, so a write made by a failing call shows up, even a write of
        // zero.
        uint32_t serial = 0xDEADBEEF;
        EXPECT_FALSE(GetVolumeSerialOf(path, &serial)) << path;
        EXPECT_EQ(serial, 0xDEADBEEFu);
    }
    uint32_t serial = 0;
    EXPECT_FALSE(GetVolumeSerialOf(nullptr, &serial));
}

TEST(VolumeSerial, TheTokenKeyComesFromTheProgramFilesDrive) {
    const std::wstring folder = GetUserProgramFilesFolder();
    uint32_t serial = 0;
    ASSERT_TRUE(GetVolumeSerialOf(folder.c_str(), &serial));
    EXPECT_EQ(ChildTokenKeyFor(folder), token::KeyFromSerial(serial));
}

}  // namespace
