// Edits of the current list that touch many items: removing the marked items
// and moving the blocks of marked items, each held to a plain model that
// does what the page's edit calls describe item by item (a rescan from the
// head per removal, a swap per neighbouring pair); and the links a new URL
// item refuses.
#include "LibraryFixture.h"

#include <algorithm>
#include <random>

namespace {

using lt::Library;

// ------------------------------------------------------------------ model

struct ModelItem {
    int32_t id;
    std::wstring path;
    int32_t parent;
    bool marked;
};
struct ModelEntry {
    int32_t id;
    std::vector<std::wstring> removed;  // its removed names, in order
};
struct Model {
    std::vector<ModelItem> items;
    std::vector<ModelEntry> entries;
};

// Removal as described item by item: find the first marked item from the
// head, remove it, start again. An item of an entry leaves its path as a
// removed name; an entry no item uses any more goes with all its names.
void RemoveByRescans(Model& m) {
    for (;;) {
        auto it = std::find_if(m.items.begin(), m.items.end(), [](const ModelItem& i) { return i.marked; });
        if (it == m.items.end()) return;
        const ModelItem gone = *it;
        m.items.erase(it);
        auto e = std::find_if(m.entries.begin(), m.entries.end(), [&](const ModelEntry& x) {
            return gone.parent > 0 && x.id == gone.parent;
        });
        if (e == m.entries.end()) continue;
        e->removed.push_back(gone.path);
        const bool used = std::any_of(m.items.begin(), m.items.end(),
                                      [&](const ModelItem& i) { return i.parent == gone.parent; });
        if (!used) m.entries.erase(e);
    }
}

// Moves as described pair by pair: up, each marked row after an unmarked
// one swaps with it, from the second row down; down, each unmarked row after
// a marked one swaps with it, from the last row up.
void MoveByPairs(std::vector<ModelItem>& v, int32_t direction) {
    const int n = static_cast<int>(v.size());
    if (direction < 0) {
        for (int i = 1; i < n; ++i)
            if (v[i].marked && !v[i - 1].marked) std::swap(v[i - 1], v[i]);
    } else {
        for (int l = n - 1; l >= 1; --l)
            if (v[l - 1].marked && !v[l].marked) std::swap(v[l], v[l - 1]);
    }
}

std::vector<int32_t> ModelIds(const std::vector<ModelItem>& items) {
    std::vector<int32_t> ids;
    for (const ModelItem& i : items) ids.push_back(i.id);
    return ids;
}

class ListEdit : public Library {
protected:
    // The model's entries and items in the store; entries that start with
    // removed names get them in a list of their own.
    void Build(const Model& m) {
        for (const ModelEntry& e : m.entries) {
            const int32_t index = AddEntry(e.id, (L"C:\\e" + std::to_wstring(e.id)).c_str());
            if (e.removed.empty()) continue;
            StoreItem* entry = store_.GetItem(index);
            int32_t link = -1;
            ASSERT_NE(store_.AllocLink(&link), nullptr);
            entry->text2 = link;
            for (const std::wstring& name : e.removed) {
                int32_t at = -1;
                StoreItem* r = store_.AllocItem(&at);
                r->text = store_.AddString(name.c_str());
                r->text2 = -1;
                store_.ListAppend(store_.GetLink(link), r, at);
            }
        }
        for (const ModelItem& i : m.items) {
            StoreItem* r = store_.GetItem(AddItem(i.id, i.path.c_str(), L"title", i.parent));
            r->item.mark = i.marked ? 1 : 0;
        }
    }
    // The store's entries as the model keeps them.
    std::vector<ModelEntry> Entries() {
        std::vector<ModelEntry> out;
        for (int32_t i = shared()->entryList.first; i >= 0;) {
            const StoreItem* e = store_.GetItem(i);
            ModelEntry me{e->id, {}};
            if (e->text2 >= 0) {
                StoreLink* names = store_.GetLink(e->text2);
                int32_t at = names->first;
                for (int n = names->count; at >= 0 && n > 0; --n) {
                    const StoreItem* r = store_.GetItem(at);
                    me.removed.push_back(store_.GetString(r->text));
                    EXPECT_EQ(r->text2, -1) << "a removed name keeps no title";
                    at = r->next;
                }
            }
            out.push_back(me);
            i = e->next;
        }
        return out;
    }
    // The records and texts the model's state needs: items with two texts,
    // entries with one, removed names with one, a link per list of names.
    static lt::Usage Needed(const Model& m, const std::vector<bool>& hadLink) {
        lt::Usage u;
        u.items = static_cast<int>(m.items.size() + m.entries.size());
        u.strings = static_cast<int>(2 * m.items.size() + m.entries.size());
        for (size_t k = 0; k < m.entries.size(); ++k) {
            u.items += static_cast<int>(m.entries[k].removed.size());
            u.strings += static_cast<int>(m.entries[k].removed.size());
            u.links += !m.entries[k].removed.empty() || hadLink[k];
        }
        return u;
    }
    // The list walked from its head by its count: ids in order, and the
    // head, tail and ends consistent.
    void ExpectWholeList(const std::vector<int32_t>& ids) {
        const StoreList& list = shared()->itemList;
        ASSERT_EQ(list.count, static_cast<int32_t>(ids.size()));
        std::vector<int32_t> walked;
        int32_t at = list.first, lastSeen = -1;
        for (int n = 0; n < list.count && at >= 0; ++n) {
            const StoreItem* r = store_.GetItem(at);
            walked.push_back(r->id);
            lastSeen = at;
            at = r->next;
        }
        EXPECT_EQ(walked, ids);
        EXPECT_EQ(at, -1) << "the last record ends the chain";
        EXPECT_EQ(list.last, lastSeen);
        if (ids.empty()) {
            EXPECT_EQ(list.first, -1);
        }
    }
};

TEST_F(ListEdit, RemovingTheMarkedItemsEndsAsRemovingThemOneByOneWithRescans) {
    std::mt19937 rng(20240611);
    const double markShares[] = {0.0, 0.3, 0.7, 1.0};
    for (int round = 0; round < 240; ++round) {
        SCOPED_TRACE(round);
        lib_.UnloadPlaylist();
        const lt::Usage empty = lt::UsageOf(store_);
        Model m;
        const int entryCount = static_cast<int>(rng() % 5);
        std::vector<bool> hadLink;
        for (int e = 0; e < entryCount; ++e) {
            ModelEntry entry{e + 1, {}};
            if (rng() % 3 == 0) entry.removed.push_back(L"\\earlier" + std::to_wstring(e) + L".mp4");
            hadLink.push_back(!entry.removed.empty());
            m.entries.push_back(entry);
        }
        const double share = markShares[round % 4];
        const int itemCount = static_cast<int>(rng() % 41);
        for (int i = 0; i < itemCount; ++i) {
            // Parents: none, one of the entries, or an id no entry has.
            const int pick = static_cast<int>(rng() % (entryCount + 2));
            const int32_t parent = pick < entryCount ? pick + 1 : pick == entryCount ? 0 : 99;
            const bool marked = std::uniform_real_distribution<double>(0, 1)(rng) < share;
            m.items.push_back({100 + i, L"\\clip" + std::to_wstring(i) + L".mp4", parent, marked});
        }
        Build(m);
        shared()->playlistDirty = 0;
        shared()->shuffleValid = 1;

        const int32_t left = lib_.RemoveMarkedItems();
        Model expected = m;
        RemoveByRescans(expected);
        // Which entries lost their link is told by who stayed: keep the
        // flags in step with the entries the model still has.
        std::vector<bool> expectedLinks;
        for (const ModelEntry& e : expected.entries) expectedLinks.push_back(hadLink[e.id - 1]);

        EXPECT_EQ(left, static_cast<int32_t>(expected.items.size()));
        ExpectWholeList(ModelIds(expected.items));
        const std::vector<ModelEntry> entries = Entries();
        ASSERT_EQ(entries.size(), expected.entries.size());
        for (size_t k = 0; k < entries.size(); ++k) {
            EXPECT_EQ(entries[k].id, expected.entries[k].id);
            EXPECT_EQ(entries[k].removed, expected.entries[k].removed) << "entry " << entries[k].id;
        }
        const lt::Usage used = lt::UsageOf(store_), needed = Needed(expected, expectedLinks);
        EXPECT_EQ(used.items - empty.items, needed.items) << "records";
        EXPECT_EQ(used.strings - empty.strings, needed.strings) << "texts";
        EXPECT_EQ(used.links - empty.links, needed.links) << "links";
        EXPECT_EQ(shared()->playlistDirty, 1);
        const bool anyMarked = std::any_of(m.items.begin(), m.items.end(), [](const ModelItem& i) { return i.marked; });
        EXPECT_EQ(shared()->shuffleValid, anyMarked ? 0 : 1);
    }
}

TEST_F(ListEdit, EveryMarkPatternMovesAsSwappingPairByPair) {
    // Every pattern of marks on lists of up to nine items, both ways.
    for (int n = 0; n <= 9; ++n) {
        for (uint32_t marks = 0; marks < (1u << n); ++marks) {
            for (int32_t direction : {-1, 1}) {
                SCOPED_TRACE(testing::Message() << n << " items, marks " << marks << ", direction " << direction);
                lib_.ClearList(&shared()->itemList);
                std::vector<ModelItem> v;
                for (int i = 0; i < n; ++i) v.push_back({i + 1, L"p", 0, ((marks >> i) & 1) != 0});
                Model m{v, {}};
                Build(m);
                shared()->playlistDirty = 0;
                const bool moved = lib_.MoveMarkedItems(direction);
                EXPECT_EQ(moved, n >= 2);
                EXPECT_EQ(shared()->playlistDirty, n >= 2 ? 1 : 0);
                MoveByPairs(v, direction);
                ExpectWholeList(ModelIds(v));
            }
        }
    }
}

TEST_F(ListEdit, LongListsMoveAsSwappingPairByPair) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        lib_.ClearList(&shared()->itemList);
        std::vector<ModelItem> v;
        const int n = 100 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) v.push_back({i + 1, L"p", 0, rng() % (1 + round % 4) == 0});
        Build(Model{v, {}});
        const int32_t direction = round % 2 ? 1 : -5;
        for (int again = 0; again < 3; ++again) {  // repeated steps keep moving the same blocks
            ASSERT_TRUE(lib_.MoveMarkedItems(direction));
            MoveByPairs(v, direction);
        }
        ExpectWholeList(ModelIds(v));
    }
}

