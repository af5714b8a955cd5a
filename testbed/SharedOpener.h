// Maps the engine's shared blocks by name, as the UI side does: the opener
// side of the store, and a wait for the engine thread's ready flag.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "StoreLock.h"
#include "cStore.h"

namespace tb {

class SharedOpener {
public:
    EngineSharedBlock* Open(const std::wstring& instanceName, int instanceIndex) {
        shared_ = store_.Open(instanceName.c_str(), instanceIndex);
        return shared_;
    }
    // The UI side waits without a time-out; a test bounds it.
    bool WaitEngineReady(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        while (!shared_ || __atomic_load_n(&shared_->engineReady, __ATOMIC_SEQ_CST) == 0) {
            if (GetTickCount() - start >= timeoutMs) return false;
            Sleep(1);
        }
        return true;
    }
    void Close() {
        store_.Close();
        shared_ = nullptr;
    }
    cStore& store() { return store_; }
    // The numbers of the playlist list, in order, read under a reader hold.
    std::vector<int32_t> PlaylistNumbers() {
        std::vector<int32_t> out;
        storelock::SharedGuard hold(shared_);
        StoreList* list = &shared_->playlistList;
        int32_t index = list->first;
        for (int i = 0; i < list->count && index >= 0; ++i) {
            StoreItem* e = store_.GetItem(index);
            out.push_back(e->id);
            index = e->next;
        }
        return out;
    }
    EngineSharedBlock* shared() { return shared_; }

private:
    cStore store_;
    EngineSharedBlock* shared_ = nullptr;
};

}  // namespace tb
