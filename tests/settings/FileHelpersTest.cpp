/*
 * Checks a persistent counter file, a file size query, hash-based names and the system volume
 * serial against real files and direct Windows calls. The counter and size tests each work in
 * their own temporary folder. For contention, one test starts child processes that run the
 * count_up routine and leave their results in text files, which the parent merges. Hash names are
 * checked twice: by decoding them back to the HashData bytes and against fixed literal names.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "FileHelpers.h"
#include "FixedTexts.h"
#include "TestSupport.h"

namespace {

// The bytes of v as they lie in memory, low byte first on Windows: 41 becomes 29 00 00 00. This is
// the layout the counter file is expected to have.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Increments the counter args[1] in folder args[0] args[2] times and
// writes every value it got to args[3], one a line.
TS_CHILD(count_up) {
    const int times = std::stoi(args.at(2));
    std::string values;
    for (int i = 0; i < times; ++i) values += std::to_string(IncrementCounterFile(args[0].c_str(), args[1].c_str())) + "\n";
    st::WriteFileBytes(args.at(3), values);
    return 0;
}

class CounterFileTest : public ::testing::Test {
protected:
    int32_t Increment() { return IncrementCounterFile(dir.path().c_str(), L"plg"); }
    ts::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::wstring file = dir.File(L"plg");
};

TEST_F(CounterFileTest, MissingFileStartsAtOne) {
    EXPECT_EQ(Increment(), 1);
    EXPECT_EQ(st::ReadFileBytes(file), Le32(1));
    EXPECT_EQ(Increment(), 2);
    EXPECT_EQ(st::ReadFileBytes(file), Le32(2));
}

TEST_F(CounterFileTest, ShortAndLongFilesAreReadAsFourBytes) {
    // The explicit length keeps exactly two bytes. The absent high bytes count as zero, so 05 01
    // reads as 0x105 and the next value is 0x106.
    st::WriteFileBytes(file, std::string("\x05\x01", 2));
    EXPECT_EQ(Increment(), 0x106);
    // Twelve bytes go in, but only the first four are the number. The later read expects exactly
    // four bytes, so the increment must also cut off the tail.
    st::WriteFileBytes(file, Le32(41) + "trailing");
    EXPECT_EQ(Increment(), 42);
    EXPECT_EQ(st::ReadFileBytes(file), Le32(42));
}

// 0x7FFFFFFF plus one wraps to INT32_MIN, and 0xFFFFFFFF is -1, so its successor is 0. A returned
// 0 can therefore be a genuine count as well as the failure value.
TEST_F(CounterFileTest, WrapsAsASignedNumber) {
    st::WriteFileBytes(file, Le32(0x7FFFFFFF));
    EXPECT_EQ(Increment(), INT32_MIN);
    st::WriteFileBytes(file, Le32(0xFFFFFFFF));
    EXPECT_EQ(Increment(), 0);
}

// A counter that stays held by someone else cannot be written: 0, not the
// value a blind rewrite would hand out twice.
TEST_F(CounterFileTest, CounterHeldThroughoutGivesZeroAndKeepsTheFile) {
    st::WriteFileBytes(file, Le32(7));
    // Share mode 0 makes every other open of the file fail until this handle is closed, even from
    // the same process.
    HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Increment(), 0);
    // Must come before the read below, which could not open the file while it is held and would
    // yield an empty string.
    CloseHandle(holder);
    EXPECT_EQ(st::ReadFileBytes(file), Le32(7));
}

TEST_F(CounterFileTest, CounterThatCannotBeOpenedGivesZero) {
    EXPECT_EQ(IncrementCounterFile(dir.path().c_str(), L""), 0);  // the folder itself
    // A missing file is created, but a missing folder is not.
    EXPECT_EQ(IncrementCounterFile(dir.File(L"absent").c_str(), L"plg"), 0);
}

TEST_F(CounterFileTest, WaitsForAnotherHolderInsteadOfFailing) {
    st::WriteFileBytes(file, Le32(10));
    HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The thread takes over closing the handle. The increment starts while the file is still
    // locked and has to keep trying for about 100 ms; giving up at once would return 0 instead of
    // 11.
    HANDLE release = ts::StartThread([holder] {
        Sleep(100);
        CloseHandle(holder);
    });
    EXPECT_EQ(Increment(), 11);
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
}

// Each child draws 150 numbers from one counter. 300 distinct values with minimum 1 and maximum
// 300 can only be 1 to 300 without a gap, so a lost update, a repeat or a failed increment (0)
// shows up.
TEST_F(CounterFileTest, TwoProcessesNeverGetTheSameNumber) {
    const int times = 150;
    std::vector<HANDLE> children;
    for (const wchar_t* out : {L"a.txt", L"b.txt"})
        children.push_back(ts::StartChild("count_up", {dir.path(), L"plg", std::to_wstring(times), dir.File(out)}));
    for (HANDLE child : children) {
        ASSERT_NE(child, nullptr);
        WaitForSingleObject(child, 60000);
        CloseHandle(child);
    }
    std::set<int> seen;
    for (const wchar_t* out : {L"a.txt", L"b.txt"}) {
        std::ifstream in(dir.File(out).c_str());
        int v;
        while (in >> v) EXPECT_TRUE(seen.insert(v).second) << "duplicate " << v;
    }
    EXPECT_EQ(seen.size(), 2u * times);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 2 * times);
}

class FileSizeTest : public ::testing::Test {
protected:
    // Makes a file of the given size by moving its end, without writing the contents, so sizes of
    // several GiB need no long write. The handle is closed before returning because it shares
    // nothing.
    std::wstring Sparse(const wchar_t* name, uint64_t size) {
        const std::wstring path = dir.File(name);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(size);
        EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(h));
        CloseHandle(h);
        return path;
    }
    ts::TempDir dir;
};

TEST_F(FileSizeTest, SizesOfFilesFoldersAndMissingPaths) {
    EXPECT_EQ(QueryFileSize(Sparse(L"five", 5).c_str()), 5u);
    EXPECT_EQ(QueryFileSize(Sparse(L"empty", 0).c_str()), 0u);
    EXPECT_EQ(QueryFileSize(dir.path().c_str()), 0u);
    EXPECT_EQ(QueryFileSize(dir.File(L"absent").c_str()), 0u);
    EXPECT_EQ(QueryFileSize(nullptr), 0u);
}

// The result has 32 bits, so larger sizes must saturate. Taking just the low half would give 0 for
// 4 GiB and 8 GiB, and 7 for 4 GiB + 7. One byte under 4 GiB is exactly 0xFFFFFFFF, the same value
// as the cap.
TEST_F(FileSizeTest, FilesOfFourGibibytesOrMoreDoNotReadAsEmpty) {
    EXPECT_EQ(QueryFileSize(Sparse(L"4g", 4ull << 30).c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(QueryFileSize(Sparse(L"8g", 8ull << 30).c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(QueryFileSize(Sparse(L"4g7", (4ull << 30) + 7).c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(QueryFileSize(Sparse(L"under", (4ull << 30) - 1).c_str()), 0xFFFFFFFFu);
}

// Reverses the name coding: four characters carry 6 bits each, giving 24 bits or three bytes, high
// byte first. Alphabet positions 1, 2, 3, 4 make 0x0420C4, so 04 20 C4. An incomplete last group
// is ignored.
std::vector<uint8_t> DecodeName(const std::wstring& name) {
    const std::wstring alphabet = fixed::kHashAlphabet;
    std::vector<uint8_t> bytes;
    for (size_t g = 0; g + 4 <= name.size(); g += 4) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = v << 6 | static_cast<uint32_t>(alphabet.find(name[g + k]));
        bytes.push_back(static_cast<uint8_t>(v >> 16));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

// The parameter is the number of groups: n groups are 4n characters made from 3n hash bytes.
class HashNameTest : public ::testing::TestWithParam<int> {};

TEST_P(HashNameTest, NameIsTheHashInTheSystemAlphabet) {
    const int n = GetParam();
    const wchar_t* text = L"https://www.youtube.com/watch?v=abc";
    // One element more than name and terminator need, filled with a marker. For n = 1 the name
    // takes 0 to 3, the terminator 4, and element 5 must keep its '#'.
    std::vector<wchar_t> out(4 * n + 2, L'#');
    MakeHashName(out.data(), text, n);
    const std::wstring name(out.data());
    ASSERT_EQ(name.size(), static_cast<size_t>(4 * n));
    EXPECT_EQ(out[4 * n + 1], L'#');  // nothing written past the terminator
    EXPECT_EQ(name.find_first_not_of(fixed::kHashAlphabet), std::wstring::npos);

    // The hash covers the UTF-16 bytes of the text without its terminator, hence length times two.
    std::vector<uint8_t> hash(3 * n);
    HashData(reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text)), static_cast<DWORD>(wcslen(text) * 2), hash.data(),
             3 * n);
    EXPECT_EQ(DecodeName(name), hash);
}

INSTANTIATE_TEST_SUITE_P(Lengths, HashNameTest, ::testing::Values(1, 15, 16, 85));

// Names worked out apart from the code: the platform's HashData bytes of the
// text's UTF-16 bytes, put through the alphabet by hand, 6 bits at a time.
struct HashNameCase {
    const wchar_t* text;
    int groups;
    const wchar_t* name;
};

// The decoding test takes its alphabet from fixed::kHashAlphabet, so a changed alphabet could
// still pass there. These literal names would expose it.
class HashNameGolden : public ::testing::TestWithParam<HashNameCase> {};

TEST_P(HashNameGolden, GivesTheFixedName) {
    const HashNameCase& c = GetParam();
    // Room for 16 groups and the terminator; a table row with more groups needs a larger buffer.
    wchar_t out[4 * 16 + 1];
    MakeHashName(out, c.text, c.groups);
    EXPECT_STREQ(out, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HashNameGolden,
    ::testing::Values(HashNameCase{L"https://www.youtube.com/watch?v=abc", 1, L"_vRo"},
                      HashNameCase{L"https://www.youtube.com/watch?v=abc", 4, L"_vRo6abW2_w37tek"},
                      HashNameCase{L"https://www.youtube.com/watch?v=abc", 16,
                                   L"_vRo6abW2_w37tekTCZNEVdsZedRbfhkqK2rxI_LseN5MtgxphYBiXOqQ0y-8mXc"},
                      HashNameCase{L"C:\\clips\\a.mp4", 4, L"eiHBlBcMaSrTWTow"},
                      HashNameCase{L"C:\\clips\\a.mp4", 16,
                                   L"eiHBlBcMaSrTWTowjxy08wpt0aJ_9xbcop_BTkugFcboyythr_XWbjF97J5enbUd"}));

TEST(HashNameTest, SameTextSameNameOtherTextOtherName) {
    wchar_t a[65], b[65], c[65];
    MakeHashName(a, L"C:\\clips\\a.mp4", 16);
    MakeHashName(b, L"C:\\clips\\a.mp4", 16);
    MakeHashName(c, L"C:\\clips\\b.mp4", 16);
    EXPECT_STREQ(a, b);
    EXPECT_STRNE(a, c);
}

TEST(VolumeSerialTest, SerialOfTheWindowsDrive) {
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // Cuts the folder path down to its drive root, such as C:\Windows to C:\, the form
    // GetVolumeInformationW expects.
    PathStripToRootW(windows);
    DWORD expected = 0;
    ASSERT_TRUE(GetVolumeInformationW(windows, nullptr, 0, &expected, nullptr, nullptr, nullptr, 0));
    // Starts at a non-zero pattern so that an output left unwritten does not look like a zero
    // serial.
    uint32_t serial = 0x12345678;
    EXPECT_TRUE(GetSystemVolumeSerial(&serial));
    EXPECT_EQ(serial, expected);
}

}  // namespace
