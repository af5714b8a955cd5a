/*
 * Checks the child token codec in both directions against the committed table, and then the
 * properties its users depend on. A record of 96 bytes becomes 32 groups of three bytes, each
 * written as four symbols, under a key made from a volume serial. Further tests cover how a
 * changed byte or serial spreads, which text counts as a token, and whether a token can serve as a
 * command-line argument and a mutex name. The last ones cover the rule for module names, which a
 * record carries in a field of limited size.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "ArgumentArray.h"
#include "ChildToken.h"
#include "GoldenTokens.h"
#include "Handles.h"
#include "TestSupport.h"

namespace {

class GoldenTokenTest : public testing::TestWithParam<GoldenToken> {};

// Encode has to write the terminator as well, as the result is compared as a string; hence the one
// extra unit in the buffer.
TEST_P(GoldenTokenTest, EncoderWritesTheCommittedToken) {
    const GoldenToken& g = GetParam();
    wchar_t out[token::kLength + 1];
    token::Encode(GoldenRecord(g), token::KeyFromSerial(g.serial), out);
    EXPECT_EQ(std::wstring(out), std::wstring(g.token));
}

TEST_P(GoldenTokenTest, DecoderReadsTheCommittedRecord) {
    const GoldenToken& g = GetParam();
    ASSERT_TRUE(token::IsTokenText(g.token));
    LaunchRecord r;
    // The fill makes any byte that Decode leaves unwritten show up as "cc" in the hex comparison.
    memset(&r, 0xCC, sizeof r);
    token::Decode(g.token, token::KeyFromSerial(g.serial), &r);
    EXPECT_EQ(RecordHex(r), std::string(g.recordHex));
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenTokenTest, testing::ValuesIn(kGoldenTokens),
                         [](const testing::TestParamInfo<GoldenToken>& info) { return std::string(info.param.name); });

// Letters, digits, '-' and '_' make exactly 64 characters, so 64 distinct symbols from that set
// use each one once. A repeated symbol could not be decoded to a single value. The order matters
// too, and the comparison with the committed string pins it.
TEST(ChildToken, AlphabetIsTheCommittedOneOf64DistinctSafeSymbols) {
    EXPECT_STREQ(token::kAlphabet, kGoldenAlphabet);
    EXPECT_EQ(token::kMixingConstant, kGoldenMixingConstant);
    std::set<char> seen(token::kAlphabet, token::kAlphabet + 64);
    EXPECT_EQ(seen.size(), 64u);
    for (char c : seen) {
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
    }
}

// Keys worked out by hand: the serial's two halves and the mixing constant
// 0x6B2D, exclusive-or'ed.
TEST(ChildToken, KeyFromSerialGivesTheFixedKeys) {
    // For 0x12345678: 0x1234 ^ 0x5678 = 0x444C, and 0x444C ^ 0x6B2D = 0x2F61. Equal halves cancel
    // out, which is why 0x00000000 and 0xFFFFFFFF share a key: different serials need not give
    // different keys.
    const struct {
        uint32_t serial;
        uint16_t key;
    } cases[] = {{0x43000000, 0x282D}, {0x00000000, 0x6B2D}, {0xFFFFFFFF, 0x6B2D},
                 {0x12345678, 0x2F61}, {0xDEADBEEF, 0x0B6F}, {0x0000ABCD, 0xC0E0}};
    for (const auto& c : cases) EXPECT_EQ(token::KeyFromSerial(c.serial), c.key) << std::hex << c.serial;
}

TEST(ChildToken, OneChangedByteChangesItsGroupAndEveryLaterGroup) {
    const LaunchRecord base = GoldenRecord(kGoldenTokens[1]);
    const uint16_t key = token::KeyFromSerial(0x43000000);
    wchar_t a[token::kLength + 1], b[token::kLength + 1];
    token::Encode(base, key, a);
    // These bytes fall in groups 0, 4, 16 and 31. For byte 13 the first 16 symbols must stay the
    // same and symbols 16 to 19 must change as a block.
    for (int at : {0, 13, 50, 95}) {
        LaunchRecord changed = base;
        reinterpret_cast<uint8_t*>(&changed)[at] ^= 0x01;
        token::Encode(changed, key, b);
        const int group = at / 3;
        EXPECT_EQ(std::wstring(a, 4 * group), std::wstring(b, 4 * group)) << "byte " << at;
        EXPECT_NE(std::wstring(a + 4 * group, 4), std::wstring(b + 4 * group, 4)) << "byte " << at;
        // Of the four positions only byte 0 begins a group, so the loop below runs for that one
        // alone.
        if (at % 3 == 0) {  // the key steps with the group's first byte
            for (int g = group + 1; g < token::kGroups; ++g) {
                EXPECT_NE(std::wstring(a + 4 * g, 4), std::wstring(b + 4 * g, 4)) << "byte " << at << " group " << g;
            }
        }
    }
}

// A wrong key shows only in the decoded bytes, so a caller cannot learn from decoding itself that
// a token belongs to another volume.
TEST(ChildToken, AnotherVolumeSerialDecodesToOtherBytesWithoutError) {
    const GoldenToken& g = kGoldenTokens[2];
    LaunchRecord r;
    token::Decode(g.token, token::KeyFromSerial(g.serial + 1), &r);
    EXPECT_NE(RecordHex(r), std::string(g.recordHex));
}

// The path is longer than 128 characters, so it is its ':' and '\' that rule it out, not its
// length. Text after the 128th symbol does not count, so a caller that needs an exact length must
// check that separately.
TEST(ChildToken, TokenTextNeedsAll128SymbolsInTheAlphabet) {
    const std::wstring good = kGoldenTokens[0].token;
    EXPECT_TRUE(token::IsTokenText(good.c_str()));
    EXPECT_TRUE(token::IsTokenText((good + L"tail after 128 is not read\\").c_str()));
    EXPECT_FALSE(token::IsTokenText(good.substr(0, 127).c_str()));
    std::wstring path = L"C:\\" + std::wstring(200, L'a') + L".mp4";
    EXPECT_FALSE(token::IsTokenText(path.c_str()));
    std::wstring blank = good;
    blank[64] = L' ';
    EXPECT_FALSE(token::IsTokenText(blank.c_str()));
    EXPECT_FALSE(token::IsTokenText(nullptr));
}

// A blank or a quote in a token could split or change the argument, and a backslash is not allowed
// within a mutex name. The prefix and the 128 symbols together must also stay within the length
// Windows allows for such names.
TEST(ChildToken, IsOneCommandLineArgumentAndAValidMutexName) {
    for (const GoldenToken& g : kGoldenTokens) {
        const std::wstring line = L"\"C:\\some dir\\orvnview.exe\" " + std::wstring(g.token);
        {
            ArgumentArray args(line.c_str());
            ASSERT_NE(args.argv, nullptr);
            ASSERT_EQ(args.argc, 2) << g.name;
            EXPECT_EQ(std::wstring(args.argv[1]), std::wstring(g.token));
        }
        // Mutex names are global here: the name gets this test's own prefix.
        const std::wstring name = ts::UniqueName(L"m") + g.token;
        UniqueHandle mutex(CreateMutexW(nullptr, TRUE, name.c_str()));
        EXPECT_TRUE(mutex) << g.name << " error " << GetLastError();
    }
}

struct ModuleNameCase {
    const char* name;
    bool safe;
};

class ModuleNameTest : public testing::TestWithParam<ModuleNameCase> {};

TEST_P(ModuleNameTest, OnlyShortPlainNamesPickAModule) {
    EXPECT_EQ(IsSafeModuleName(GetParam().name), GetParam().safe) << GetParam().name;
}

// The limit is 20 characters. Dots, colons, slashes and blanks are refused, so a name cannot carry
// a path or an extension of its own, and the last case shows that letters outside ASCII are
// refused too.
INSTANTIATE_TEST_SUITE_P(Table, ModuleNameTest,
                         testing::Values(ModuleNameCase{"tbchild", true}, ModuleNameCase{"a", true},
                                         ModuleNameCase{"Player-2_x", true},
                                         ModuleNameCase{"abcdefghijklmnopqrst", true},   // 20
                                         ModuleNameCase{"abcdefghijklmnopqrstu", false},  // 21
                                         ModuleNameCase{"", false}, ModuleNameCase{"..\\evil", false},
                                         ModuleNameCase{"C:", false}, ModuleNameCase{"a.dll", false},
                                         ModuleNameCase{"sub/dir", false}, ModuleNameCase{"with space", false},
                                         ModuleNameCase{"\xE9t\xE9", false}));

// The size argument bounds the read. With 21 letters and no terminator the name is refused; with a
// zero in the last place the same field holds 20 letters, the longest name accepted.
TEST(ModuleName, ReadsNoFurtherThanTheRecordField) {
    char field[21];
    memset(field, 'a', sizeof field);  // no terminator within the field
    EXPECT_FALSE(IsSafeModuleName(field, sizeof field));
    field[20] = '\0';
    EXPECT_TRUE(IsSafeModuleName(field, sizeof field));
    EXPECT_FALSE(IsSafeModuleName(nullptr));
}

}  // namespace
