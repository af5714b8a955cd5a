// The folder tree in the page: after a load the root folders become the
// page's elements (what they are is read under a hold, the page is called
// with none), and the playing item's mark moves. The elements of one level
// of a folder go in through the same helper ("TIS_OnFillTreeSubFolder").
#include <cstdio>
#include <vector>

#include "EngineSharedBlock.h"
#include "PageNames.h"
#include "StoreLock.h"
#include "TreeRecords.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cPM.h"
#include "cStore.h"
#include "cUIScript.h"

namespace pagetree {

namespace {
// An id as "%d" gives it, without the formatter (a level may hold many).
struct Decimal {
    wchar_t text[12];
};
Decimal DecimalText(int32_t id) {
    Decimal d;
    wchar_t reversed[12];
    int n = 0;
    uint32_t v = id < 0 ? 0u - static_cast<uint32_t>(id) : static_cast<uint32_t>(id);
    do {
        reversed[n++] = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v);
    int k = 0;
    if (id < 0) d.text[k++] = L'-';
    while (n) d.text[k++] = reversed[--n];
    d.text[k] = L'\0';
    return d;
}
}  // namespace

// A new element `tag` with the node id in "i" (and "r" = "1" for a root),
// its states set and cleared with no repaint, appended as the last child of
// `parent`; false when the engine refused it (nothing is left behind).
bool AppendNode(UIElement parent, const char* tag, int32_t id, bool root, uint32_t set, uint32_t clear) {
    const UIEngineApi* api = GetUIEngineApi();
    UIElement e = nullptr;
    if (api->CreateElement(tag, nullptr, &e) != kUIOk || !e) return false;
    api->SetAttribute(e, "i", DecimalText(id).text);
    if (set || clear) api->ElementSetState(e, set, clear, 0);
    if (root) api->SetAttribute(e, "r", L"1");
    const bool inserted = api->InsertElement(e, parent, kUIAppend) == kUIOk;
    api->ElementRelease(e);
    return inserted;
}

}  // namespace pagetree

void cPM::ForgetExpandedPath() { expandedPath_.clear(); }

void cPM::ForgetTree() {
    expandedPath_.clear();
    nodeIndex_.Drop();
}

void cPM::RefreshTreeView() {
    ForgetTree();
    struct Root {
        int32_t id;
        bool hasChildren;
    };
    std::vector<Root> roots;
    int32_t current = 0, first = 0, second = 0;
    {
        storelock::SharedGuard hold(shared_);
        current = shared_->currentItemId;
        first = shared_->viewState.pageValue2, second = shared_->viewState.pageValue1;
        const StoreList& list = shared_->rootFolderList;
        int32_t index = list.first;
        for (int32_t n = list.count; index >= 0 && n > 0; --n) {
            const StoreItem* root = store_->GetItem(index);
            if (!root) break;
            // A root whose folder node is gone (a rebuild that did not get to
            // it) is not shown.
            if (StoreItem* node = nodeIndex_.Folder(*store_, root->id))
                roots.push_back({node->id, tree::ChildrenOf(node) >= 0});
            index = root->next;
        }
    }

    if (!script_) return;
    UIValue r = script_->Call1(page::kTreeBegin, uivalue::Int(current));
    uivalue::Clear(r);
    if (UIElement target = roots.empty() ? nullptr : script_->Find(page::kTreeSelector)) {
        // A root with nothing under it shows no open mark; one with
        // children starts as a fresh row, not marked.
        for (const Root& root : roots) {
            const uint32_t set = root.hasChildren ? 0u : static_cast<uint32_t>(kUIStateEmpty);
            const uint32_t clear = root.hasChildren ? static_cast<uint32_t>(kUIStateMarked) : 0u;
            pagetree::AppendNode(target, page::kTreeFolderTag, root.id, true, set, clear);
        }
        GetUIEngineApi()->ElementRelease(target);
    }
    r = script_->Call2(page::kTreeView, uivalue::Int(first), uivalue::Int(second));
    uivalue::Clear(r);
}

void cPM::ShowTreeCurrent(int32_t itemId) {
    expandedPath_.clear();
    if (!script_) return;
    UIValue r = script_->Call1(page::kTreeCurrent, uivalue::Int(itemId));
    uivalue::Clear(r);
}
