// The overlays' texts, fade and layout as plain arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerBlock.h"
#include "LoadingFade.h"
#include "OverlayLayout.h"
#include "OverlayText.h"
#include "TextLines.h"

namespace {

using overlay::MessageText;

// The status is kept signed, as the function takes it, so the 0x8004.... codes need a cast in the
// table. The source form matters only where two rows share a status: 0x80040810 with form 2 gives
// the URL text, and with 0 or 3 the file text.
struct StatusCase {
    int32_t status;
    uint8_t sourceForm;
    MessageText expected;
};

TEST(OverlayText, StatusPicksTheText) {
    const StatusCase cases[] = {
        {static_cast<int32_t>(0x80040810), 2, MessageText::kUrlMissing},
        {static_cast<int32_t>(0x80040810), 0, MessageText::kFileMissing},
        {static_cast<int32_t>(0x80040810), 3, MessageText::kFileMissing},
        {static_cast<int32_t>(0x80040819), 0, MessageText::kPlayerText},
        {static_cast<int32_t>(0x80040841), 2, MessageText::kFailureC},
        {static_cast<int32_t>(0x80040842), 0, MessageText::kFailureD},
        {-2, 0, MessageText::kNoItem},
        {0, 0, MessageText::kKeep},
        {-1, 0, MessageText::kKeep},
        {static_cast<int32_t>(0x80040811), 2, MessageText::kKeep},
    };
    // The kKeep rows matter as much as the others: 0, -1 and 0x80040811, one above a known code,
    // must not pick a text.
    for (const StatusCase& c : cases)
        EXPECT_EQ(overlay::TextForStatus(c.status, c.sourceForm), c.expected)
            << std::hex << c.status << " form " << int(c.sourceForm);
}

struct FormatCase {
    const wchar_t* text;
    int number;
    const wchar_t* expected;
};

// A text holding exactly one integer conversion, such as %d, %i or %3d, is used as the format. Any
// other text is copied as it stands, followed by a space and the number, so "%s" or "%n" never
// reaches a formatter with an int behind it. An empty text still gets the space: 3 gives " 3".
TEST(OverlayText, NumberGoesIntoASafeFormatOrIsAppended) {
    const FormatCase cases[] = {
        {L"Loading %d", 42, L"Loading 42"},
        {L"%i of 100 loaded", 7, L"7 of 100 loaded"},
        {L"Loading %3d", 5, L"Loading   5"},
        {L"Loading", 42, L"Loading 42"},
        {L"", 3, L" 3"},
        // Anything that is not exactly one integer conversion is text.
        {L"Loading %d%%", 42, L"Loading %d%% 42"},
        {L"Loading %s", 42, L"Loading %s 42"},
        {L"%d and %d", 1, L"%d and %d 1"},
        {L"%n", 1, L"%n 1"},
        {L"100%", 1, L"100% 1"},
        {L"%123d", 1, L"%123d 1"},
        {L"%------d", 1, L"%------d 1"},
    };
    for (const FormatCase& c : cases) {
        wchar_t out[overlay::kCaptionChars];
        overlay::FormatWithNumber(out, overlay::kCaptionChars, c.text, c.number);
        EXPECT_STREQ(out, c.expected) << "text: " << std::wstring(c.text).c_str();
    }
}

TEST(OverlayText, ResultIsCutToItsBufferAndTerminated) {
    // The size passed counts the terminator, so 16 leaves room for 15 characters. Here the x's
    // alone fill them and the number is cut off altogether.
    const std::wstring longText(400, L'x');
    wchar_t out[16];
    overlay::FormatWithNumber(out, 16, (longText + L"%d").c_str(), 12345);
    EXPECT_EQ(std::wstring(out), std::wstring(15, L'x'));
    // This result fits exactly: 2 letters, 11 characters of number and 2 letters make 15, plus the
    // terminator.
    overlay::FormatWithNumber(out, 16, L"ab%dcd", -1234567890);
    EXPECT_STREQ(out, L"ab-1234567890cd");
}

// Alpha values as 255 x the fraction of the 5 s fade-in reached.
struct LinesCase {
    const wchar_t* text;
    float maxWidth;  // in characters: each is one unit wide here
    int maxLines;
    std::vector<std::wstring> lines;
};

TEST(TextLines, BreakAtSeparatorsAndSpacesAndCutWhatFitsNowhere) {
    const LinesCase cases[] = {
        {L"C:\\users\\Jo\\clip.mp4", 10, 9, {L"C:\\users\\", L"Jo\\", L"clip.mp4"}},
        {L"http://host/a/b.mp4", 12, 9, {L"http://host/", L"a/b.mp4"}},
        {L"This file cannot be opened", 12, 9, {L"This file ", L"cannot be ", L"opened"}},
        {L"abcdefghijkl", 5, 9, {L"abcde", L"fghij", L"kl"}},
        {L"x\\abcdefghijkl\\y", 5, 9, {L"x\\", L"abcde", L"fghij", L"kl\\y"}},
        {L"ab\ncd\r\nef", 10, 9, {L"ab", L"cd", L"ef"}},
        {L"C:\\users\\Jo\\clip.mp4", 10, 2, {L"C:\\users\\", L"Jo\\"}},
        {L"fits on one line", 40, 9, {L"fits on one line"}},
        {L"wide", 0.5f, 9, {L"w", L"i", L"d", L"e"}},
        {L"", 10, 9, {}},
    };
    // The width comes from a callback, so the breaking can be checked without a font or a device
    // context.
    const overlay::TextWidth chars = [](const std::wstring& s) { return static_cast<float>(s.size()); };
    for (const LinesCase& c : cases)
        EXPECT_EQ(overlay::BreakLines(c.text, c.maxWidth, c.maxLines, chars), c.lines) << c.text;
}

// Advance takes the time on the clock, not the time since the last call. Alpha is 255 x t / 5 with
// the fraction dropped: 1.0 s gives 51, and 2.5 s gives 127 from 127.5.
TEST(LoadingFade, FadesInOverFiveSecondsAndReportsFullOnce) {
    LoadingFade fade(false);
    EXPECT_EQ(fade.Advance(0.0).alpha, 0);
    EXPECT_EQ(fade.Advance(1.0).alpha, 51);
    EXPECT_EQ(fade.Advance(2.5).alpha, 127);
    const LoadingFade::Step full = fade.Advance(5.0);
    EXPECT_EQ(full.alpha, 255);
    EXPECT_EQ(full.event, LoadingFade::Event::kFullyShown);
    EXPECT_EQ(fade.phase(), LoadingFade::kShown);
    const LoadingFade::Step after = fade.Advance(6.0);
    EXPECT_EQ(after.event, LoadingFade::Event::kNone);
    // An alpha of -1 means there is no new value to set, which differs from 0, fully transparent.
    EXPECT_EQ(after.alpha, -1);
}

// The fade-out loses alpha at the rate of a full one, whatever it starts from. From 0.5 at 2.5 s
// with a length of 1 s, 2.75 s gives 0.5 - 0.25 = 0.25, so 63. Zero is reached at 3.0 s, yet the
// drop waits for the whole length, until 3.5 s.
TEST(LoadingFade, FadeOutDuringTheFadeInStartsFromTheAlphaReached) {
    LoadingFade fade(false);
    fade.Advance(2.5);
    fade.BeginFadeOut(2.5, 1.0f);
    EXPECT_FLOAT_EQ(fade.fadeOutBase(), 0.5f);
    EXPECT_EQ(fade.Advance(2.5).alpha, 127) << "half alpha, not full";
    EXPECT_EQ(fade.Advance(2.75).alpha, 63);
    // Gone before the fade-out's length: nothing more is drawn until the drop.
    EXPECT_EQ(fade.Advance(3.2).alpha, -1);
    EXPECT_EQ(fade.Advance(3.5).event, LoadingFade::Event::kDrop);
    EXPECT_EQ(fade.Advance(3.6).event, LoadingFade::Event::kNone) << "the drop is asked for once";
}

TEST(LoadingFade, FadeOutWhenShownStartsFromFull) {
    LoadingFade fade(false);
    fade.Advance(5.0);
    fade.BeginFadeOut(8.0, 2.0f);
    EXPECT_EQ(fade.Advance(8.0).alpha, 255);
    EXPECT_EQ(fade.Advance(9.0).alpha, 127);
    EXPECT_EQ(fade.Advance(9.99).event, LoadingFade::Event::kNone);
    EXPECT_EQ(fade.Advance(10.0).event, LoadingFade::Event::kDrop);
}

// With true passed to the constructor, BeginFadeOut replaces the length given with 5 s, and no
// step changes the alpha. Only the drop is left to happen, at 1.0 + 5.0 = 6.0 s.
TEST(LoadingFade, StartLayerKeepsItsAlphaAndIsDroppedFiveSecondsLater) {
    LoadingFade fade(true);
    fade.Advance(1.0);
    fade.BeginFadeOut(1.0, 0.3f);
    EXPECT_FLOAT_EQ(fade.fadeOutSeconds(), 5.0f) << "the given length does not count";
    // Quarter steps are exact in binary, so t doesn't drift, and the last one tried is 5.75, short
    // of the drop.
    for (double t = 1.0; t < 5.95; t += 0.25) {
        const LoadingFade::Step s = fade.Advance(t);
        EXPECT_EQ(s.alpha, -1) << t;
        EXPECT_EQ(s.event, LoadingFade::Event::kNone) << t;
    }
    EXPECT_EQ(fade.Advance(6.0).event, LoadingFade::Event::kDrop);
}

// The band takes two eighths of the height and starts three eighths down. For 1001 that is 250
// rows from 375, which leaves 376 below, one more than above.
TEST(OverlayLayout, BandIsAQuarterOfTheMonitorAndCentred) {
    const overlay::Band band = overlay::BandFor(1080);
    EXPECT_EQ(band.height, 270);
    EXPECT_EQ(band.top, 405);
    const overlay::Band odd = overlay::BandFor(1001);  // 1001 / 8 = 125 whole
    EXPECT_EQ(odd.height, 250);
    EXPECT_EQ(odd.top, 375);
}

TEST(OverlayLayout, SquaresPulseInTurn) {
    // At t = 0 on a 1920-wide band 270 high: square 0 is at its largest
    // (48 px), square 7 one step smaller (42 px). Each shrinks by one step
    // (6 px) every 0.4 s and starts again at the largest: square 7 at 2.8 s.
    const overlay::Square s0 = overlay::SquareAt(0, 0.0, 1920, 270);
    EXPECT_FLOAT_EQ(s0.size, 48.0f);
    EXPECT_FLOAT_EQ(s0.x, 706.3125f);  // (0.0625 - 0.5) * 525 + 960 - 24
    EXPECT_FLOAT_EQ(s0.y, 43.5f);      // 270 / 4 - 24
    EXPECT_FLOAT_EQ(overlay::SquareAt(7, 0.0, 1920, 270).size, 42.0f);
    EXPECT_NEAR(overlay::SquareAt(0, 0.4, 1920, 270).size, 42.0f, 1e-4);
    // Square 7 needs seven steps of 0.4 s to wrap. The time lies just past 2.8 s so that rounding
    // can't leave it before the wrap; the 0.0001 s extra shrinks the square by only 0.0015 px,
    // well inside the tolerance.
    EXPECT_NEAR(overlay::SquareAt(7, 2.8001, 1920, 270).size, 48.0f, 0.01);
    EXPECT_FLOAT_EQ(overlay::SquareAt(0, 0.0, 960, 135).size, 24.0f) << "half the width, half the size";
}

}  // namespace
