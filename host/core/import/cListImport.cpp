#include "cListImport.h"

#include <windows.h>

#include <cwchar>

#include "ChildCommandLine.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "ImportProgress.h"
#include "ListImportBlock.h"

namespace {

enum Event { kNoAnswer = 278, kChildEnded = 70 };

constexpr UINT kKilledExitCode = 15;

constexpr uint8_t kChildRole = 5;
constexpr uint8_t kChildMode = 5;

volatile LONG pollLimit = cListImport::kMaxPolls;
volatile LONG childEndMs = cListImport::kChildEndMs;

DWORD ChildEndMs() { return static_cast<DWORD>(InterlockedCompareExchange(&childEndMs, 0, 0)); }

// Exchanging 0 for 0 leaves the value as it is; what counts is the full barrier, which keeps later
// reads of the block from moving ahead of this one.
int32_t Read(volatile int32_t* v) { return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(v), 0, 0); }
void Write(volatile int32_t* v, int32_t value) { InterlockedExchange(reinterpret_cast<volatile LONG*>(v), value); }

// A field's text up to its terminator, or the whole field when the child
// wrote none: never a unit beyond the field.
template <size_t N>
void Bounded(const wchar_t (&field)[N], wchar_t (&out)[N]) {
    // Stopping at N - 1 keeps room for the terminator: a 62-unit link field without one yields 61
    // characters.
    const size_t n = wcsnlen(field, N - 1);
    wmemcpy(out, field, n);
    out[n] = 0;
}

bool Exited(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

}  // namespace

void cListImport::SetPollLimit(int polls) { InterlockedExchange(&pollLimit, polls > 0 ? polls : kMaxPolls); }

void cListImport::SetChildEndWait(DWORD ms) {
    InterlockedExchange(&childEndMs, ms > 0 ? static_cast<LONG>(ms) : static_cast<LONG>(kChildEndMs));
}

namespace {

// The import's block, made fresh. A block of that name that exists already
// belongs to an earlier child that has not let go of it: it is told that
// the host is done and given a while to go; a block it keeps is never used,
// since its child would go on answering into this import.
bool CreateFreshBlock(const std::wstring& name, UniqueHandle& mapping, UniqueView& view) {
    const ULONGLONG deadline = GetTickCount64() + ChildEndMs();
    for (;;) {
        UniqueHandle h(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ListImportBlock),
                                          name.c_str()));
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        if (!h) return false;
        UniqueView v(MapViewOfFile(h.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ListImportBlock)));
        if (!v) return false;
        if (!existed) {
            mapping = std::move(h);
            view = std::move(v);
            return true;
        }
        Write(&static_cast<ListImportBlock*>(v.get())->hostDone, 1);
        if (GetTickCount64() >= deadline) {
            LogEvent(cListImport::kLogSource, kNoAnswer, "held");
            return false;
        }
        v.reset();
        h.reset();
        Sleep(20);
    }
}

// After hostDone: the child gets a while to end by itself, then it is ended,
// so nothing it writes later reaches another import's block. It may have
// died holding the log's locks.
void EndChild(HANDLE process) {
    if (WaitForSingleObject(process, ChildEndMs()) != WAIT_TIMEOUT) return;
    LogEvent(cListImport::kLogSource, kChildEnded, "import");
    TerminateProcess(process, kKilledExitCode);
    WaitForSingleObject(process, cListImport::kTerminateWaitMs);
    RecoverLogLocks(ActiveEventLog);
}

}  // namespace

