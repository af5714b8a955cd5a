// The library window end to end (LibraryWindow.h): user actions on the
// page's own scripts reach the native side, the store and the engine, and
// what the engine does comes back to the page.
#include "LibraryWindow.h"

namespace {

using Window = LibraryWindow;

TEST_F(Window, ShowsEveryPlaylistOfTheLibraryWithTheCurrentOneChosen) {
    const tb::DemoLibrary& lib = library();
    for (size_t i = 0; i < lib.numbers.size(); ++i) {
        EXPECT_EQ(Attr(Row(lib.numbers[i]), "title"), Utf8(lib.names[i])) << i;
    }
    EXPECT_EQ(Attr("#playlists li:nth-child(1)", "data-number"), std::to_string(lib.numbers[0]));
    ASSERT_TRUE(Until([&] { return Text("#current-name") == "Demonstration"; })) << Text("#current-name");
    EXPECT_EQ(Count("#playlists li.selected"), 1);
    EXPECT_EQ(Attr("#playlists li.selected", "data-number"), std::to_string(lib.numbers[0]));
}

}  // namespace
