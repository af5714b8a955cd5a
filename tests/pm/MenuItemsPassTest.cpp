// The several-item menu's pass over the current list: it changes the items
// prepared for the menu, by id, whatever is marked now and wherever they
// went since, and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HeapStore.h"
#include "MediaKind.h"
#include "MenuItemsPass.h"

namespace {

class MenuPass : public testing::Test {
protected:
    // Items 1..n; even ones GIFs, odd ones videos; every settings byte 0xFF.
    void Fill(int n) {
        for (int i = 1; i <= n; ++i) {
            int32_t index = -1;
            StoreItem* r = store_.AllocItem(&index);
            r->id = i;
            r->item.mediaKind[1] = i % 2 ? MEDIA_VIDEO : MEDIA_GIF;
            memset(r->item.settings, 0xFF, 16);
            store_.ListAppend(list(), r, index);
        }
    }
    StoreList* list() { return &store_.block()->itemList; }
    StoreItem* Item(int32_t id) { return store_.ListFind(list(), id, nullptr); }
    // The ids whose byte 0 the pass changed (from 0xFF).
    std::vector<int32_t> Changed() {
        std::vector<int32_t> out;
        for (int i = 0; i < list()->count; ++i) {
            StoreItem* r = store_.ListAt(list(), i, nullptr);
            if (r->item.settings[0] != 0xFF) out.push_back(r->id);
        }
        return out;
    }
    bool Close(const std::vector<int32_t>& prepared, int32_t current) {
        return menupass::ChangePreparedItems(store_, *list(), prepared, menupass::Change::kPendingValues, pending_,
                                             current);
    }

    HeapStore store_;
    int32_t pending_[menu::kPendingValues] = {3, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // mode 3
};

TEST_F(MenuPass, ChangesThePreparedItemsWhereverTheyAreNowAndNoOther) {
    struct Case {
        const char* name;
        std::vector<int32_t> prepared;
        std::vector<int32_t> removed;   // from the list since the preparation
        bool moveLastFirst;             // the list's order changed since
        std::vector<int32_t> changed;   // in the list's order
    } cases[] = {
        {"in order", {2, 4, 6}, {}, false, {2, 4, 6}},
        {"moved since", {2, 4, 8}, {}, true, {8, 2, 4}},
        {"one removed since", {2, 3, 4}, {3}, false, {2, 4}},
        {"all removed", {3, 5}, {3, 5}, false, {}},
        {"the last only", {8}, {}, false, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (list()->count > 0) store_.FreeItem(store_.ListRemoveAt(list(), 0));
        Fill(8);
        // What is marked now plays no part.
        Item(1)->item.mark = 1;
        for (int32_t id : c.removed) store_.FreeItem(store_.ListRemove(list(), id));
        if (c.moveLastFirst) {
            int32_t index = -1;
            StoreItem* last = store_.ListFind(list(), 8, &index);
            store_.ListRemove(list(), 8);
            store_.ListInsertAt(list(), 0, last, index);
        }
        EXPECT_TRUE(Close(c.prepared, c.changed.empty() ? 1 : c.changed.back()) || c.changed.empty());
        EXPECT_EQ(Changed(), c.changed);
        for (int32_t id : c.changed) {
            EXPECT_EQ(Item(id)->item.settings[0], 0xFB) << id << ": mode 3, the option kept";
            EXPECT_EQ(Item(id)->item.settings[1], 0xFF) << id;
        }
    }
}

TEST_F(MenuPass, TellsWhetherTheCurrentItemWasAmongThem) {
    Fill(6);
    EXPECT_TRUE(Close({2, 4}, 4));
    EXPECT_FALSE(Close({2, 4}, 3));
    EXPECT_FALSE(Close({2, 4}, 0));
    EXPECT_TRUE(Close({4, 2}, 2)) << "also when the second pass found it";
}

// The reset of several items: a GIF keeps bit 7 of its byte 1, a video
// loses all of its speed; the left-out mark and the bytes no menu sets stay.
TEST_F(MenuPass, TheResetClearsTheMenusFieldsByEachItemsOwnKind) {
    Fill(2);
    EXPECT_FALSE(menupass::ChangePreparedItems(store_, *list(), {1, 2}, menupass::Change::kReset, pending_, 3));
    const uint8_t video[16] = {0xC8, 0x00, 0xFC, 0xFF, 0x00, 0xFF, 0xFF, 0xFF,
                               0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t gif[16];
    memcpy(gif, video, 16);
    gif[1] = 0x80;
    EXPECT_EQ(memcmp(Item(1)->item.settings, video, 16), 0);
    EXPECT_EQ(memcmp(Item(2)->item.settings, gif, 16), 0);
}

}  // namespace
