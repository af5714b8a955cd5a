// Maps the engine's shared blocks by name, as the UI side does: the opener
// side of the store, and a wait for the engine thread's ready flag.
#pragma once

#include <windows.h>

#include <string>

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
    EngineSharedBlock* shared() { return shared_; }

private:
    cStore store_;
    EngineSharedBlock* shared_ = nullptr;
};

}  // namespace tb
