/*
 * Tests the YouTube playlist file, which holds a playlist header, settings and a URL behind its
 * own small record. Parse fills a List, while Build takes the parts separately, with the header
 * made by the item playlist code. Hand-spelt bytes fix the layout, and the remaining tests cover
 * the URL's length limit, cut files and random changes.
 */
#include <gtest/gtest.h>

#include <random>

#include "GoldenBytes.h"
#include "ItemPlaylistFile.h"
#include "YouTubePlaylistFile.h"

namespace {

using golden::Bytes;

TEST(YouTubePlaylistFile, GoldenFileBothWays) {
    golden::File f;
    // The URL has 9 characters and one terminator, which gives the stored count of 10 units.
    f.head(0x10005).header(L"Yt", 10).rec(32).zeros(32).rec(8).u16(10).zeros(6).units(L"https://y").zeros(2);
    const Bytes file = f;
    youtubefile::List list;
    ASSERT_TRUE(youtubefile::Parse(file.data(), file.size(), list));
    EXPECT_STREQ(list.header.name, L"Yt");
    EXPECT_EQ(list.header.type, PLT_YOUTUBE);
    EXPECT_EQ(list.url, L"https://y");
    EXPECT_EQ(youtubefile::Build(itemfile::MakeHeader(L"Yt", PLT_YOUTUBE), PlaylistSettings{}, L"https://y", 9), file);
}

TEST(YouTubePlaylistFile, UrlBoundIs261Units) {
    // 259 characters and a terminator make 260 units, which is within the limit.
    const std::wstring fits(259, L'u'), tooLong(300, L'u');
    const PlaylistHeader h = itemfile::MakeHeader(L"Yt", PLT_YOUTUBE);
    youtubefile::List list;
    const Bytes a = youtubefile::Build(h, PlaylistSettings{}, fits.c_str(), 259);
    ASSERT_TRUE(youtubefile::Parse(a.data(), a.size(), list));
    EXPECT_EQ(list.url, fits);
    const Bytes b = youtubefile::Build(h, PlaylistSettings{}, tooLong.c_str(), 300);
    EXPECT_FALSE(youtubefile::Parse(b.data(), b.size(), list)) << "a 300-character URL is stored whole and rejected";
    golden::File f;
    // 524 bytes are 262 units, so the counted text is present in full and the file is not cut
    // short.
    f.head(0x10005).header(L"Yt", 10).rec(32).zeros(32).rec(8).u16(262).zeros(6).zeros(524);
    const Bytes c = f;
    EXPECT_FALSE(youtubefile::Parse(c.data(), c.size(), list)) << "262 units";
}

TEST(YouTubePlaylistFile, TruncationsAndMutations) {
    const Bytes whole = youtubefile::Build(itemfile::MakeHeader(L"Yt", PLT_YOUTUBE), PlaylistSettings{}, L"https://y", 9);
    youtubefile::List list;
    for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(youtubefile::Parse(whole.data(), n, list)) << n;
    std::mt19937 rng(13);
    for (int round = 0; round < 10000; ++round) {
        Bytes file = whole;
        golden::Mutate(file, rng);
        if (!youtubefile::Parse(file.data(), file.size(), list)) continue;
        // Build gets the length of the URL as parsed, so the unit count is worked out anew and not
        // carried over from the changed file.
        const Bytes again = youtubefile::Build(list.header, list.settings, list.url.c_str(), static_cast<int>(list.url.size()));
        youtubefile::List back;
        ASSERT_TRUE(youtubefile::Parse(again.data(), again.size(), back));
        EXPECT_EQ(back.url, list.url);
    }
}

}  // namespace
