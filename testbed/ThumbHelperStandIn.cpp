/*
 * Plays the helper process that fetches thumbnails, copying files from a local folder instead of
 * downloading. ServeThumbSlots opens the caller's instance mapping by the name in the launch
 * record, then polls its slots and marks each pending one done. An environment variable selects
 * misbehaviour: "die", "stall" or "fail". The loop ends after a quiet period without work.
 */
#include "ThumbHelperStandIn.h"

#include <windows.h>

#include <cwchar>

#include "CallerLog.h"
#include "EngineParams.h"
#include "StandInCaller.h"

namespace tb {

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value) : std::wstring();
}

std::wstring InstanceNameOf(const LaunchRecord* record) {
    std::wstring name;
    // Reads at most 63 characters, even without a terminator. The cast through uint8_t keeps a
    // byte such as 0xE9 as 0x00E9, where a signed char would widen to 0xFFE9.
    for (int i = 0; i < 63 && record->instanceTail[i]; ++i)
        name += static_cast<wchar_t>(static_cast<uint8_t>(record->instanceTail[i]));
    return name;
}

// The file a link names: its last part, found in the source folder.
bool Serve(const std::wstring& source, ThumbSlot& slot) {
    const wchar_t* url = slot.url;
    // "a/b/pic.jpg" gives "pic.jpg", and a link without a slash is used whole. One that ends in a
    // slash leaves an empty name and is refused.
    const wchar_t* name = wcsrchr(url, L'/');
    name = name ? name + 1 : url;
    if (!*name || source.empty()) return false;
    const std::wstring from = source + L"\\" + name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A nonzero high part means 4 GiB or more, which is refused before the low part is compared
    // with the limit.
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
        data.nFileSizeLow > static_cast<DWORD>(slot.sizeLimit))
        return false;
    return CopyFileW(from.c_str(), slot.targetPath, FALSE) != 0;
}

}  // namespace

std::wstring InstanceMappingNameFor(const std::wstring& instanceName) { return L"orvntb-inst-" + instanceName; }
std::wstring LogMappingNameFor(const std::wstring& instanceName) { return L"orvntb-log-" + instanceName; }

int ServeThumbSlots(const LaunchRecord* record) {
    const std::wstring instanceName = InstanceNameOf(record);
    InstanceMapping instance;
    if (!instance.Open(InstanceMappingNameFor(instanceName))) return 20;
    CallerLog log;
    const bool haveLog = log.Open(LogMappingNameFor(instanceName));
    const std::wstring source = Variable(kThumbSourceVariable);
    const std::wstring mode = Variable(kThumbModeVariable);
    const std::wstring quiet = Variable(kThumbQuietVariable);
    // Without the variable, the helper leaves after 500 ms of quiet.
    const DWORD quietMs = quiet.empty() ? 500 : static_cast<DWORD>(_wtoi(quiet.c_str()));

    InstanceBlock* block = instance.block();
    const DWORD started = GetTickCount();
    // The quiet period counts from the start, so a helper that never finds work leaves too.
    DWORD lastWork = started;
    for (;;) {
        bool worked = false;
        for (ThumbSlot& slot : block->thumbSlots) {
            if (__atomic_load_n(&slot.state, __ATOMIC_ACQUIRE) != thumbslot::kPending) continue;
            if (mode == L"die") ExitProcess(9);   // gone without a word
            if (mode == L"stall") continue;       // sees it, never answers
            // The result of Serve is not passed on: kDone says the slot was handled, not that a
            // file was copied.
            if (mode != L"fail") Serve(source, slot);
            // The release store comes after the copy, so a reader that loads kDone with acquire
            // finds the target file finished.
            __atomic_store_n(&slot.state, thumbslot::kDone, __ATOMIC_RELEASE);
            worked = true;
        }
        if (worked) lastWork = GetTickCount();
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
        if (mode != L"stall" && GetTickCount() - lastWork > quietMs) break;
        // A stalled helper outlives no test run, even one that forgot it.
        if (GetTickCount() - started > 120000) return 21;
        Sleep(5);
    }
    // Reached only by the normal exit after a quiet period. The log is optional, and a missing one
    // does not change the result.
    if (haveLog) __atomic_store_n(&log.block()->thumbHelperState, uint8_t{4}, __ATOMIC_RELEASE);
    return 0;
}

}  // namespace tb
