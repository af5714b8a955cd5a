/*
 * Checks that the archive reader returns what the packer stored, and that damaged or oversized
 * fields make an entry absent. Most tests pack a few entries in memory, sometimes alter bytes
 * through EntryAt or the header, open the result with OpenMemory and fetch entries through Read.
 * One archive is written out by hand, so that an error shared by packer and reader cannot hide.
 * The last test opens archives from the running module's resources.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FixedTexts.h"
#include "ResourceArchiveFormat.h"
#include "ResourceArchivePack.h"
#include "cResourceArchive.h"

namespace {

// Lets unique_ptr release a buffer from ReadEntry with FreeArchiveBuffer instead of delete, on
// every way out of Read.
struct BufferFree {
    void operator()(void* p) const { FreeArchiveBuffer(p); }
};
using Buffer = std::unique_ptr<void, BufferFree>;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Even an empty entry list packs to a bare header, so an empty vector means that packing failed,
// and the error text is shown.
std::vector<uint8_t> Pack(const std::vector<ArchivePackEntry>& entries) {
    std::string error;
    std::vector<uint8_t> archive = PackArchive(entries, &error);
    EXPECT_FALSE(archive.empty()) << error;
    return archive;
}

// Turns an entry into a string, with a marker text for a null buffer so that absent and empty stay
// apart. The odd starting size would give a wrong length if ReadEntry returned a buffer without
// setting it. Each buffer found is also checked for 16-byte alignment.
std::string Read(const cResourceArchive& a, const char* name, bool* found = nullptr) {
    uint32_t size = 0xDEAD;
    Buffer b(a.ReadEntry(name, &size));
    if (found) *found = b != nullptr;
    if (!b) return "<absent>";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.get()) % 16, 0u);
    return std::string(static_cast<const char*>(b.get()), size);
}

// The entry table follows the header directly, so entry i lies i entries past it. The pointer goes
// into the vector's own storage: writes change the archive in place, and resizing the vector would
// leave the pointer dangling.
ArchiveEntry* EntryAt(std::vector<uint8_t>& archive, int i) {
    return reinterpret_cast<ArchiveEntry*>(archive.data() + sizeof(ArchiveHeader) + i * sizeof(ArchiveEntry));
}

// A text that deflates well, so its entry is stored compressed.
std::string Compressible(size_t n) {
    std::string s;
    while (s.size() < n) s += "<div class=\"item\">sample</div>\n";
    // Whole copies of the line are appended until there is enough, then the text is cut to exactly
    // n; for n = 0 it is empty.
    return s.substr(0, n);
}

// An archive built by hand, byte by byte, apart from the packer: header
// {2 entries, data at 31}; two 12-byte entries {key, seed byte, name length,
// name step, stored word = length << 8, plain length}; the names "ab" and
// "c" with byte j XOR j XOR key; then each entry's word XOR MixWord of the
// seed read as key | seed byte << 8 | length << 16 | step << 24 (0x0202115A
// and 0x01013CA5), worked out apart from the code.
const uint8_t kHandBuilt[] = {
    0x02, 0x00, 0x1F, 0x00,                                                  // header
    0x5A, 0x11, 0x02, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // "ab", 4 bytes
    0xA5, 0x3C, 0x01, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // "c", 4 bytes
    0x3B, 0x39, 0xC6,                                                        // the names
    0xE2, 0x52, 0x92, 0xF5,                                                  // "hi!!"
    0xE2, 0xE2, 0x26, 0x8B,                                                  // "ok.."
};

// The first name byte decodes as 0x3B XOR 0 XOR 0x5A = 0x61, which is "a", and the next as 0x39
// XOR 1 XOR 0x5A = 0x62, "b". The plain length is 0 in both entries, yet four bytes come back: for
// data stored uncompressed the length comes from the stored word.
TEST(ResourceArchive, ReadsAnArchiveBuiltByHand) {
    cResourceArchive a;
    a.OpenMemory(kHandBuilt, sizeof kHandBuilt);
    EXPECT_EQ(Read(a, "ab"), "hi!!");
    EXPECT_EQ(Read(a, "c"), "ok..");
    // Tries a beginning, an ending, a longer name and another letter case of the stored names.
    // found starts as true, so Read has to clear it.
    for (const char* other : {"a", "b", "abc", "C"}) {
        bool found = true;
        Read(a, other, &found);
        EXPECT_FALSE(found) << other;
    }
}

struct RoundTripCase {
    size_t length;
    bool compress;
};

class ArchiveRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The one-byte entry in front makes the tested entry start one byte into the data area instead of
// at its beginning.
TEST_P(ArchiveRoundTripTest, EntryComesBackWithItsOwnLength) {
    const std::string data = Compressible(GetParam().length);
    std::vector<uint8_t> archive =
        Pack({{"before", Bytes("x"), false}, {"page/main.htm", Bytes(data), GetParam().compress}});
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "page/main.htm"), data);
    EXPECT_EQ(Read(a, "before"), "x");
}

// Data is scrambled in four-byte words, so the lengths fall on and around a multiple of four: 4097
// leaves one byte over and 100003 leaves three.
INSTANTIATE_TEST_SUITE_P(Lengths, ArchiveRoundTripTest,
                         ::testing::Values(RoundTripCase{0, false}, RoundTripCase{1, false}, RoundTripCase{3, false},
                                           RoundTripCase{4, false}, RoundTripCase{5, false},
                                           RoundTripCase{4097, false}, RoundTripCase{4097, true},
                                           RoundTripCase{100003, true}));

TEST(ResourceArchiveTest, CompressibleEntriesAreStoredCompressedAndScrambled) {
    const std::string data = Compressible(5000);
    std::vector<uint8_t> archive = Pack({{"smpls", Bytes(data), true}});
    EXPECT_TRUE(archive::IsCompressed(*EntryAt(archive, 0)));
    EXPECT_LT(archive.size(), data.size());
    const std::string raw(archive.begin(), archive.end());
    EXPECT_EQ(raw.find("smpls"), std::string::npos);

    // Packed again without compression, so that it must be the scrambling, not deflate, that hides
    // the text.
    std::vector<uint8_t> plain = Pack({{"smpls", Bytes(data), false}});
    const std::string rawPlain(plain.begin(), plain.end());
    EXPECT_EQ(rawPlain.find("sample"), std::string::npos);
}

TEST(ResourceArchiveTest, NamesMatchExactlyAndTheFirstOfTwoWins) {
    // The two entries named "smpls" differ in content and in compression, so taking the wrong one
    // would be noticed.
    std::vector<uint8_t> archive =
        Pack({{"Smpls", Bytes("upper"), false}, {"smpls", Bytes("first"), false}, {"smpls", Bytes("second"), true}});
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "smpls"), "first");
    EXPECT_EQ(Read(a, "Smpls"), "upper");
    EXPECT_EQ(Read(a, "SMPLS"), "<absent>");
    EXPECT_EQ(Read(a, "smpl"), "<absent>");
    EXPECT_EQ(Read(a, ""), "<absent>");
    EXPECT_EQ(Read(a, nullptr), "<absent>");
}

// An entry of length 0 still yields a buffer that is not null, and this is how callers can tell it
// from a missing name.
TEST(ResourceArchiveTest, EmptyEntryIsAnEmptyBufferNotAbsent) {
    std::vector<uint8_t> archive = Pack({{"empty", {}, true}});
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    bool found = false;
    EXPECT_EQ(Read(a, "empty", &found), "");
    EXPECT_TRUE(found);
}

TEST(ResourceArchiveTest, EntryThatDoesNotInflateCompletelyIsAbsent) {
    const std::string data = Compressible(3000);
    std::vector<uint8_t> archive = Pack({{"short", Bytes(data), true}, {"ok", Bytes(data), true}});
    // The altered plain length tests inflation only if the packer really stored this entry
    // compressed.
    ASSERT_TRUE(archive::IsCompressed(*EntryAt(archive, 0)));
    EntryAt(archive, 0)->plainLength = 2999;  // stated length too small
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "short"), "<absent>");
    // The damage stays with its own entry; the next one still reads whole.
    EXPECT_EQ(Read(a, "ok"), data);
}

TEST(ResourceArchiveTest, DamagedCompressedDataIsAbsent) {
    const std::string data = Compressible(3000);
    std::vector<uint8_t> archive = Pack({{"e", Bytes(data), true}});
    const size_t dataOffset = reinterpret_cast<ArchiveHeader*>(archive.data())->dataOffset;
    // With a single entry its stored bytes start at dataOffset, and XOR with a nonzero value is
    // sure to change the byte.
    archive[dataOffset + 6] ^= 0x5A;
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "e"), "<absent>");
}

TEST(ResourceArchiveTest, EntriesPastTheEndOfTheResourceAreAbsent) {
    std::vector<uint8_t> archive = Pack({{"a", Bytes("first entry"), false}, {"b", Bytes(std::string(64, 'b')), false}});
    cResourceArchive a;
    // Leaves 60 of the 64 bytes of "b", while "a" still lies wholly inside.
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size() - 4));  // cut into "b"
    EXPECT_EQ(Read(a, "a"), "first entry");
    EXPECT_EQ(Read(a, "b"), "<absent>");

    // The length sits above the low eight bits, so this states 0xFFFFFF bytes. Entries hold no
    // offset of their own: data positions follow from the lengths before them, so "b" is lost
    // together with "a".
    EntryAt(archive, 0)->storedWord = 0xFFFFFF00u;  // a stated length beyond the resource
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "a"), "<absent>");
    EXPECT_EQ(Read(a, "b"), "<absent>");
}

TEST(ResourceArchiveTest, NamesOutsideTheNameAreaAreNotRead) {
    std::vector<uint8_t> archive = Pack({{"aa", Bytes("1"), false}, {"bb", Bytes("2"), false}});
    // The step tells where the next name begins, so "aa" itself is still found.
    EntryAt(archive, 0)->nameStep = 200;  // the second name would lie in the data area
    cResourceArchive a;
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_EQ(Read(a, "aa"), "1");
    EXPECT_EQ(Read(a, "bb"), "<absent>");
}

TEST(ResourceArchiveTest, HeaderThatDoesNotFitLeavesTheReaderEmpty) {
    std::vector<uint8_t> archive = Pack({{"a", Bytes("x"), false}});
    auto* header = reinterpret_cast<ArchiveHeader*>(archive.data());
    cResourceArchive a;
    header->dataOffset = static_cast<uint16_t>(archive.size() + 1);
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_TRUE(a.empty());
    // The table alone would need 5000 * 12 = 60000 bytes. dataOffset is set back within the
    // archive so that the count is what fails.
    header->entryCount = 5000;  // a table longer than the data offset allows
    header->dataOffset = static_cast<uint16_t>(archive.size());
    a.OpenMemory(archive.data(), static_cast<uint32_t>(archive.size()));
    EXPECT_TRUE(a.empty());
    // Three bytes are fewer than the four-byte header.
    a.OpenMemory(archive.data(), 3);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(Read(a, "a"), "<absent>");
}

TEST(ResourceArchiveTest, PackerRejectsWhatTheFormatCannotHold) {
    std::string error;
    // A name's length is held in one byte, so 255 is the longest that fits.
    EXPECT_TRUE(PackArchive({{std::string(256, 'n'), {}, false}}, &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(PackArchive({{"", {}, false}}, &error).empty());
    EXPECT_EQ(PackArchive({}, &error).size(), sizeof(ArchiveHeader));
}

TEST(ResourceArchiveTest, ModuleArchivesOpenByIdAndAMissingOneIsEmpty) {
    // A null name gives the handle of the running executable, so the archives must be linked into
    // the test program itself.
    HMODULE self = GetModuleHandleW(nullptr);
    cResourceArchive primary;
    primary.Open(fixed::kArchivePrimary, self);
    const std::string samples = Read(primary, fixed::kEntrySamples);
    EXPECT_NE(samples.find("[YPL]"), std::string::npos) << samples;

    cResourceArchive secondary;
    secondary.Open(fixed::kArchiveSecondary, self);  // the library page
    EXPECT_NE(Read(secondary, "library.html").find("<html"), std::string::npos);
    EXPECT_EQ(Read(secondary, fixed::kEntrySamples), "<absent>");

    cResourceArchive missing;
    missing.Open(283, self);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(Read(missing, fixed::kEntrySamples), "<absent>");
}

}  // namespace