// The cases the edit calls name, with the rows they give.
TEST_F(ListEdit, MarkedRowsAtTheEdgeStayAndABlockMovesWhole) {
    struct Case {
        const char* what;
        std::vector<bool> marks;
        int32_t direction;
        std::vector<int32_t> order;
    } cases[] = {
        {"up, the first two marked", {true, true, false, false}, -1, {1, 2, 3, 4}},
        {"down, rows 1 and 2 of four marked", {false, true, true, false}, 1, {1, 4, 2, 3}},
        {"down, the last marked", {false, false, false, true}, 1, {1, 2, 3, 4}},
        {"up, rows 1 and 3 marked", {false, true, false, true}, -1, {2, 1, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lib_.ClearList(&shared()->itemList);
        Model m;
        for (size_t i = 0; i < c.marks.size(); ++i)
            m.items.push_back({static_cast<int32_t>(i + 1), L"p", 0, c.marks[i]});
        Build(m);
        lib_.MoveMarkedItems(c.direction);
        ExpectWholeList(c.order);
    }
}

// A URL item is made only when the whole link fits the unescaping buffer
// and the store keeps the record and both texts; otherwise nothing is kept.
TEST_F(Library, ALinkTheStoreOrItsBufferCannotHoldAddsNothing) {
    const std::wstring head = L"https://example.org/";
    auto link = [&](size_t units) { return head + std::wstring(units - head.size() - 4, L'a') + L".mp4"; };
    struct Case {
        const char* what;
        std::wstring url;
        int fill;  // 0 nothing, 1 the item pool, 2 the text pool
        bool added;
    } cases[] = {
        {"2,083 units", link(2083), 0, true},
        {"2,084 units", link(2084), 0, false},
        {"40,000 units", link(40000), 0, false},
        {"no record to be had", L"https://example.org/a.mp4", 1, false},
        {"no text to be had", L"https://example.org/b.mp4", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapStore store;
        EngineSharedBlock* block = store.block();
        cLibrary lib;
        lib.Attach(&store, params_.get(), instance_.get(), dir_.path().c_str());
        block->lastItemId = 7;
        store.creationFails = true;  // no pool grows
        if (c.fill == 1) {
            for (int32_t index = 0; index >= 0;) store.AllocItem(&index);
        } else if (c.fill == 2) {
            const std::wstring big(store::kMaxStringLength, L'x');
            while (store.AddString(big.c_str()) >= 0) {
            }
            while (store.AddString(L"x") >= 0) {
            }
        }
        const lt::Usage before = lt::UsageOf(store);
        StoreItem* item = lib.AddUrlItem(c.url.c_str());
        EXPECT_EQ(item != nullptr, c.added);
        EXPECT_EQ(block->itemList.count, c.added ? 1 : 0);
        EXPECT_EQ(block->lastItemId, c.added ? 8 : 7) << "no id is used up";
        if (c.added) {
            EXPECT_STREQ(store.GetString(item->text), c.url.c_str());
        } else {
            EXPECT_EQ(lt::UsageOf(store), before) << "nothing is left behind";
        }
    }
}

}  // namespace
