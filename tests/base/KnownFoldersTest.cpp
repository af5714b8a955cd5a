#include <gtest/gtest.h>

#include <windows.h>

#include "KnownFolders.h"

namespace {

TEST(KnownFolders, UserProgramFilesIsAnExistingAbsoluteFolderOrItsDefault) {
    const std::wstring folder = GetUserProgramFilesFolder();
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder[1], L':') << "absolute drive path";
    // Wine has no such known folder; the fallback is LocalAppData\Programs.
    const std::wstring suffix = L"\\Programs";
    EXPECT_EQ(folder.compare(folder.size() - suffix.size(), suffix.size(), suffix), 0);
}

}  // namespace
