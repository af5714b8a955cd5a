#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FileBytes.h"
#include "FileReplace.h"
#include "Handles.h"
#include "TestSupport.h"

namespace {

Result Write(const std::wstring& path, const std::string& text) {
    return WriteFileReplacing(path.c_str(), text.data(), static_cast<uint32_t>(text.size()));
}

int CountFiles(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    UniqueFind find(FindFirstFileW((dir + L"\\*").c_str(), &fd));
    int n = 0;
    if (!find) return 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileW(find.get(), &fd));
    return n;
}

// Rewrites the target over and over until it is killed: old and new
// contents differ in length and in every byte.
TS_CHILD(replace_forever) {
    const std::string big(4 << 20, 'B');
    for (;;) WriteFileReplacing(args.at(0).c_str(), big.data(), static_cast<uint32_t>(big.size()));
}

class FileReplaceTest : public ::testing::Test {
protected:
    ts::TempDir dir;
    std::wstring target = dir.File(L"list.bin");
};

TEST_F(FileReplaceTest, CreatesAndReplacesWholeFiles) {
    ASSERT_EQ(Write(target, std::string(10000, 'x')), res::kOk);
    ASSERT_EQ(Write(target, "short"), res::kOk);
    EXPECT_EQ(st::ReadFileBytes(target), "short");
    ASSERT_EQ(Write(target, ""), res::kOk);
    EXPECT_EQ(st::ReadFileBytes(target), "");
    EXPECT_EQ(CountFiles(dir.path()), 1);
}

TEST_F(FileReplaceTest, LockedTargetFailsAndKeepsTheOldFile) {
    ASSERT_EQ(Write(target, "old"), res::kOk);
    HANDLE lock = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(res::Failed(Write(target, "new")));
    CloseHandle(lock);
    EXPECT_EQ(st::ReadFileBytes(target), "old");
    EXPECT_EQ(CountFiles(dir.path()), 1);  // the temporary is gone
}

// (A read-only target is no test here: the tests run as root, and Wine
// maps the read-only attribute to permissions that root ignores.)
TEST_F(FileReplaceTest, TargetThatIsAFolderFailsAndStays) {
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    EXPECT_TRUE(res::Failed(Write(target, "new")));
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(CountFiles(dir.path()), 0);
}

TEST_F(FileReplaceTest, MissingFolderFailsWithAWin32Result) {
    const Result r = Write(dir.File(L"absent\\list.bin"), "x");
    EXPECT_EQ(r, res::FromWin32(ERROR_PATH_NOT_FOUND));
}

// A target whose name leaves no room for the long temporary name is still
// saved (through a short one in its folder), and nothing is left beside it.
TEST_F(FileReplaceTest, ATargetNearMaxPathIsSaved) {
    const std::wstring folder = dir.path();
    ASSERT_LT(folder.size(), 200u);
    const std::wstring longTarget = folder + L"\\" + std::wstring(250 - folder.size(), L'n');
    ASSERT_EQ(longTarget.size(), 251u);
    ASSERT_EQ(Write(longTarget, "first"), res::kOk);
    ASSERT_EQ(Write(longTarget, "second, longer"), res::kOk);
    EXPECT_EQ(st::ReadFileBytes(longTarget), "second, longer");
    EXPECT_EQ(CountFiles(folder), 1);
}

// Temporaries of ours that a killed save left are removed by the next
// successful save once they are over a minute old; a fresh one (a save in
// progress elsewhere) and other files stay.
TEST_F(FileReplaceTest, AGoodSaveRemovesStaleTemporariesOfOurs) {
    const auto make = [&](const wchar_t* name, bool old) {
        const std::wstring p = dir.File(name);
        UniqueHandle f(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(f);
        if (old) {
            FILETIME t;
            GetSystemTimeAsFileTime(&t);
            ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
            u.QuadPart -= 2ull * 60 * 10000000;  // two minutes ago
            t = {u.LowPart, u.HighPart};
            EXPECT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &t));
        }
        return p;
    };
    const std::wstring staleLong = make(L"list.bin.1a-2.tmp", true);
    const std::wstring staleShort = make(L"~orvn.3c-4.tmp", true);
    const std::wstring fresh = make(L"list.bin.5-6.tmp", false);
    const std::wstring other = make(L"list.bin.notours.tmp", true);
    const std::wstring elsewhere = make(L"other.bin.7-8.tmp", true);
    ASSERT_EQ(Write(target, "saved"), res::kOk);
    EXPECT_EQ(GetFileAttributesW(staleLong.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(staleShort.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(fresh.c_str()), INVALID_FILE_ATTRIBUTES) << "a save in progress elsewhere";
    EXPECT_NE(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES) << "not our pattern";
    EXPECT_NE(GetFileAttributesW(elsewhere.c_str()), INVALID_FILE_ATTRIBUTES) << "another target's";
}

TEST_F(FileReplaceTest, KilledWriterLeavesTheOldOrTheNewFileWhole) {
    const std::string old(1 << 20, 'A');
    ASSERT_EQ(Write(target, old), res::kOk);
    for (DWORD delay : {5u, 30u, 80u}) {
        HANDLE child = ts::StartChild("replace_forever", {target});
        ASSERT_NE(child, nullptr);
        Sleep(delay);
        TerminateProcess(child, 1);
        WaitForSingleObject(child, INFINITE);
        CloseHandle(child);
        const std::string now = st::ReadFileBytes(target);
        const bool whole = now == old || now == std::string(4 << 20, 'B');
        EXPECT_TRUE(whole) << "delay " << delay << ": " << now.size() << " bytes";
    }
}

}  // namespace
