/*
 * Checks how a path or link is sorted into a source and a media kind, how an extension is found in
 * a path, and how it is looked up in the extension table. Results of ClassifyMedia are compared as
 * the strings that Show makes, so a mismatch prints all four fields as numbers. The file tests
 * work in a temporary folder, while the link and extension tests are driven by value lists. The
 * table is checked against its own rows in several spellings and against a separately written
 * list.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "MediaKind.h"
#include "TestSupport.h"

namespace {

// std::to_string takes the byte fields as integers; streamed directly, a uint8_t would print as a
// character.
std::string Show(const MediaKind& k) {
    return "{" + std::to_string(k.source) + "," + std::to_string(k.media) + "," + std::to_string(k.zero) + "," +
           std::to_string(k.missing) + "}";
}
// Builds the expected side with the zero field at 0, so each comparison made with it checks that
// field as well.
std::string Show(uint8_t s, uint8_t m, uint8_t missing = 0) { return Show(MediaKind{s, m, 0, missing}); }

MediaKind Classify(const std::wstring& text, bool skipCheck = false) {
    MediaKind k;
    // The struct is filled with 0xCC first, so a field that ClassifyMedia leaves unwritten shows
    // up as 204 in the compared string instead of passing by luck.
    std::memset(&k, 0xCC, sizeof k);
    ClassifyMedia(&k, text.c_str(), skipCheck);
    return k;
}

class ClassifyFilesTest : public ::testing::Test {
protected:
    // Creates an empty file and closes it at once: the cases need the name and the file's
    // existence, not its content.
    std::wstring Touch(const wchar_t* name) {
        const std::wstring path = dir.File(name);
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
        return path;
    }
    ts::TempDir dir;
};

TEST_F(ClassifyFilesTest, ExistingMissingAndFolderPaths) {
    EXPECT_EQ(Show(Classify(Touch(L"a.MP4"))), Show(SRC_FILE, MEDIA_VIDEO));
    // A missing file loses its media kind: despite the mp4 name, media is 0 and the missing flag
    // is 1.
    EXPECT_EQ(Show(Classify(dir.File(L"gone.mp4"))), Show(SRC_FILE, 0, 1));
    EXPECT_EQ(Show(Classify(dir.path())), Show(SRC_FOLDER, 0));
    // The last extension decides, so this is not an image.
    EXPECT_EQ(Show(Classify(Touch(L"x.jpeg.txt"))), Show(SRC_FILE, 0));
    EXPECT_EQ(Show(Classify(Touch(L"noext"))), Show(SRC_FILE, 0));
    EXPECT_EQ(Show(Classify(Touch(L"song.Flac"))), Show(SRC_FILE, MEDIA_AUDIO));
}

TEST_F(ClassifyFilesTest, SkipCheckClassifiesByNameAlone) {
    // The same kind of missing path as above now counts as video with the missing flag clear,
    // because skipCheck is true.
    EXPECT_EQ(Show(Classify(dir.File(L"gone.mp4"), true)), Show(SRC_FILE, MEDIA_VIDEO));
    EXPECT_EQ(Show(Classify(dir.path() + L".zip", true)), Show(SRC_FILE, MEDIA_ZIP));
}

TEST(ClassifyMediaTest, NullTextIsAllZero) {
    // Starting from nines means that the expected zeros must have been written by the call.
    MediaKind k{9, 9, 9, 9};
    ClassifyMedia(&k, nullptr, false);
    EXPECT_EQ(Show(k), Show(0, 0));
}

// The media field is the kind expected from Classify; video and list are the answers expected from
// the two link predicates. A video inside a list expects both to be true.
struct LinkCase {
    const wchar_t* url;
    uint8_t media;
    bool video, list;
};

class WebLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLinkTest, ShapesGiveTheirKind) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(Show(Classify(c.url)), Show(SRC_URL, c.media)) << c.url;
    EXPECT_EQ(IsWebVideoLink(c.url), c.video);
    EXPECT_EQ(IsWebListLink(c.url), c.list);
}

// The cases vary host, path shape and letter case. youtu.be counts as a host but not as a path on
// example.com. A link on another host can still get a kind from its extension: clip.webm is video,
// though both link predicates are false.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WebLinkTest,
    ::testing::Values(
        LinkCase{L"https://www.youtube.com/watch?v=abc&list=xyz", MEDIA_WEB_VIDEO_IN_LIST, true, true},
        LinkCase{L"https://www.youtube.com/watch?v=abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://www.youtube.com/playlist?list=xyz", MEDIA_WEB_LIST, false, true},
        LinkCase{L"https://youtu.be/abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://youtu.be/abc?list=xyz", MEDIA_WEB_VIDEO_IN_LIST, true, true},
        LinkCase{L"HTTPS://WWW.YOUTUBE.COM/WATCH?V=ABC&LIST=XYZ", MEDIA_WEB_VIDEO_IN_LIST, true, true},
        LinkCase{L"https://m.youtube.com/shorts/abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://youtube.com/embed/abc?list=x", MEDIA_WEB_VIDEO_IN_LIST, true, true},
        LinkCase{L"https://youtube.com/v/abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://youtube.com/live/abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://youtube.com/clip/abc", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://www.youtube.com/attribution_link?u=/watch_videos?video_ids=a,b", MEDIA_WEB_VIDEO_IN_LIST,
                 true, true},
        LinkCase{L"https://www.youtube.com/user/someone", MEDIA_WEB_LIST, false, true},
        LinkCase{L"https://www.youtube.com/channel/UC123", MEDIA_WEB_LIST, false, true},
        LinkCase{L"https://www.youtube.com/c/name", MEDIA_WEB_LIST, false, true},
        LinkCase{L"https://www.youtube.com/@name", MEDIA_WEB_LIST, false, true},
        // "&list=" is what makes a watch link a list: "?list=" alone does not.
        LinkCase{L"https://www.youtube.com/watch?list=xyz", MEDIA_WEB_VIDEO, true, false},
        LinkCase{L"https://example.com/media/clip.webm", MEDIA_VIDEO, false, false},
        LinkCase{L"https://example.com/youtu.be", 0, false, false},
        LinkCase{L"https://example.com/page", 0, false, false}));

struct ExtensionCase {
    const wchar_t* path;
    int dotAt;  // -1: none
};

class FindExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// What counts is the number of characters after the dot: name.ts has two and x.webm has four, so
// both are found, while a.b with one and file.abcde with five are not. In a.tar.gz the last dot is
// taken, at index 5.
TEST_P(FindExtensionTest, DotTwoToFourCharactersFromTheEnd) {
    const wchar_t* dot = FindExtension(GetParam().path);
    // The returned pointer becomes an index into the path and null becomes -1, so both outcomes
    // fit one comparison.
    EXPECT_EQ(dot ? static_cast<int>(dot - GetParam().path) : -1, GetParam().dotAt) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, FindExtensionTest,
                         ::testing::Values(ExtensionCase{L"a.b", -1}, ExtensionCase{L"name.ts", 4},
                                           ExtensionCase{L"x.webm", 1}, ExtensionCase{L".mp4", 0},
                                           ExtensionCase{L"c:\\a.mp4", 4}, ExtensionCase{L"abcde", -1},
                                           ExtensionCase{L"file.abcde", -1}, ExtensionCase{L"", -1},
                                           ExtensionCase{L"ts", -1}, ExtensionCase{L"a.tar.gz", 5}));

// Null has its own test because the value-driven one subtracts the path from the result and prints
// the path.
TEST(FindExtensionTest, NullIsNoExtension) { EXPECT_EQ(FindExtension(nullptr), nullptr); }

class ExtensionTableTest : public ::testing::TestWithParam<int> {};

// The folded ordinal compare gives what the locale-aware one gives.
TEST_P(ExtensionTableTest, EveryEntryMatchesInAnyCase) {
    const ExtensionMedia& e = kExtensionTable[GetParam()];
    std::wstring upper = e.extension, mixed = e.extension;
    for (size_t i = 0; i < upper.size(); ++i) {
        upper[i] = static_cast<wchar_t>(towupper(upper[i]));
        // Odd positions are raised, so webm becomes wEbM; digits have no upper case and stay as
        // they are.
        if (i % 2) mixed[i] = upper[i];
    }
    // A spelling shared by two rows gives the first row's media.
    uint8_t first = 0;
    // Walks the table backwards, so the lowest matching row is stored last and wins.
    for (int i = kExtensionTableSize - 1; i >= 0; --i)
        if (std::wcscmp(kExtensionTable[i].extension, e.extension) == 0) first = kExtensionTable[i].media;
    for (const std::wstring& ext : {std::wstring(e.extension), upper, mixed}) {
        EXPECT_EQ(MediaOfExtension(ext.c_str()), MediaOfExtensionLocale(ext.c_str())) << ext;
        EXPECT_EQ(MediaOfExtension(ext.c_str()), first) << ext;
    }
}

// The parameter is a row index and Range leaves out its end, so a row added to the table is
// covered without a change here.
INSTANTIATE_TEST_SUITE_P(Table, ExtensionTableTest, ::testing::Range(0, kExtensionTableSize));

// Every spelling and its kind, written out here apart from the product's
// table, in the table's order.
struct PinnedExtension {
    const wchar_t* extension;
    uint8_t media;
};
// A row added, removed, moved or given another kind in the product's table needs the same change
// here. Order matters because the rows are compared index by index.
constexpr PinnedExtension kPinned[] = {
    {L"webm", MEDIA_VIDEO}, {L"mkv", MEDIA_VIDEO},  {L"flv", MEDIA_VIDEO},  {L"vob", MEDIA_VIDEO},
    {L"ogv", MEDIA_VIDEO},  {L"ogg", MEDIA_VIDEO},  {L"drv", MEDIA_VIDEO},  {L"mng", MEDIA_VIDEO},
    {L"avi", MEDIA_VIDEO},  {L"mov", MEDIA_VIDEO},  {L"qt", MEDIA_VIDEO},   {L"wmv", MEDIA_VIDEO},
    {L"rm", MEDIA_VIDEO},   {L"rmvb", MEDIA_VIDEO}, {L"asf", MEDIA_VIDEO},  {L"mp4", MEDIA_VIDEO},
    {L"m4p", MEDIA_VIDEO},  {L"m4v", MEDIA_VIDEO},  {L"mpg", MEDIA_VIDEO},  {L"mp2", MEDIA_VIDEO},
    {L"mpeg", MEDIA_VIDEO}, {L"mpe", MEDIA_VIDEO},  {L"mpv", MEDIA_VIDEO},  {L"m2v", MEDIA_VIDEO},
    {L"svi", MEDIA_VIDEO},  {L"3gp", MEDIA_VIDEO},  {L"3g2", MEDIA_VIDEO},  {L"mts", MEDIA_VIDEO},
    {L"ts", MEDIA_VIDEO},   {L"m2ts", MEDIA_VIDEO}, {L"h264", MEDIA_VIDEO}, {L"fic", MEDIA_VIDEO},
    {L"jpg", MEDIA_IMAGE},  {L"jpeg", MEDIA_IMAGE}, {L"png", MEDIA_IMAGE},  {L"bmp", MEDIA_IMAGE},
    {L"webp", MEDIA_IMAGE}, {L"mp3", MEDIA_AUDIO},  {L"wav", MEDIA_AUDIO},  {L"wma", MEDIA_AUDIO},
    {L"m4a", MEDIA_AUDIO},  {L"flac", MEDIA_AUDIO}, {L"aac", MEDIA_AUDIO},  {L"arm", MEDIA_AUDIO},
    {L"ra", MEDIA_AUDIO},   {L"zip", MEDIA_ZIP},    {L"gif", MEDIA_GIF},
};

TEST(ExtensionTableTest, HoldsExactlyThePinnedRowsInOrder) {
    constexpr int kRows = sizeof kPinned / sizeof kPinned[0];
    // Stops the test if the sizes differ, since the loop uses one index for both arrays.
    ASSERT_EQ(kExtensionTableSize, kRows);
    for (int i = 0; i < kRows; ++i) {
        EXPECT_STREQ(kExtensionTable[i].extension, kPinned[i].extension) << "row " << i;
        EXPECT_EQ(kExtensionTable[i].media, kPinned[i].media) << kPinned[i].extension;
        // The lookup has to agree as well, which fails if an earlier row with the same spelling
        // has another kind.
        EXPECT_EQ(MediaOfExtension(kPinned[i].extension), kPinned[i].media) << kPinned[i].extension;
    }
}

TEST(ExtensionTableTest, UnknownAndNonAsciiExtensionsAgreeWithTheLocaleCompare) {
    // Near misses are included: mp is only the beginning of mp4, and mp44 and webm0 run one
    // character past an entry.
    for (const wchar_t* ext : {L"txt", L"", L"mp", L"mp44", L"m\u00e4v", L"\u0130pg", L"JP\u0120", L"webm0"})
        EXPECT_EQ(MediaOfExtension(ext), MediaOfExtensionLocale(ext)) << ext;
    // Pins the value itself, since the two lookups could also agree on a wrong one.
    EXPECT_EQ(MediaOfExtension(L"txt"), 0);
}

TEST(MediaKindTest, PredicatesAndTheLittleEndianForm) {
    EXPECT_TRUE(IsImageOrAnimation(MediaKind{SRC_FILE, MEDIA_GIF, 0, 0}));
    EXPECT_TRUE(IsImageOrAnimation(MediaKind{SRC_URL, MEDIA_ANIMATION, 0, 0}));
    EXPECT_FALSE(IsImageOrAnimation(MediaKind{SRC_FILE, MEDIA_VIDEO, 0, 0}));
    EXPECT_TRUE(IsWebVideo(MediaKind{SRC_URL, MEDIA_WEB_VIDEO_IN_LIST, 0, 0}));
    // The media kind alone is not enough: with a file as its source the same kind is refused.
    EXPECT_FALSE(IsWebVideo(MediaKind{SRC_FILE, MEDIA_WEB_VIDEO, 0, 0}));
    EXPECT_FALSE(IsWebVideo(MediaKind{SRC_URL, MEDIA_WEB_LIST, 0, 0}));

    MediaKind video{SRC_FILE, MEDIA_VIDEO, 0, 0}, web{SRC_URL, MEDIA_WEB_VIDEO, 0, 0};
    uint16_t a, b;
    // Copies the first two bytes, source and then media, into one integer. On a little-endian
    // machine the source is the low byte, so source 2 with media 4 reads as 0x402.
    std::memcpy(&a, &video, 2);
    std::memcpy(&b, &web, 2);
    EXPECT_EQ(a, 0x101);
    EXPECT_EQ(b, 0x402);
}

}  // namespace
