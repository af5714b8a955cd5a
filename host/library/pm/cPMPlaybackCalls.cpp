// Script calls on playback and the engine's state: the transport commands,
// seeking, the change lock and the page's busy flag.
#include <cstring>

#include "EngineMessages.h"
#include "EngineParams.h"
#include "EngineSharedBlock.h"
#include "EventRecorder.h"
#include "PmScriptCall.h"
#include "cPM.h"

using pm::Log;

bool cPM::PlaybackScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::LockChange:
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&shared_->changeLock), c.args[0].flag ? 1 : 0);
        return true;
    case Call::Command:
        PostToEngine(MSG_ENG_COMMAND, static_cast<WPARAM>(c.args[0].integer), 0);
        return true;
    case Call::OnSeek:
        Seek(c.args[0].number);
        return true;
    case Call::Busy:
        if (params_) params_->scriptFlag = c.args[0].flag ? 1 : 0;
        Log(198);
        return true;
    default:
        return false;
    }
}

void cPM::Seek(float position) {
    if (shared_->playerStatus != 2) return;
    uint32_t bits = 0;
    std::memcpy(&bits, &position, sizeof bits);
    PostToEngine(MSG_ENG_SEEK, bits, 0);
}
