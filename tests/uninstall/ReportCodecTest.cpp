// The report's encoding, packing, identifier and texts, against values
// computed outside this code (ReportGolden.inc, make_report_golden.py) and
// against the tests' own decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "MachineId.h"
#include "PackPayload.h"
#include "ReportCodec.h"
#include "ReportDecoder.h"
#include "ReportTexts.h"

namespace {

#include "ReportGolden.inc"

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ReportAlphabet, IsTheReceiversAndUrlSafe) {
    const std::string alphabet = report::ReportAlphabet();
    EXPECT_EQ(alphabet, kGoldenAlphabet);
    // A set drops duplicates, so 64 entries in it mean that no symbol stands for two values.
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 64u);
    for (char c : alphabet) {
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
    }
}

TEST(EncodePayload, MatchesTheIndependentEncoder) {
    for (const GoldenEncoding& g : kGoldenEncodings) {
        EXPECT_EQ(report::EncodePayload(g.data.data(), g.data.size(), g.compressed), g.text)
            << g.name << (g.compressed ? " compressed" : "");
    }
}

// Two header bytes, the data and the pad together fill whole groups of three bytes, and each group
// becomes four symbols. For 2 bytes of data that is 2 + 2 + 2 = 6 bytes, so two groups and 8
// symbols.
TEST(EncodePayload, GroupsAndPadFollowTheLength) {
    struct Case {
        size_t n;
        size_t chars;
        unsigned pad;
    };
    // 20 bytes: 8 groups, pad 2; 0 bytes: 1 group, pad 1; 1 byte: pad 0.
    for (const Case& c : {Case{20, 32, 2}, Case{0, 4, 1}, Case{1, 4, 0}, Case{2, 8, 2}, Case{4, 8, 0}}) {
        std::vector<uint8_t> data(c.n, 0x5A);
        const std::string text = report::EncodePayload(data.data(), data.size(), false);
        EXPECT_EQ(text.size(), c.chars) << c.n;
        const rt::Decoded d = rt::DecodePayload(text, kGoldenAlphabet);
        ASSERT_TRUE(d.ok) << c.n;
        EXPECT_EQ(d.bytes, data);
        // The pad count sits in the low bits of the second header byte.
        const unsigned third = static_cast<unsigned>(strchr(kGoldenAlphabet, text[2]) - kGoldenAlphabet);
        // The third symbol holds bits 11 to 6 of the 24-bit group, and the second header byte
        // holds bits 15 to 8. The low two bits of that byte are therefore bits 3 and 2 of the
        // symbol, hence the shift by two.
        EXPECT_EQ((third >> 2) & 3, c.pad) << c.n;
    }
}

TEST(EncodePayload, AChangedSymbolFailsTheCheck) {
    const std::vector<uint8_t> data = Bytes("l=de-DE");
    std::string text = report::EncodePayload(data.data(), data.size(), false);
    // The replacement is another symbol of the same alphabet, so the text still turns into bytes
    // and the failure has to come from the check register. Symbol 6 lies in the second group,
    // behind the header, so it is data that changes.
    text[6] = text[6] == kGoldenAlphabet[0] ? kGoldenAlphabet[1] : kGoldenAlphabet[0];
    EXPECT_FALSE(rt::DecodePayload(text, kGoldenAlphabet).ok);
}

// The inputs include the empty text and one of 255 characters, the longest a payload may be. The
// decoder inflates by itself when the header's compressed bit is set, so the bytes can be compared
// with the input directly.
TEST(PackPayload, CompressedTextsInflateBackWhole) {
    for (const std::string& text : {std::string("l=en-US"), std::string(""), std::string(255, 'x'),
                                    std::string("0123456789abcdef|2|1|10|OrvnVideo|3.4.5")}) {
        const std::string packed = report::PackPayload(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true);
        ASSERT_FALSE(packed.empty()) << text;
        const rt::Decoded d = rt::DecodePayload(packed, kGoldenAlphabet);
        ASSERT_TRUE(d.ok) << text;
        EXPECT_TRUE(d.compressed);
        EXPECT_EQ(d.bytes, Bytes(text));
    }
}

// Pins the exact text: 7 data bytes and 2 header bytes make 9, so there is no pad and the result
// has 12 symbols.
TEST(PackPayload, WithoutCompressionIsThePlainEncoding) {
    const std::vector<uint8_t> data = Bytes("l=en-US");
    EXPECT_EQ(report::PackPayload(data.data(), data.size(), false), "fta7JrAnuA4J");
}

TEST(DeflateRaw, AStreamThatDoesNotEndGivesNothing) {
    // Text that does not compress to three bytes: deflate stops short of its end.
    std::string text;
    // 7919 leaves 15 when divided by 26, so the letters run a, p, e and so on, through all 26
    // before they repeat.
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_TRUE(report::DeflateRaw(data, text.size(), 3).empty());
    // With DeflateBound as the capacity the same input reaches the end of its stream, which shows
    // that the empty result above came from the small limit and not from the text.
    const std::vector<uint8_t> whole = report::DeflateRaw(data, text.size(), report::DeflateBound(text.size()));
    std::vector<uint8_t> inflated;
    ASSERT_TRUE(rt::InflateRaw(whole, &inflated));
    EXPECT_EQ(inflated, Bytes(text));
}

