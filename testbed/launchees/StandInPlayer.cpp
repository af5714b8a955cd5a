// The stand-in player module: loaded by the real launcher from a child
// token, it follows the player side of the LayerBlock contract (opens its
// block by name, makes a layered display window and a control window, writes
// them and its progress into the block, reports with MSG_LAYER_*, obeys
// MSG_PLAYER_*, ends on stopRequest or WM_QUIT) and does what the item's
// script file tells it (PlayerScript.h).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "LaunchRecord.h"
#include "LayerBlockMapping.h"
#include "LayerMessages.h"
#include "PlayerScript.h"
#include "StandInPlayer.h"

namespace {

constexpr DWORD kPollMs = 20;

// State of the one item this process plays. playStart is the tick at which the current stretch of
// playing began, 0 until the windows are up; playedMs sums the stretches that a pause has closed.
// hanging makes Play ignore every request to end.
struct Player {
    LayerBlock* block = nullptr;
    int slot = 0;
    HWND display = nullptr;
    HWND control = nullptr;
    bool hanging = false;
    bool paused = false;
    DWORD playStart = 0;
    DWORD playedMs = 0;
};

// Lets the window procedures reach the player that lives on RunPlayer's stack. While it is null
// they leave player messages to default handling.
Player* self = nullptr;

// The attribute has the compiler check the arguments against the format; text beyond 255
// characters is cut.
void Log(int code, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void Log(int code, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogEvent(tbplayer::kLogTag, code, text);
}

// Logging is optional: if the variable is unset or too long, or the log won't open, the player
// runs on without setting ActiveEventLog. The log object belongs to RunPlayer, since the pointer
// set here must stay valid while the player runs.
void OpenCallerLog(tb::CallerLog& log) {
    wchar_t name[128];
    const DWORD n = GetEnvironmentVariableW(tbplayer::kLogVariable, name, 128);
    if (n == 0 || n >= 128 || !log.Open(name)) return;
    ActiveEventLog = log.log();
    ProcessRole = 5;
}

// A single read, so only the first 4096 bytes of a script count. A missing file and an empty one
// both give an empty string, which sends ReadItemScript on to the side file.
std::string ReadScript(const wchar_t* path) {
    std::string text;
    UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return text;
    char buffer[4096];
    DWORD read = 0;
    if (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) text.assign(buffer, read);
    return text;
}

// The item's own file, else its side file.
std::string ReadItemScript(const wchar_t* path) {
    std::string text = ReadScript(path);
    if (!text.empty()) return text;
    wchar_t folder[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(tbplayer::kSideFolderVariable, folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return text;
    // The side file is named after whatever follows the last slash or equals sign: watch?v=abc
    // becomes abc.tbp in the side folder. A path with neither is used whole.
    const wchar_t* last = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'/' || *p == L'=') last = p + 1;
    const std::wstring side = std::wstring(folder) + L"\\" + last + L".tbp";
    return ReadScript(side.c_str());
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (self && ((message >= MSG_PLAYER_PLAY && message <= MSG_PLAYER_VALUE) || message == MSG_PLAYER_DISPLAY_POKE)) {
        Log(tbplayer::ReceivedCode(message), "%d %u", self->slot, static_cast<unsigned>(wParam));
        // Only a change of state counts, as a second pause would add the same stretch twice.
        // Played from tick 1000 and paused at 4000, playedMs is 3000; resumed at 9000,
        // UpdateProgress finds 4000 ms at tick 10000.
        if (message == MSG_PLAYER_PAUSE && !self->paused) {
            self->paused = true;
            self->playedMs += GetTickCount() - self->playStart;
        } else if (message == MSG_PLAYER_PLAY && self->paused) {
            self->paused = false;
            self->playStart = GetTickCount();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK DisplayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (self && message == MSG_PLAYER_DISPLAY_POKE) {
        Log(tbplayer::ReceivedCode(message), "%d", self->slot);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The red part tells the slots apart on screen: 40 for slot 0, 90 for slot 1.
        HBRUSH brush = CreateSolidBrush(RGB(40 + 50 * (self ? self->slot : 0), 90, 160));
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool MakeWindows(Player& p) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {sizeof wc};
    wc.hInstance = module;
    wc.lpfnWndProc = ControlProc;
    wc.lpszClassName = L"tbplayerControl";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DisplayProc;
    wc.lpszClassName = L"tbplayerDisplay";
    RegisterClassExW(&wc);
    p.control = CreateWindowExW(0, L"tbplayerControl", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    const HWND parent = p.block->desktopWindow;
    // A size of zero or less in the block becomes 1, so the window always has an area.
    const int w = p.block->desktopWidth > 0 ? p.block->desktopWidth : 1;
    const int h = p.block->desktopHeight > 0 ? p.block->desktopHeight : 1;
    // With a live desktop window the display becomes its child; otherwise it is a popup, kept off
    // the taskbar by the tool window style.
    const bool child = parent && IsWindow(parent);
    p.display = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOACTIVATE | (child ? 0 : WS_EX_TOOLWINDOW), L"tbplayerDisplay",
                                L"", child ? WS_CHILD : WS_POPUP, 0, 0, w, h, child ? parent : nullptr, nullptr,
                                module, nullptr);
    // Both windows must exist before either handle goes into the block, so a failure publishes
    // nothing.
    if (!p.control || !p.display) return false;
    // Alpha 0 makes the window fully transparent although it is shown; this module never raises
    // it.
    SetLayeredWindowAttributes(p.display, 0, 0, LWA_ALPHA);
    ShowWindow(p.display, SW_SHOWNOACTIVATE);
    p.block->displayWindow[p.slot] = p.display;
    p.block->controlWindow[p.slot] = p.control;
    return true;
}

// Posting does not wait for the layer, so a busy layer window can't hold up the script. Without a
// layer window the report is dropped.
void Post(Player& p, UINT message, WPARAM wParam, LPARAM lParam) {
    if (p.block->layerWindow) PostMessageW(p.block->layerWindow, message, wParam, lParam);
}

void UpdateProgress(Player& p) {
    if (!p.playStart) return;
    const DWORD ms = p.playedMs + (p.paused ? 0 : GetTickCount() - p.playStart);
    float seconds = static_cast<float>(ms) / 1000.0f;
    if (p.block->duration > 0 && seconds > p.block->duration) seconds = p.block->duration;
    p.block->position = seconds;
    p.block->resumeMark = p.block->startPosition + ms;
}

// Plays for `ms` (INFINITE: until told to end); false once the player must end.
bool Play(Player& p, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                Log(tbplayer::kQuit, "%d", p.slot);
                // A hanging player has already taken WM_QUIT off the queue here, so it logs the
                // message and carries on.
                if (!p.hanging) return false;
                continue;
            }
            DispatchMessageW(&msg);
        }
        if (layerblock::ReadByte(&p.block->stopRequest[p.slot]) == 1) {
            if (!p.hanging) {
                Log(tbplayer::kStopRequest, "%d", p.slot);
                return false;
            }
        }
        UpdateProgress(p);
        // Checked after the messages and the stop byte, so even a wait of 0 ms handles both once.
        if (ms != INFINITE && GetTickCount() - start >= ms) return true;
        // A message wakes the loop at once, but a write to stopRequest does not, so the timeout
        // bounds how late that byte is noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    }
}

// Never returns. The windows still answer and progress still advances, but WM_QUIT and stopRequest
// have no effect, so the process has to be ended by force.
void Hang(Player& p) {
    p.hanging = true;
    for (;;) Play(p, INFINITE);
}

void TakeRingLock() {
    if (ActiveEventLog && ActiveEventLog->block) LockRing(ActiveEventLog);
}

// Opens the log and the block, runs the script's steps in order, then stays until told to end.
// Returns 2 if the block can't be opened and 0 after an orderly end.
int RunPlayer(const LaunchRecord& record) {
    tb::CallerLog log;
    OpenCallerLog(log);
    LayerBlockMapping mapping;
    if (res::Failed(mapping.Open(LayerBlockNameFor(record)))) {
        Log(tbplayer::kNoBlock, "%u", static_cast<unsigned>(record.blockNumber));
        return 2;
    }
    Player p;
    p.block = mapping.block();
    p.slot = layerblock::SlotOf(record.blockNumber);
    self = &p;
    wchar_t path[MAX_PATH] = {};
    wcsncpy(path, p.block->itemPath, MAX_PATH - 1);
    Log(tbplayer::kStarted, "%d %ls", p.slot, path);

    bool up = false;
    for (const tb::PlayerStep& step : tb::ParsePlayerScript(ReadItemScript(path), p.slot)) {
        switch (step.kind) {
        case tb::PlayerStep::kUp: {
            // A repeated step is ignored. If the windows can't be made, playStart stays 0 and
            // UpdateProgress writes nothing.
            if (up || !MakeWindows(p)) break;
            up = true;
            p.playStart = GetTickCount();
            // The block's restart reason selects which of three messages announces the player; the
            // slot travels in lParam.
            const uint8_t reason = p.block->restartReason;
            const UINT report = reason == layerblock::kFirstStart ? MSG_LAYER_CHILD_1
                              : reason == layerblock::kNewHeight  ? MSG_LAYER_CHILD_2
                                                                  : MSG_LAYER_CHILD_3;
            Post(p, report, 0, p.slot);
            Log(tbplayer::kUp, "%d", p.slot);
            break;
        }
        case tb::PlayerStep::kDuration: p.block->duration = step.seconds; break;
        case tb::PlayerStep::kTitle:
            // The message carries no text, so the title must be in the block before it is posted.
            wcsncpy(p.block->reportedTitle, step.text.c_str(), layerblock::kTitleUnits - 1);
            Post(p, MSG_LAYER_TITLE, 0, 0);
            break;
        case tb::PlayerStep::kKind: Post(p, MSG_LAYER_MEDIA_KIND, static_cast<WPARAM>(step.value), 0); break;
        case tb::PlayerStep::kInfo: {
            // value picks one of five bytes, so it must be 0 to 4.
            uint8_t* info[] = {&p.block->playerInfo0, &p.block->playerInfo1, &p.block->playerInfo2,
                               &p.block->playerInfo3, &p.block->playerInfo4};
            *info[step.value] = static_cast<uint8_t>(step.value2);
            break;
        }
        case tb::PlayerStep::kHeights:
            p.block->minHeight = step.value;
            p.block->maxHeight = step.value2;
            p.block->playedHeight = step.value3;
            // A played height of 0 means the height asked for, held within the limits: with 360 to
            // 1080, asking 1440 gives 1080 and asking 240 gives 360.
            if (!step.value3) {
                const int32_t asked = p.block->videoHeight;
                p.block->playedHeight = asked < step.value ? step.value : asked > step.value2 ? step.value2 : asked;
            }
            break;
        case tb::PlayerStep::kStatus:
            // Text and status are stored before the message, so the layer finds both when it
            // reacts. The script then goes on; a status does not end the player.
            wcsncpy(p.block->errorText, step.text.c_str(), layerblock::kErrorTextUnits - 1);
            p.block->status = step.value;
            Post(p, MSG_LAYER_STATUS, static_cast<WPARAM>(step.value), 0);
            Log(tbplayer::kFailed, "%d %x", p.slot, static_cast<unsigned>(step.value));
            break;
        case tb::PlayerStep::kWait:
            // A request to end during a wait skips the remaining steps.
            if (!Play(p, static_cast<DWORD>(step.value))) {
                Log(tbplayer::kLeaving, "%d", p.slot);
                return 0;
            }
            break;
        case tb::PlayerStep::kEnd:
            // Final progress comes first, then the finished state, then the message, so whoever
            // reacts to the message reads complete values. The process itself stays alive.
            UpdateProgress(p);
            layerblock::SetByte(&p.block->childState[p.slot], layerblock::kChildFinished);
            Post(p, MSG_LAYER_CHILD_DONE, 0, 0);
            Log(tbplayer::kFinished, "%d", p.slot);
            break;
        case tb::PlayerStep::kHang: Hang(p); break;
        // Ends the process with no cleanup and no leaving event. Exit code 3 tells this from 4, a
        // death with the ring lock held.
        case tb::PlayerStep::kDie: TerminateProcess(GetCurrentProcess(), 3); break;
        case tb::PlayerStep::kLockDie:
            TakeRingLock();
            TerminateProcess(GetCurrentProcess(), 4);
            break;
        case tb::PlayerStep::kLockHang:
            TakeRingLock();
            Hang(p);
            break;
        }
    }
    // A script that has run out doesn't end the player; it keeps its windows until WM_QUIT or
    // stopRequest.
    Play(p, INFINITE);
    Log(tbplayer::kLeaving, "%d", p.slot);
    // Cleared first, so that messages arriving during destruction no longer reach the player.
    self = nullptr;
    if (p.display) DestroyWindow(p.display);
    if (p.control) DestroyWindow(p.control);
    return 0;
}

}  // namespace

// Turns away, with 1, a null record or one that isn't a child launch of block kind 0, before any
// block is opened.
ORVN_EXTERN_C int ORVN_CALL PlayerEntry(LaunchRecord* record, wchar_t*) {
    if (!record || record->role != kRoleChild || record->mode != kLaunchChild || record->blockKind != 0) return 1;
    return RunPlayer(*record);
}
