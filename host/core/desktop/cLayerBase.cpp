#include "cLayerBase.h"

#include "EngineMessages.h"
#include "HostGlobals.h"

cLayerBase::~cLayerBase() { Destroy(); }

uint32_t cLayerBase::Run() {
    queued.SignalReady();
    DWORD fadeStart = 0;
    for (;;) {
        if (__atomic_load_n(&stopNow, __ATOMIC_SEQ_CST)) break;
        if (fadeOutRequested) {
            if (!fadeStart) fadeStart = GetTickCount() | 1;
            else if (GetTickCount() - fadeStart >= fadeMs) break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(periodMs), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            AcquireSRWLockExclusive(&lock_);
            received_.push_back({msg.message, msg.wParam, msg.lParam});
            ReleaseSRWLockExclusive(&lock_);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

void cLayerBase::RequestFadeOut(int32_t kind) {
    if (engineThreadId) PostThreadMessageW(engineThreadId, MSG_ENG_LAYER_1, 1, layerNumber);
    fadeOutKind = kind;
    fadeMs = static_cast<DWORD>(ExitFadeSeconds * 1000.0);
    periodMs = 25;
    __atomic_store_n(&fadeOutRequested, 1, __ATOMIC_SEQ_CST);
}

void cLayerBase::RequestStop() {
    periodMs = 2;
    __atomic_exchange_n(&stopNow, 1, __ATOMIC_SEQ_CST);
}

bool cLayerBase::RefreshSettings() { return false; }

void cLayerBase::Destroy() {
    if (!thread) return;
    RequestStop();
    StopThread(kStopWaitMs);
}

std::vector<LayerMessage> cLayerBase::Received() const {
    AcquireSRWLockShared(&lock_);
    std::vector<LayerMessage> copy = received_;
    ReleaseSRWLockShared(&lock_);
    return copy;
}
