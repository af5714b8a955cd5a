// A library over a heap store with a folder-tree playlist current, and
// helpers that lay out real folders below the test's own folder.
#pragma once

#include "LibraryFixture.h"

#include <string>
#include <vector>

#include "PlaylistRecords.h"
#include "ItemPlaylistFile.h"
#include "TreePlaylistFile.h"

namespace lt {

struct SavedState {
    std::wstring path;
    uint8_t bytes[16];
};

class TreeTest : public Library {
protected:
    void SetUp() override {
        Library::SetUp();
        AddPlaylist(7, PLT_TREE);
        root_ = dir_.File(L"T");
        CreateDirectoryW(root_.c_str(), nullptr);
    }

    // Folders and files below the root: "A\\b.mp4" makes A and the file;
    // a trailing backslash makes a folder only.
    void Make(std::initializer_list<const wchar_t*> paths) {
        for (const wchar_t* p : paths) {
            std::wstring rel = p, at = root_;
            size_t from = 0;
            for (size_t sep; (sep = rel.find(L'\\', from)) != std::wstring::npos; from = sep + 1) {
                at = root_ + L"\\" + rel.substr(0, sep);
                CreateDirectoryW(at.c_str(), nullptr);
            }
            if (from < rel.size()) WriteBytes(root_ + L"\\" + rel, Bytes{1});
        }
    }

    void WriteTree(const std::vector<std::wstring>& roots, const std::vector<SavedState>& states = {},
                   uint8_t kindMask = 3) {
        TreeCounts counts = {};
        counts.rootCount = static_cast<uint32_t>(roots.size());
        counts.stateCount = static_cast<uint32_t>(states.size());
        counts.kindMask = kindMask;
        treefile::Writer w;
        w.Begin(itemfile::MakeHeader(L"Tree", PLT_TREE), PlaylistSettings{}, counts);
        for (const auto& r : roots) w.Root(r.c_str(), static_cast<int>(r.size()));
        for (const auto& s : states) w.State(s.path.c_str(), static_cast<int>(s.path.size()), s.bytes);
        WriteBytes(PlaylistPath(7), w.bytes());
    }

    // Paths of a list, relative to the root where they lie below it.
    std::vector<std::wstring> PathsOf(const StoreList& list) {
        std::vector<std::wstring> out;
        for (int32_t i = list.first, n = list.count; i >= 0 && n > 0; --n) {
            const StoreItem* r = store_.GetItem(i);
            std::wstring p = store_.GetString(r->text);
            if (p.compare(0, root_.size(), root_) == 0) p = L"T" + p.substr(root_.size());
            out.push_back(p);
            i = r->next;
        }
        return out;
    }
    std::vector<std::wstring> Items() { return PathsOf(shared()->itemList); }
    std::vector<std::wstring> Folders() { return PathsOf(shared()->treeNodeList); }

    std::wstring root_;
};

}  // namespace lt