Result cListImport::Run(const wchar_t* url, ImportSink& sink) {
    // A link the block cannot hold whole would fetch some other list.
    if (!url || wcsnlen(url, listimport::kUrlUnits) >= static_cast<size_t>(listimport::kUrlUnits)) return res::kFail;
    const std::wstring name = listimport::BlockName(setup_.instanceIndex, setup_.instanceName);
    UniqueHandle mapping;
    UniqueView view;
    if (!CreateFreshBlock(name, mapping, view)) return res::kFail;
    auto* block = static_cast<ListImportBlock*>(view.get());
    wcsncpy(block->url, url, listimport::kUrlUnits - 1);
    block->url[listimport::kUrlUnits - 1] = 0;

    Result result = res::kHelperTimedOut;
    wchar_t line[childline::kCommandLineChars] = {};
    wchar_t token[childline::kTokenChars] = {};
    PROCESS_INFORMATION pi = {};
    const bool built = BuildChildCommandLine(line, token, kChildMode, kChildRole, listimport::kBlockKind,
                                             listimport::kBlockNumber, static_cast<uint8_t>(setup_.instanceIndex),
                                             setup_.instanceName, setup_.moduleName) == res::kOk;
    if (built) LogChildCommandLine(kEngineLogTag, line);
    if (!built || !StartChildProcess(line, STARTF_FORCEOFFFEEDBACK, &pi)) {
        // A child that never started never answers: no point in waiting.
        LogEventFormat(ActiveEventLog, kLogSource, kNoAnswer, "start %lu", GetLastError());
        Write(&block->hostDone, 1);
        return res::kHelperTimedOut;
    }
    const UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // However the exchange ends (an exception too), the child is told and ended.
    struct Ending {
        ListImportBlock* block;
        HANDLE process;
        ~Ending() {
            Write(&block->hostDone, 1);
            EndChild(process);
        }
    } ending{block, process.get()};
    auto stopped = [&] { return setup_.stopRequest.Raised(); };
    const int limit = static_cast<int>(pollLimit);

    ImportProgress progress;
    int32_t status = listimport::kWorking;
    for (int polls = 0;;) {
        status = Read(&block->status);
        if (status == listimport::kReady || status == listimport::kFailed) break;
        if (stopped()) {
            result = res::kCancelled;
            break;
        }
        const int32_t shown = progress.Poll(Read(&block->progress));
        if (setup_.progress) *setup_.progress = shown;
        // The wait paces the poll and ends early when the child goes.
        const bool gone = WaitForSingleObject(process.get(), kPollMs) == WAIT_OBJECT_0;
        if (gone) {
            status = Read(&block->status);
            if (status == listimport::kReady || status == listimport::kFailed) break;
            LogEvent(kLogSource, kNoAnswer, "exit");
            break;
        }
        if (++polls >= limit) {
            LogEvent(kLogSource, kNoAnswer, nullptr);
            break;
        }
    }
    if (status == listimport::kFailed) result = res::kOk;
    if (status == listimport::kReady) {
        result = res::kOk;
        wchar_t title[listimport::kTitleUnits];
        Bounded(block->title, title);
        if (title[0]) sink.Title(title);
        wchar_t link[listimport::kLinkUnits], itemTitle[listimport::kResultTitleUnits];
        int64_t taken = 0;
        // Without a batch for as long as the poll waits for an answer, the
        // child is taken to have stopped.
        ULONGLONG quietSince = GetTickCount64();
        const ULONGLONG quietLimit = static_cast<ULONGLONG>(limit) * kPollMs;
        for (bool more = true; more;) {
            int32_t n = Read(&block->batchCount);
            if (n < 0) break;
            if (n == 0) {
                if (stopped()) {
                    result = res::kCancelled;
                    break;
                }
                if (Exited(process.get())) {
                    if (Read(&block->batchCount) != 0) continue;  // its last batch, stored as it went
                    break;
                }
                if (GetTickCount64() - quietSince > quietLimit) {
                    LogEvent(kLogSource, kNoAnswer, "batch");
                    result = res::kHelperTimedOut;
                    break;
                }
                WaitForSingleObject(process.get(), 1);
                continue;
            }
            if (n > listimport::kMaxResults) n = listimport::kMaxResults;
            for (int32_t k = 0; k < n; ++k) {
                // A list longer than the import takes, or than the store
                // can keep, ends here: the results so far stay.
                if (taken >= setup_.maxResults) {
                    more = false;
                    break;
                }
                Bounded(block->results[k].link, link);
                Bounded(block->results[k].title, itemTitle);
                if (!sink.Item(link, itemTitle)) {
                    more = false;
                    break;
                }
                ++taken;
            }
            if (!more) {
                result = res::kStoreAllocFailed;
                break;
            }
            Write(&block->batchCount, 0);
            quietSince = GetTickCount64();
        }
    }
    return result;
}
