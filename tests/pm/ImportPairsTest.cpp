#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImportPairs.h"
#include "ImportSender.h"

namespace {

using importpairs::Error;
using importpairs::Pair;
using importpairs::Parse;

std::vector<uint16_t> Units(const std::wstring& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

Error ParseUnits(const std::vector<uint16_t>& units, std::vector<Pair>* out) {
    return Parse(units.data(), static_cast<uint32_t>(units.size() * 2), out);
}

// Field A scrambled by hand: 'C' 0x0043 and ':' 0x003A with 0x0016.
TEST(ImportPairs, HandScrambledPairReadsBack) {
    std::vector<uint16_t> units = {0x0055, 0x002C, L'*', L'T', L'i', L'*', 0};
    std::vector<Pair> pairs;
    ASSERT_EQ(ParseUnits(units, &pairs), Error::kNone);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].path, L"C:");
    EXPECT_EQ(pairs[0].title, L"Ti");
}

TEST(ImportPairs, TheSendersPayloadParsesBack) {
    EXPECT_EQ(tb::kSenderScramble, importpairs::kImportScramble) << "the stand-in sender scrambles as the UI side reads";
    std::vector<tb::ImportPair> sent = {{L"C:\\v\\a.mp4", L"first"}, {L"D:\\b.webm", L""}};
    std::vector<wchar_t> payload = tb::ImportPayload(sent);
    std::vector<Pair> got;
    ASSERT_EQ(Parse(payload.data(), static_cast<uint32_t>(payload.size() * 2), &got), Error::kNone);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].path, sent[i].path);
        EXPECT_EQ(got[i].title, sent[i].title);
    }
}

// Paths in the scripts of East Asia, with the units that an earlier value
// turned into the separator (U+4F01) and the terminator (U+4F2B), the
// values around them, a surrogate pair and a name of 259 units.
TEST(ImportPairs, CjkPathsParseBackAsSent) {
    const std::wstring longName = L"C:\\" + std::wstring(256, L'\x4F01');
    const std::vector<tb::ImportPair> sent = {
        {L"C:\\\x4F01\x696D\\\x4F01\x753B.mp4", L"\x4F01\x696D"},    // 企業\企画
        {L"D:\\\x4F2B\x5948\\a.mp4", L"\x4F2B"},
        {L"E:\\\x4F00\x4F02\x4F2A\x4F2C\x4F3D.webm", L"\x4F3D"},
        {L"F:\\\xD55C\xAD6D\xC5B4\\\x3042\x30A2.mp4", L"\xD55C"},  // 한국어\あア
        {L"G:\\\xD83C\xDFAC film.mkv", L"\xD83C\xDFAC"},
        {longName.substr(0, 259), L"long"},
    };
    std::vector<wchar_t> payload = tb::ImportPayload(sent);
    std::vector<Pair> got;
    ASSERT_EQ(Parse(payload.data(), static_cast<uint32_t>(payload.size() * 2), &got), Error::kNone);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].path, sent[i].path) << i;
        EXPECT_EQ(got[i].title, sent[i].title) << i;
    }
}

// No unit that may stand in a path scrambles into the separator or the
// terminator: only the characters Windows forbids in names may.
TEST(ImportPairs, NoPathCharacterScramblesIntoTheSeparatorOrTheTerminator) {
    const std::wstring forbidden = L"<>\"|?*";
    int collisions = 0;
    for (uint32_t u = 32; u <= 0xFFFF; ++u) {
        if (forbidden.find(static_cast<wchar_t>(u)) != std::wstring::npos) continue;
        const uint16_t image = static_cast<uint16_t>(u ^ importpairs::kImportScramble);
        if (image == L'*' || image == 0) ++collisions;
    }
    EXPECT_EQ(collisions, 0);
}

TEST(ImportPairs, EmptyPayloadsGiveNoPairs) {
    // The pair already in the output must be gone after an empty payload: Parse() replaces the
    // contents and does not append.
    std::vector<Pair> pairs = {{L"x", L"y"}};
    EXPECT_EQ(Parse(nullptr, 0, &pairs), Error::kNone);
    EXPECT_TRUE(pairs.empty());
    std::vector<uint16_t> zero = {0, L'a', L'*', L'b', L'*'};
    EXPECT_EQ(ParseUnits(zero, &pairs), Error::kNone);
    EXPECT_TRUE(pairs.empty());
}

// Malformed payloads add nothing, whatever came before the fault.
TEST(ImportPairs, MalformedPayloadsAreRejectedWhole) {
    const std::wstring a259(259, L'a'), a260(260, L'a');
    struct Case {
        const char* what;
        std::wstring text;
        Error expected;
        size_t pairs;
    } cases[] = {
        {"fields of 259 units", a259 + L"*" + a259 + L"*", Error::kNone, 1},
        {"field A of 260 units", a260 + L"*b*", Error::kFieldTooLong, 0},
        {"field B of 260 units", L"a*" + a260 + L"*", Error::kFieldTooLong, 0},
        {"long field after a good pair", L"a*b*" + a260 + L"*b*", Error::kFieldTooLong, 0},
        {"field B without its asterisk", L"a*b*c*d", Error::kUnterminated, 0},
        {"no field B", L"a*b*c*", Error::kUnterminated, 0},
        {"field A without its asterisk", L"abc", Error::kUnterminated, 0},
        {"an empty field A", L"*no path*", Error::kEmptyPath, 0},
        {"an empty field A after a good pair", L"a*b**no path*", Error::kEmptyPath, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> units = Units(c.text);
        units.push_back(0);
        std::vector<Pair> pairs;
        EXPECT_EQ(ParseUnits(units, &pairs), c.expected) << c.what;
        EXPECT_EQ(pairs.size(), c.pairs) << c.what;
    }
}

TEST(ImportPairs, NullDataAndOddSizesAreRejected) {
    std::vector<Pair> pairs;
    // A null pointer is an error here because the size is not zero; null with size 0 is an empty
    // payload.
    EXPECT_EQ(Parse(nullptr, 8, &pairs), Error::kNoData);
    std::vector<uint16_t> units = Units(L"a*b*");
    // Seven bytes cut the unit of the last asterisk in half, so the size is refused.
    EXPECT_EQ(Parse(units.data(), 7, &pairs), Error::kOddSize);
    EXPECT_TRUE(pairs.empty());
}

// The payload ends on a page that is followed by an inaccessible one: a
// parser that reads past the byte count faults.
TEST(ImportPairs, ReadsNoFurtherThanTheByteCount) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const DWORD page = si.dwPageSize;
    uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
    struct Case {
        std::wstring text;
        Error expected;
        size_t pairs;
    } cases[] = {
        {L"a*b*", Error::kNone, 1},    // no terminator: the end of the payload ends the text
        {L"a*b*c", Error::kUnterminated, 0},
        {L"a*b", Error::kUnterminated, 0},
    };
    for (const Case& c : cases) {
        const uint32_t bytes = static_cast<uint32_t>(c.text.size() * 2);
        // The text ends exactly where the inaccessible page begins. The 8 bytes of a*b* start at
        // base + page - 8, so reading a fifth unit, for instance to look for a terminator, would
        // fault.
        uint8_t* at = base + page - bytes;
        std::memcpy(at, c.text.data(), bytes);
        std::vector<Pair> pairs;
        EXPECT_EQ(Parse(at, bytes, &pairs), c.expected);
        EXPECT_EQ(pairs.size(), c.pairs);
    }
    VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace
