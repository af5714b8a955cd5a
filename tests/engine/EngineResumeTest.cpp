// Start-up with a saved view: the engine resumes the saved item at once and
// then finds it in the playlist as loaded, by id in an item playlist and by
// path in a folder tree or an online list; the item gone or the list
// emptied since leave the first item or nothing to play.
#include "EngineLoopFixture.h"

#include <fstream>

#include "ItemPlaylistFile.h"
#include "PlaylistRecords.h"
#include "TreePlaylistFile.h"
#include "ViewFile.h"

namespace {

using namespace engine_loop;

enum class Saved { kDemoItems, kEmptyItems, kTree, kOnlineList };

struct ResumeCase {
    const char* name;
    Saved playlist;
    const wchar_t* savedName;  // the saved item: a file of the tree or data folder, or a link
    bool found;                // the loaded playlist holds the saved item
    const wchar_t* expected;   // the current item's path afterwards; null for none
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

constexpr const wchar_t* kLinks[] = {L"https://www.youtube.com/watch?v=aaaaaaaaaa1",
                                     L"https://www.youtube.com/watch?v=bbbbbbbbbb2",
                                     L"https://www.youtube.com/watch?v=cccccccccc3"};

void WriteFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
}

// An engine whose library holds, beside the demo playlists, the playlist of
// the case as the current one with a view file that names the saved item,
// and whose online lists import three videos.
class ResumingHost : public InertLayers {
public:
    using InertLayers::InertLayers;
    ResumeCase scenario = {};
    std::wstring dataFolder, treeRoot;

    void OpenLibrary() override {
        InertLayers::OpenLibrary();
        storelock::ExclusiveGuard lock(shared());
        int32_t number = 0;
        ViewState view = {};
        view.currentItemId = 1;  // an id of the playlist, though never the saved item's
        view.mediaKind[0] = SRC_FILE;
        view.mediaKind[1] = MEDIA_VIDEO;
        std::wstring saved = dataFolder + L"\\" + scenario.savedName;
        switch (scenario.playlist) {
        case Saved::kDemoItems:
            number = store.ListAt(&shared()->playlistList, 0, nullptr)->id;
            view.currentItemId = 99;  // no item of the demo playlist
            break;
        case Saved::kEmptyItems:
            number = library.AddPlaylistEntry(L"emptied", PLT_ITEMS);
            library.CreateItemsPlaylistFile(number, L"emptied");
            break;
        case Saved::kTree: {
            number = library.AddPlaylistEntry(L"tree", PLT_TREE);
            TreeCounts counts = {};
            counts.rootCount = 1;
            counts.kindMask = 3;
            treefile::Writer w;
            w.Begin(itemfile::MakeHeader(L"tree", PLT_TREE), PlaylistSettings{}, counts);
            w.Root(treeRoot.c_str(), static_cast<int>(treeRoot.size()));
            wchar_t path[cLibrary::kPathChars];
            library.GetPlaylistFilePath(path, number);
            WriteFile(path, w.bytes());
            saved = treeRoot + L"\\" + scenario.savedName;
            break;
        }
        case Saved::kOnlineList:
            number = store.ListAt(&shared()->playlistList, 1, nullptr)->id;  // the demo's online list
            view.mediaKind[0] = SRC_URL;
            view.mediaKind[1] = MEDIA_WEB_VIDEO;
            saved = scenario.savedName;
            break;
        }
        wchar_t viewPath[cLibrary::kPathChars];
        library.GetViewFilePath(viewPath, number);
        WriteFile(viewPath, viewfile::Build(view, saved.c_str(), static_cast<int>(saved.size())));
        cSettingsFile settings;
        settings.Load(dataFolder.c_str());
        SettingsValues values;
        values.currentPlaylist = number;
        settings.WriteSettings(values);
        settings.Save();
        library.SavePlaylistList();
    }

protected:
    // The import child is not the point here: an online list comes back
    // with three videos, as the child would give them.
    Result LoadCurrentPlaylist() override {
        const Result r = InertLayers::LoadCurrentPlaylist();
        if (library.GetPlaylistType(shared()->currentPlaylist) == PLT_YOUTUBE)
            for (const wchar_t* link : kLinks) library.AddUrlItem(link);
        return r;
    }
};

class EngineResume : public EngineLoop, public testing::WithParamInterface<ResumeCase> {
protected:
    std::wstring CurrentPath() {
        storelock::SharedGuard lock(shared());
        StoreItem* item = host_->library.FindItem(shared()->currentItemId);
        const wchar_t* text = item ? host_->store.GetString(item->text) : nullptr;
        return text ? text : L"";
    }
};

TEST_P(EngineResume, FindsTheSavedItemInTheLoadedPlaylist) {
    const ResumeCase& c = GetParam();
    const std::wstring root = data_.File(L"tree");
    CreateDirectoryW(root.c_str(), nullptr);
    for (const wchar_t* name : {L"a.mp4", L"b.mp4", L"c.mp4"}) WriteFile(root + L"\\" + name, {1, 2, 3});
    WriteFile(data_.File(L"still.jpg"), {1, 2, 3});  // a saved file that is still there
    ResumingHost* host = MakeEngineAs<ResumingHost>();
    ASSERT_NE(host, nullptr);
    host->scenario = c;
    host->dataFolder = data_.path();
    host->treeRoot = root;
    Begin();
    EXPECT_EQ(Logged(158), 1) << "the saved item was resumed at once";
    cMediaLayer* layer = host_->currentLayer;
    ASSERT_NE(layer, nullptr);
    if (!c.expected) {
        EXPECT_EQ(shared()->itemList.count, 0);
        EXPECT_EQ(layer->empty, 1) << "nothing to play";
        EXPECT_EQ(shared()->playlistState, 0);
        return;
    }
    EXPECT_EQ(shared()->playlistState, 2);
    std::wstring expected = c.expected;
    if (c.playlist == Saved::kTree) expected = root + L"\\" + expected;
    EXPECT_EQ(CurrentPath(), expected);
    EXPECT_EQ(layer->itemId, shared()->currentItemId);
    // The resumed layer plays on when its item is there; otherwise the
    // first item gets a layer of its own.
    EXPECT_EQ(layer->resume, c.found ? 1 : 0);
    if (c.found) EXPECT_NE(shared()->currentItemId, 1) << "found by its path, not by the saved id";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineResume,
    testing::Values(ResumeCase{"AnItemPlaylistWithoutTheSavedItem", Saved::kDemoItems, L"still.jpg", false, L"*0"},
                    ResumeCase{"AnEmptiedItemPlaylist", Saved::kEmptyItems, L"still.jpg", false, nullptr},
                    ResumeCase{"ATreeByThePath", Saved::kTree, L"b.mp4", true, L"b.mp4"},
                    ResumeCase{"AnOnlineListByTheLink", Saved::kOnlineList, kLinks[1], true, kLinks[1]},
                    ResumeCase{"AnOnlineListWithoutTheSavedVideo", Saved::kOnlineList,
                               L"https://www.youtube.com/watch?v=gonegonego9", false, kLinks[0]}),
    [](const auto& info) { return info.param.name; });

}  // namespace
