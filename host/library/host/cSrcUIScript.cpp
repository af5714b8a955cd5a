// The UI host's script calls and window messages.
#include <cstring>

#include "EngineMessages.h"
#include "EventRecorder.h"
#include "HostGlobals.h"
#include "PageNames.h"
#include "ScriptCallTable.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cSrcUI.h"

namespace {

// The enumerators are row indexes into scriptcalls::kHostCalls, so both lists must keep the same
// order.
enum HostCall { kDog1, kDog2, kOnView, kOnMore, kOnVolume, kOnFrameReady, kOnFrameLoaded };

}  // namespace

// The manager gets the first look at each call, and the host's own table is tried when it
// declines. An unknown name or a wrong argument count still returns true, with no answer written
// here.
bool cSrcUI::OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv,
                          UIValue* result) {
    if (pm && pm->OnScriptCall(element, name, argc, argv, result)) return true;
    const int row = scriptcalls::Find(scriptcalls::kHostCalls, name);
    if (row < 0 || scriptcalls::kHostCalls[row].argc != argc) return true;
    const UIEngineApi* api = GetUIEngineApi();
    int32_t value = 0;
    switch (row) {
    case kDog1:
    case kDog2:
        uivalue::ReadText(argv[0]);
        api->ValueInit(result);
        break;
    case kOnView:
        // The option is stored as 0 or 1: 0 stays 0, 5 becomes 1, and an argument that does not
        // read as an integer counts as 1.
        shared->viewOption = uivalue::ReadInt(argv[0], &value) ? (value != 0 ? 1 : 0) : 1;
        api->ValueInit(result);
        break;
    case kOnMore:
        if (instance) PostMessageW(instance->callerWindow, MSG_CALLER_NOTIFY, instanceIndex, 1);
        api->ValueInit(result);
        break;
    case kOnVolume:
        // The volume is stored before the message is posted, because the message carries no value
        // and only tells the engine thread that something changed.
        shared->volume = uivalue::ReadInt(argv[0], &value) ? value : 1;
        PostThreadMessageW(__atomic_load_n(&shared->engineThreadId, __ATOMIC_SEQ_CST), MSG_ENG_VOLUME, 0, 0);
        api->ValueInit(result);
        break;
    case kOnFrameReady: {
        UIValue answer = StartPlaylistManager();
        api->ValueCopy(result, &answer);
        // The result has its own copy by now, so the local answer is released here.
        uivalue::Clear(answer);
        break;
    }
    case kOnFrameLoaded:
        api->ValueInit(result);
        break;
    }
    return true;
}

// Replaces the manager, refreshes the page's texts, starts the manager and then builds the answer:
// black background flag, view option and volume, at indexes 0 to 2. Without a factory pm stays
// null, yet the page still gets its texts and the answer.
UIValue cSrcUI::StartPlaylistManager() {
    UIValue answer = uivalue::Empty();
    if (destroying_) return answer;  // the page is going: nothing may start now
    // A page reload reports ready again: the old manager goes first; the
    // samples stay for the new one.
    StopManager();
    if (PlaylistManagerFactory factory = uihost::CurrentPlaylistManagerFactory())
        pm = factory({instanceIndex, hwnd, script, &store, params, instance});
    RefreshTexts();
    if (pm)
        pm->Start(samplesText.data, samplesText.size, sampleBlobA.data, sampleBlobA.size, sampleBlobB.data,
                  sampleBlobB.size);
    UIValue items[3] = {uivalue::Bool(HostMode == kHostBlackBackground), uivalue::Int(shared->viewOption),
                        uivalue::Int(shared->volume)};
    for (int i = 0; i < 3; ++i) {
        GetUIEngineApi()->ValueNthElementSet(&answer, i, &items[i]);
        uivalue::Clear(items[i]);
    }
    return answer;
}

LRESULT cSrcUI::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == uihost::kMsgRunOnOwnThread && lParam) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();  // may be DestroyHere: then the object is gone
        return 0;
    }
    if (pm) pm->OnWindowMessage(message, wParam, lParam);
    if (message == MSG_UI_VOLUME_CHANGED && script && shared) {
        UIValue result = script->Call1(page::kVolume, uivalue::Int(shared->volume));
        uivalue::Clear(result);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
