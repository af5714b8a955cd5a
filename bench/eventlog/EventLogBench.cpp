// LogEvent per record with 1, 4 and 16 threads and with two processes, beside
// the same record bytes copied into a private ring under a process-private
// spin lock, measured in the same run.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchTimer.h"
#include "CallerLog.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "SpinLock.h"

namespace {

constexpr long kRecordsPerThread = 20000;
const char kText[] = "ix:3 layer 12 ready";

// The baseline: one record's bytes into a private ring under a private lock.
struct PrivateRing {
    volatile int32_t lock = 0;
    int offset = 0;
    uint8_t ring[evlog::kRingSize];
};
PrivateRing g_private;

void BaselineRecord(const uint8_t* bytes, int size, bool withCounter) {
    if (withCounter) {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
    }
    spin::Lock(&g_private.lock);
    if (g_private.offset + size >= evlog::kRingSize) g_private.offset = 0;
    memcpy(g_private.ring + g_private.offset, bytes, size);
    g_private.offset += size;
    spin::Unlock(&g_private.lock);
}

enum Kind { kOurs, kBaseline, kBaselineWithCounter };

struct Job {
    HANDLE go;
    Kind kind;
    long records;
};

DWORD WINAPI Worker(void* p) {
    auto* job = static_cast<Job*>(p);
    uint8_t bytes[64];
    const int size = evlog::EncodeRecord(bytes, 13, 27, 0, -1, kText, static_cast<int>(strlen(kText)));
    WaitForSingleObject(job->go, INFINITE);
    for (long i = 0; i < job->records; ++i) {
        if (job->kind == kOurs) LogEvent(13, 27, kText);
        else BaselineRecord(bytes, size, job->kind == kBaselineWithCounter);
    }
    return 0;
}

// Wall time per record over `threads` threads writing at once. With
// `externalGo` the threads wait on that event, which another process may
// share; `release` says whether this call sets it.
double NsPerRecord(int threads, Kind kind, HANDLE externalGo = nullptr, bool release = true) {
    HANDLE go = externalGo ? externalGo : CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<Job> jobs(threads, Job{go, kind, kRecordsPerThread});
    std::vector<HANDLE> hs;
    for (auto& j : jobs) hs.push_back(CreateThread(nullptr, 0, Worker, &j, 0, nullptr));
    Sleep(20);  // the threads reach their wait
    const double t0 = bench::NowSeconds();
    if (release) SetEvent(go);
    WaitForMultipleObjects(threads, hs.data(), TRUE, 120000);
    const double ns = (bench::NowSeconds() - t0) * 1e9 / (static_cast<double>(threads) * kRecordsPerThread);
    for (HANDLE h : hs) CloseHandle(h);
    if (!externalGo) CloseHandle(go);
    return ns;
}

double Best(int rounds, int threads, Kind kind) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const double ns = NsPerRecord(threads, kind);
        if (ns < best) best = ns;
    }
    return best;
}

// Second process: writes as many records as the first on the same log,
// signals `ready` once its threads wait and `done` once they all ended.
int ChildMain(const wchar_t* logName, const wchar_t* goName, const wchar_t* readyName, const wchar_t* doneName,
              int threads) {
    tb::CallerLog log;
    if (!log.Open(logName)) return 2;
    ActiveEventLog = log.log();
    ProcessRole = 7;
    UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, goName));
    UniqueHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
    UniqueHandle done(OpenEventW(EVENT_MODIFY_STATE, FALSE, doneName));
    if (!go || !ready || !done) return 3;
    std::vector<Job> jobs(threads, Job{go.get(), kOurs, kRecordsPerThread});
    std::vector<UniqueHandle> hs;
    for (auto& j : jobs) hs.emplace_back(CreateThread(nullptr, 0, Worker, &j, 0, nullptr));
    SetEvent(ready.get());
    for (auto& h : hs) WaitForSingleObject(h.get(), INFINITE);
    SetEvent(done.get());
    return 0;
}