TEST(MachineId, GuidTextsOfTheRightLengthAreParsed) {
    struct Case {
        const wchar_t* text;
        uint32_t words[4];
    };
    const Case cases[] = {
        {L"19708b93-2724-4662-8712-753cebaeb0aa", {0x19708b93, 0x27244662, 0x8712753c, 0xebaeb0aa}},
        // Longer texts up to 63 characters: only the first 36 count.
        {L"19708b93-2724-4662-8712-753cebaeb0aa-and-some-more-text-up-to-6",
         {0x19708b93, 0x27244662, 0x8712753c, 0xebaeb0aa}},
        {L"19708b93-2724-4662-8712-753cebaeb0a", {0, 0, 0, 0}},  // 35
        {L"19708b93-2724-4662-8712-753cebaeb0aa-and-some-more-text-up-to-64", {0, 0, 0, 0}},
        {L"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The nines show that a refused text clears the first four words instead of leaving them
        // as they were. The 7 in the fifth word has to survive, because a GUID fills four words
        // only.
        report::MachineId id = {{9, 9, 9, 9, 7}};
        report::MachineIdFromGuidText(c.text, &id);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(id.words[i], c.words[i]) << wcslen(c.text) << " word " << i;
        EXPECT_EQ(id.words[4], 7u);
    }
}

// Four bytes make a word with the lowest byte first: 1, 2, 3, 4 give 0x04030201. Sizes other than
// 16 and 20 are refused, also those just beside them.
TEST(MachineId, FilesOfSixteenAndTwentyBytes) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    report::MachineId id = {};
    ASSERT_TRUE(report::MachineIdFromFile(bytes, 20, &id));
    EXPECT_EQ(id.words[0], 0x04030201u);
    EXPECT_EQ(id.words[4], 0x14131211u);
    ASSERT_TRUE(report::MachineIdFromFile(bytes, 16, &id));
    EXPECT_EQ(id.words[3], 0x100f0e0du);
    // The same id still held 0x14131211 here from the 20-byte file, so a 16-byte file must write
    // the fifth word too and not leave the old one.
    EXPECT_EQ(id.words[4], 0x04040404u);
    for (size_t n : {0u, 15u, 17u, 21u}) EXPECT_FALSE(report::MachineIdFromFile(bytes, n, &id)) << n;
}

TEST(MachineId, RandomWordMatchesTheIndependentMix) {
    for (const GoldenMix& g : kGoldenMixes) EXPECT_EQ(report::MixRandomWord(g.r), g.word);
}

// Five words are 20 bytes; with 2 header bytes and a pad of 2 that is 24 bytes, or 32 symbols. The
// words go out lowest byte first, so 0x19708b93 becomes 93 8b 70 19.
TEST(MachineId, TextIsThirtyTwoSymbolsThatDecodeToTheFile) {
    const report::MachineId id = {{0x19708b93, 0x27244662, 0x8712753c, 0xebaeb0aa, 0x209f978d}};
    const std::string text = report::MachineIdText(id);
    EXPECT_EQ(text.size(), 32u);
    const rt::Decoded d = rt::DecodePayload(text, kGoldenAlphabet);
    ASSERT_TRUE(d.ok);
    const std::vector<uint8_t> expected = {0x93, 0x8b, 0x70, 0x19, 0x62, 0x46, 0x24, 0x27, 0x3c, 0x75,
                                           0x12, 0x87, 0xaa, 0xb0, 0xae, 0xeb, 0x8d, 0x97, 0x9f, 0x20};
    EXPECT_EQ(d.bytes, expected);
}

TEST(ReportTexts, OnlyALoopbackHttpAddressStandsInForTheService) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/r", true},
        {"http://127.0.0.1:1/", true},
        {"http://127.0.0.1/r", false},             // no port
        {"http://127.0.0.1:80@example.com/", false},
        {"http://127.0.0.1.example.com:80/", false},
        {"https://127.0.0.1:443/r", false},
        {"http://127.0.0.1:80/r?x=1", false},
        {"http://localhost:80/r", false},
        {"http://10.0.0.1:80/r", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report::IsLoopbackAddress(c.address), c.loopback) << (c.address ? c.address : "(null)");
        // An address that is refused, null included, gives the service's own address, so
        // ReportAddress has a usable text for each of these cases.
        EXPECT_STREQ(report::ReportAddress(c.address), c.loopback ? c.address : report::kReportServiceAddress);
    }
    // Nothing leaves the machine by default: the reserved domain resolves nowhere.
    const std::string service = report::kReportServiceAddress;
    EXPECT_EQ(service.substr(service.find("//") + 2).find(".invalid/") != std::string::npos, true) << service;
}

// The version is read one byte per part from the top: 0x03040500 gives 3.4.5, and the lowest byte
// is not shown.
TEST(ReportTexts, PayloadsCarryTheFactsInTheirOrder) {
    EXPECT_EQ(report::FormatPayloadA(L"bs-Latn-BA"), L"l=bs-Latn-BA");
    EXPECT_EQ(report::FormatPayloadB("ID32", "101903", 0x03040500), "ID32|2|1|101903|OrvnVideo|3.4.5");
    // Too long for the payload's 255 characters: no payload, no report.
    EXPECT_EQ(report::FormatPayloadA(std::wstring(254, L'x').c_str()), L"");
    // The id's 250 characters and the 23 that follow it make 273, over the limit. In the case
    // above, "l=" and 254 characters make 256, just one too many.
    EXPECT_EQ(report::FormatPayloadB(std::string(250, 'i'), "10", 0x01010100), "");
    EXPECT_EQ(report::FormatReportAddress("http://127.0.0.1:9/r", "AAAA", "BBBB"), "http://127.0.0.1:9/r?a=AAAA&b=BBBB");
}

}  // namespace