// Both processes' writing, timed from the one go-event until the last
// thread of either ended: ns per record over every record of both.
double TwoProcessNsPerRecord(const wchar_t* logName, int threads) {
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    const std::wstring goName = L"orvnbench-go-" + tag, readyName = L"orvnbench-ready-" + tag,
                       doneName = L"orvnbench-done-" + tag;
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, goName.c_str()));
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, doneName.c_str()));
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cmd = std::wstring(L"\"") + exe + L"\" --child " + logName + L" " + goName + L" " + readyName +
                       L" " + doneName + L" " + std::to_wstring(threads);
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    std::vector<Job> jobs(threads, Job{go.get(), kOurs, kRecordsPerThread});
    std::vector<UniqueHandle> hs;
    for (auto& j : jobs) hs.emplace_back(CreateThread(nullptr, 0, Worker, &j, 0, nullptr));
    HANDLE readyOrGone[] = {ready.get(), process.get()};
    if (WaitForMultipleObjects(2, readyOrGone, FALSE, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        SetEvent(go.get());
        for (auto& h : hs) WaitForSingleObject(h.get(), 60000);
        return -1;
    }
    Sleep(20);  // this process's threads reach their wait too
    const double t0 = bench::NowSeconds();
    SetEvent(go.get());
    for (auto& h : hs) WaitForSingleObject(h.get(), 60000);
    HANDLE doneOrGone[] = {done.get(), process.get()};
    const bool finished = WaitForMultipleObjects(2, doneOrGone, FALSE, 60000) == WAIT_OBJECT_0;
    const double ns = (bench::NowSeconds() - t0) * 1e9 / (2.0 * threads * kRecordsPerThread);
    if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);
    return finished ? ns : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 7 && wcscmp(argv[1], L"--child") == 0)
        return ChildMain(argv[2], argv[3], argv[4], argv[5], _wtoi(argv[6]));

    wchar_t logName[64];
    swprintf(logName, 64, L"orvnbench-%lu-log", GetCurrentProcessId());
    tb::CallerLog log;
    if (!log.Create(logName)) return 1;
    ActiveEventLog = log.log();
    ProcessRole = 2;

    printf("LogEvent, %ld records per thread, best of 5\n", kRecordsPerThread);
    // The one system call a record makes, for reading the ratios below.
    const double qpc = bench::BestNsPerOp(5, 200000, [] {
        LARGE_INTEGER c;
        for (int i = 0; i < 200000; ++i) QueryPerformanceCounter(&c);
    });
    printf("%-48s %10.1f ns\n", "QueryPerformanceCounter alone", qpc);
    const int counts[] = {1, 4, 16};
    double oneThread = 0, sixteenThreads = 0;
    for (int threads : counts) {
        char name[64];
        snprintf(name, sizeof name, "LogEvent, %d thread%s", threads, threads > 1 ? "s" : "");
        const double ours = Best(5, threads, kOurs);
        const double base = Best(5, threads, kBaseline);
        const double baseCounter = Best(5, threads, kBaselineWithCounter);
        if (threads == 1) oneThread = ours;
        if (threads == 16) sixteenThreads = ours;
        // Uncontended within 1.5x of the plain copy under a private lock.
        bench::Report(name, ours, base, threads == 1 ? 1.5 : 3.0);
        snprintf(name, sizeof name, "  against the baseline plus one counter read");
        bench::Report(name, ours, baseCounter, threads == 1 ? 1.5 : 3.0);
    }
    // No collapse: the wall time per record with 16 writers against one
    // writer of the same code.
    bench::Report("LogEvent, 16 threads against 1 thread", sixteenThreads, oneThread, 3.0);

    // Two processes, four threads each, on the one shared ring, against
    // eight threads of one process on a private ring.
    double bestOurs = 1e300;
    for (int r = 0; r < 3; ++r) {
        const double ns = TwoProcessNsPerRecord(logName, 4);
        if (ns > 0 && ns < bestOurs) bestOurs = ns;
    }
    if (bestOurs >= 1e300) {
        printf("LogEvent, 2 processes x 4 threads: the second process did not run\n");
        return 1;
    }
    bench::Report("LogEvent, 2 processes x 4 threads", bestOurs, Best(3, 8, kBaseline), 3.0);
    return 0;
}
