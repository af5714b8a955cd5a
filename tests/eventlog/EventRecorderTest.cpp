#include <gtest/gtest.h>
#include "Handles.h"
#include "LogLocks.h"
#include "SpinLock.h"
#include "cBaseThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CallerLog.h"
#include "EventRecorder.h"
#include "Handles.h"
#include "SpinLock.h"
#include "TestSupport.h"

namespace {

// Each test gets its own log mapping and a known role.
class Recorder : public testing::Test {
protected:
    // Role 2 owns slots 0 to 26, so the first thread to log in a test gets slot 0.
    void SetUp() override {
        name_ = ts::UniqueName(L"log");
        ASSERT_TRUE(log_.Create(name_));
        ActiveEventLog = log_.log();
        ProcessRole = 2;
    }
    // The globals are cleared while log_ still exists, so nothing can log through a pointer into a
    // mapping that is gone.
    void TearDown() override {
        ActiveEventLog = nullptr;
        ProcessRole = 0;
    }
    // Uses EXPECT because an ASSERT cannot return from a function with a result; callers therefore
    // check the size before they index.
    std::vector<tb::LogRecord> Records() {
        bool ok = false;
        auto records = log_.Decode(0, &ok);
        EXPECT_TRUE(ok) << "the ring does not decode";
        return records;
    }
    // Moves the previous record's time back instead of sleeping. It multiplies by the block's
    // counterFrequency, so call it before a test changes that field.
    void SetSecondsSinceLast(int64_t seconds) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        log_.block()->lastCounter = now.QuadPart - seconds * log_.block()->counterFrequency;
    }
    std::wstring name_;
    tb::CallerLog log_;
};

TEST_F(Recorder, WritesARecordWithTextAndSlot) {
    LogEvent(13, 27, "ix:3");
    LogEvent(21, 305, nullptr);
    auto r = Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].tag, 13);
    EXPECT_EQ(r[0].code, 27);
    EXPECT_EQ(r[0].slot, 0);
    EXPECT_TRUE(r[0].hasText);
    EXPECT_EQ(r[0].text, "ix:3");
    EXPECT_EQ(r[1].tag, 21);
    EXPECT_EQ(r[1].code, 305);
    EXPECT_FALSE(r[1].hasText);
    // A claimed slot holds the id of its thread, which is how later records of the same thread
    // find it again.
    EXPECT_EQ(log_.block()->threadSlots[0], static_cast<int32_t>(GetCurrentThreadId()));
}

TEST_F(Recorder, NoLogRecordsNothingAndDoesNotCrash) {
    ActiveEventLog = nullptr;
    LogEvent(1, 2, "x");
    // A zeroed EventLog is a second case beside the null pointer: the object is there but has no
    // block or ring to write to.
    EventLog empty = {};
    LogEventTo(&empty, 1, 2, "x");
    EXPECT_EQ(LogEventFormat(nullptr, 1, 2, "%d", 5), 0);
    EXPECT_EQ(log_.block()->writeOffset, 0);
}

// Two limits meet here. The formatter refuses 300 characters with -1 but accepts 259, while a
// record stores at most 255, as its length is one byte. LogEvent does not format, so it cuts the
// 300 characters to 255 instead of refusing them.
TEST_F(Recorder, TextLengthLimits) {
    const std::string t300(300, 'x'), t255(255, 'y'), t259(259, 'z');
    EXPECT_EQ(LogEventFormat(log_.log(), 1, 1, "%s", t300.c_str()), -1);
    EXPECT_EQ(log_.block()->writeOffset, 0) << "an over-long formatted text records nothing";
    EXPECT_EQ(LogEventFormat(log_.log(), 1, 2, "%s", t255.c_str()), 0);
    LogEvent(1, 3, t300.c_str());
    EXPECT_EQ(LogEventFormat(log_.log(), 1, 4, "%s", t259.c_str()), 0);
    auto r = Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].text, t255);
    EXPECT_EQ(r[1].text, std::string(255, 'x'));
    EXPECT_EQ(r[2].text, std::string(255, 'z'));
}

TEST_F(Recorder, WideFormatsConvertToTheAnsiCodePage) {
    // %ls and %hs state the width of each argument, so the result does not hang on how a wide
    // format reads a plain %s.
    EXPECT_EQ(LogEventFormatW(log_.log(), 17, 82, L"%ls=%hs:%d", L"wide", "narrow", 7), 0);
    EXPECT_EQ(LogEventFormatW(log_.log(), 17, 83, L"%ls", std::wstring(300, L'w').c_str()), -1);
    auto r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "wide=narrow:7");
}

struct WrapCase {
    int startOffset;
    int textLength;  // record size is 3 + 1 + textLength with a text
    int expectedAt;
};

// A record is never split over the end of the ring: it must end strictly below kRingSize, or it
// starts again at 0.
class Wrap : public Recorder, public testing::WithParamInterface<WrapCase> {};

TEST_P(Wrap, RecordThatWouldReachTheEndGoesToZero) {
    const auto& c = GetParam();
    // Setting the offset by hand puts the writer near the end without filling the ring first.
    log_.block()->writeOffset = c.startOffset;
    const std::string text(c.textLength, 't');
    LogEvent(5, 6, text.c_str());
    const int size = 3 + 1 + c.textLength;
    EXPECT_EQ(log_.block()->writeOffset, c.expectedAt + size);
    tb::LogRecord r;
    int decoded = 0;
    // Only the record at expectedAt is decoded, because the bytes between 0 and a high start
    // offset were never written as records.
    ASSERT_TRUE(tb::DecodeRecord(log_.ring(), c.expectedAt, evlog::kRingSize, r, decoded));
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.text, text);
}

INSTANTIATE_TEST_SUITE_P(Table, Wrap, testing::Values(
    WrapCase{evlog::kRingSize - 9, 4, evlog::kRingSize - 9},    // 8 bytes end at 61439: fits
    WrapCase{evlog::kRingSize - 8, 4, 0},                       // would end at 61440
    WrapCase{evlog::kRingSize - 3, 4, 0},
    WrapCase{evlog::kRingSize + 100, 4, 0},                     // damaged offsets count as 0
    WrapCase{-8, 4, 0}));

struct ElapsedCase {
    int64_t seconds;
    int expected;
};

class ElapsedRecord : public Recorder, public testing::WithParamInterface<ElapsedCase> {};

TEST_P(ElapsedRecord, CarriesTheTimeSinceThePreviousRecord) {
    // The short delay before LogEvent does no harm: fractions of a second are dropped, so 90 s and
    // a little still gives 90.
    SetSecondsSinceLast(GetParam().seconds);
    LogEvent(1, 1, nullptr);
    auto r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].elapsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ElapsedRecord, testing::Values(
    ElapsedCase{0, -1}, ElapsedCase{90, 90}, ElapsedCase{150, 0x82}, ElapsedCase{3 * 3600, 0xFF}));

TEST_F(Recorder, ZeroFrequencyWritesNoElapsedByte) {
    // The gap comes first, while the frequency is still valid. With it in place a missing elapsed
    // byte can only come from the frequency, not from too short a time.
    SetSecondsSinceLast(100);
    log_.block()->counterFrequency = 0;
    LogEvent(1, 1, nullptr);
    log_.block()->counterFrequency = -1;
    LogEvent(1, 2, nullptr);
    auto r = Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].elapsed, -1);
    EXPECT_EQ(r[1].elapsed, -1);
}

TEST_F(Recorder, MasksTagsAndCodes) {
    // 77 & 63 = 13 and 1071 & 1023 = 47: the bits above the field widths are dropped.
    LogEvent(64 + 13, 1024 + 46 + 1, "m");
    auto r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tag, 13);
    EXPECT_EQ(r[0].code, 47);
}

using ts::OnThread;

// Threads that log once and stay alive until released.
class Holders {
public:
    // All of args_ is filled before the first thread starts, since each thread keeps a pointer to
    // its element and a growing vector would move them.
    explicit Holders(int n) : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        for (int i = 0; i < n; ++i) {
            HANDLE logged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            args_.push_back({release_, logged, 0});
        }
        for (auto& a : args_) {
            threads_.push_back(CreateThread(nullptr, 0, &Holders::Body, &a, 0, nullptr));
            // Waiting for each thread before starting the next fixes the order of the records, and
            // with it the slot each thread gets.
            WaitForSingleObject(a.logged, INFINITE);
        }
    }
    // release_ is a manual-reset event, so one SetEvent frees all the threads. They are joined
    // before the events are closed, because Body still uses both handles.
    ~Holders() {
        SetEvent(release_);
        for (HANDLE t : threads_) { WaitForSingleObject(t, INFINITE); CloseHandle(t); }
        for (auto& a : args_) CloseHandle(a.logged);
        CloseHandle(release_);
    }
    DWORD id(int i) const { return args_[i].id; }

private:
    struct Args { HANDLE release; HANDLE logged; DWORD id; };
    static DWORD WINAPI Body(void* p) {
        auto* a = static_cast<Args*>(p);
        a->id = GetCurrentThreadId();
        LogEvent(17, 45, nullptr);
        SetEvent(a->logged);
        // The thread must stay alive: Windows may give the id of an ended thread to a new one,
        // which would then seem to own the slot already.
        WaitForSingleObject(a->release, INFINITE);
        return 0;
    }
    HANDLE release_;
    std::vector<Args> args_;
    std::vector<HANDLE> threads_;
};

TEST_F(Recorder, FourthUiThreadUsesTheOverflowSlotAndKeepsNoEntry) {
    ProcessRole = 6;
    // Three live threads fill role 6's whole range, 32 to 34, so the next one has to use the
    // overflow slot 35.
    Holders holders(3);
    DWORD fourth = 0;
    OnThread([&] { fourth = GetCurrentThreadId(); LogEvent(17, 1, nullptr); });
    auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].slot, 32);
    EXPECT_EQ(r[1].slot, 33);
    EXPECT_EQ(r[2].slot, 34);
    EXPECT_EQ(r[3].slot, 35);
    // The overflow slot can serve several threads at once, so no thread id is stored for it.
    for (int i = 0; i < 64; ++i) EXPECT_NE(log_.block()->threadSlots[i], static_cast<int32_t>(fourth)) << i;
}

TEST_F(Recorder, ThreadEndEventFreesTheSlot) {
    ProcessRole = 6;
    // Events 46 and 8 of tag 17 both free the slot. The first thread logs 46 and the second 8, and
    // each time the next thread gets 32 again; had either kept its entry, the next would have got
    // 33.
    OnThread([] { LogEvent(17, 45, nullptr); LogEvent(17, 46, nullptr); });
    OnThread([] { LogEvent(17, 45, nullptr); LogEvent(17, 8, nullptr); });
    OnThread([] { LogEvent(17, 45, nullptr); });
    auto r = Records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1].slot, 32) << "the freeing record still carries its slot";
    EXPECT_EQ(r[2].slot, 32) << "a later thread reuses the freed slot";
    EXPECT_EQ(r[4].slot, 32);
}

TEST_F(Recorder, RolesWithoutARangeUseTheirFixedSlot) {
    // Pairs of role and expected slot. These roles have no range to claim from, so threadSlots
    // must stay all zero.
    const int cases[][2] = {{0, 63}, {5, 44}, {8, 45}};
    for (const auto& c : cases) {
        ProcessRole = c[0];
        LogEvent(1, 46, nullptr);
    }
    auto r = Records();
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].slot, cases[i][1]);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(log_.block()->threadSlots[i], 0);
}

// A lock held by a writer outside this system's code (it records no holder)
// that never lets go: a writer waits its bound, drops its record and leaves
// the lock as it is; later writers drop theirs while that hold stands, and
// a forced release lets them through again.
TEST_F(Recorder, AHoldNamingNobodyCostsRecordsButIsNeverTakenOver) {
    log_.block()->ringLock = 1;
    UniqueHandle writer(ts::StartThread([] {
        LogEvent(15, 69, "first");
        LogEvent(15, 69, "second");
    }));
    ASSERT_EQ(WaitForSingleObject(writer.get(), 60000), WAIT_OBJECT_0) << "a writer waits for ever";
    EXPECT_EQ(log_.block()->ringLock, 1) << "the hold was broken into";
    EXPECT_EQ(log_.block()->writeOffset, 0);
    ForceReleaseRingLock(log_.log());
    LogEvent(15, 69, "after");
    auto r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "after");
}

TEST_F(Recorder, JournalKeepsEntriesOfElevenBytesOrMoreThatFit) {
    AppendJournal(L"C:\\v\\clip.mp4");   // 14 bytes with the bar
    AppendJournal(L"short.mp4");          // 10 with the bar: dropped
    AppendJournal(L"0123456789");         // 11 with the bar: kept
    auto j = log_.Journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0], "C:\\v\\clip.mp4");
    EXPECT_EQ(j[1], "0123456789");
    // Only the two kept entries count; the dropped one leaves the length as it was.
    EXPECT_EQ(log_.block()->journalLength, 14 + 11);
}

TEST_F(Recorder, JournalDropsWhatDoesNotFitAndCutsLongTexts) {
    const std::wstring entry(99, L'e');  // 100 bytes with the bar
    // Calls 36 to 40 find 3500 bytes used and would reach 3600, so they are dropped whole and not
    // cut to fit.
    for (int i = 0; i < 40; ++i) AppendJournal(entry.c_str());
    EXPECT_EQ(log_.block()->journalLength, 3500) << "35 entries fit below 3,583 bytes";
    AppendJournal(std::wstring(81, L'f').c_str());  // 3500 + 82 = 3582 < 3583
    EXPECT_EQ(log_.block()->journalLength, 3582);
    // 3582 + 11 = 3593 does not fit, though the entry is long enough to be kept.
    AppendJournal(L"0123456789");
    EXPECT_EQ(log_.block()->journalLength, 3582);

    // Setting the length to 0 is enough to empty the journal, since the next entry is written at
    // that position.
    log_.block()->journalLength = 0;
    AppendJournal(std::wstring(400, L'g').c_str());
    EXPECT_EQ(log_.block()->journalLength, 259) << "an entry holds at most 259 bytes";
    EXPECT_EQ(log_.Journal().at(0), std::string(258, 'g'));
}

// Writers in another process: role and thread count from the arguments.
// They write until the parent says stop. The control mapping holds the stop
// word and, per process (`side`), how many records each of its threads wrote.
struct WriterControl {
    // Lives in a mapping shared by the test and both children. The pages start zeroed, so stop is
    // clear and the counts are 0 without any setup.
    volatile LONG stop;
    volatile LONG written[2][8];
};

// Arguments: log name, role, thread count, control name, side, and the two names of the start
// line. Each failing step has its own exit code, so the parent's check shows which one it was.
TS_CHILD(log_writer) {
    tb::CallerLog log;
    if (args.size() < 7 || !log.Open(args[0])) return 10;
    ActiveEventLog = log.log();
    ProcessRole = _wtoi(args[1].c_str());
    // Capped at 8, the row length of WriterControl::written, so that written[t] stays inside the
    // array.
    const int threads = std::min(_wtoi(args[2].c_str()), 8);
    UniqueHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, args[3].c_str()));
    if (!mapping) return 11;
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WriterControl)));
    auto* control = static_cast<WriterControl*>(view.get());
    if (!control) return 12;
    volatile LONG* written = control->written[_wtoi(args[4].c_str()) & 1];
    if (!ts::WaitAtStartLine(args[5], args[6])) return 13;
    std::vector<UniqueHandle> hs;
    for (int t = 0; t < threads; ++t) {
        hs.emplace_back(ts::StartThread([=] {
            for (int k = 0; !control->stop; ++k) {
                // The text names its writer and carries a number that rises by one per record, and
                // the code repeats the thread number. CheckRing relies on both to notice lost,
                // repeated or mixed-up records.
                LogEventFormat(ActiveEventLog, 27, 100 + t, "p%lu t%d n%d", GetCurrentProcessId(), t, k);
                InterlockedIncrement(&written[t]);
            }
        }));
    }
    // The threads use the log and the control view, which are locals here, so they must end before
    // this function returns.
    for (auto& h : hs) WaitForSingleObject(h.get(), INFINITE);
    return 0;
}

// What a snapshot of the ring shows of the writers.
struct RingCheck {
    bool clean = true;
    std::string fault;
    std::set<unsigned long> processes;
};

// Records since the ring last wrapped, in the order written: per writer
// thread the numbers follow on one another and the slot stays the same,
// and no two threads share a slot.
RingCheck CheckRing(const std::vector<tb::LogRecord>& records, bool decoded) {
    // Works on one decoded snapshot. next holds the number each writer must show next, and slotOf
    // the slot it was first seen with, both keyed by process and thread, such as "1200/3".
    RingCheck c;
    if (!decoded) {
        c.clean = false;
        c.fault = "the ring does not decode";
        return c;
    }
    std::map<std::string, int> next, slotOf;
    for (const auto& rec : records) {
        unsigned long pid = 0;
        int thread = -1, n = -1;
        // A torn or overwritten record shows up here as text that does not parse, or as a code
        // that does not match the thread number in the text.
        if (sscanf(rec.text.c_str(), "p%lu t%d n%d", &pid, &thread, &n) != 3 || rec.code != 100 + thread ||
            rec.tag != 27) {
            c.clean = false;
            c.fault = "a damaged record: " + rec.text;
            return c;
        }
        c.processes.insert(pid);
        const std::string key = std::to_string(pid) + "/" + std::to_string(thread);
        // The first record seen of a writer may have any number, since earlier ones may lie before
        // the last wrap. After n7 only n8 is right: n9 means a lost record and n7 a repeated one.
        auto it = next.find(key);
        if (it != next.end() && it->second != n) {
            c.clean = false;
            c.fault = key + " wrote " + std::to_string(n) + " after " + std::to_string(it->second - 1);
            return c;
        }
        next[key] = n + 1;
        auto slot = slotOf.find(key);
        if (slot == slotOf.end()) slotOf[key] = rec.slot;
        else if (slot->second != rec.slot) {
            c.clean = false;
            c.fault = key + " changed its slot";
            return c;
        }
    }
    // slotOf has one entry per writer thread, so a count above 1 means that two threads used the
    // same slot.
    std::map<int, int> users;
    for (const auto& [key, slot] : slotOf) {
        // The engine-role process uses slots 0..26, the other 46..61.
        if (++users[slot] > 1 || !((slot >= 0 && slot <= 26) || (slot >= 46 && slot <= 61))) {
            c.clean = false;
            c.fault = "slot " + std::to_string(slot) + " shared or out of range";
        }
    }
    return c;
}

// Both processes start behind one go-event and write for over a second,
// while this side takes snapshots of the ring under its lock and checks each.
TEST_F(Recorder, TwoProcessesWithSeveralThreadsEachDecodeCleanly) {
    // Four threads per process fit well inside both ranges (27 slots for role 2, 16 for role 7),
    // so none needs the overflow slot, which CheckRing would report.
    constexpr int kThreads = 4;
    const std::wstring controlName = ts::UniqueName(L"control");
    UniqueHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, controlName.c_str()));
    ASSERT_TRUE(mapping);
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WriterControl)));
    ASSERT_TRUE(view);
    auto* control = static_cast<WriterControl*>(view.get());

    ts::StartLine line(2);
    const std::wstring threads = std::to_wstring(kThreads);
    // The two children differ in role, which gives them separate slot ranges, and in side, which
    // gives each its own row of counts.
    UniqueHandle a(
        ts::StartChild("log_writer", {name_, L"2", threads, controlName, L"0", line.ready(0), line.go()}));
    UniqueHandle b(
        ts::StartChild("log_writer", {name_, L"7", threads, controlName, L"1", line.ready(1), line.go()}));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(line.Open({a.get(), b.get()}));

    auto written = [&](int side) {
        LONG sum = 0;
        for (int t = 0; t < kThreads; ++t) sum += control->written[side][t];
        return sum;
    };
    // Snapshots until a second has passed and some showed both processes
    // writing together; bounded against a hang.
    std::vector<uint8_t> ring(evlog::kRingSize);
    int snapshots = 0, mixed = 0;
    RingCheck fault;
    const DWORD start = GetTickCount();
    HANDLE both[] = {a.get(), b.get()};
    // The loop also ends at the first fault, after 60 seconds, or when a child exits early, as the
    // wait then no longer times out. The 5 ms wait leaves the writers time between snapshots.
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
    while ((GetTickCount() - start < 1000 || mixed < 20) && GetTickCount() - start < 60000 && fault.clean &&
           WaitForMultipleObjects(2, both, FALSE, 5) == WAIT_TIMEOUT) {
        // The offset and the bytes must come from the same moment, so both are taken under the
        // ring lock. Decoding waits until after the unlock to hold up the writers only briefly.
        spin::Lock(&log_.block()->ringLock);
        const int end = log_.block()->writeOffset;
        memcpy(ring.data(), log_.ring(), evlog::kRingSize);
        spin::Unlock(&log_.block()->ringLock);
        bool ok = false;
        const auto records = tb::DecodeRing(ring.data(), 0, end, &ok);
        const RingCheck c = CheckRing(records, ok);
        ++snapshots;
        if (!c.clean) fault = c;
        // Counts only snapshots with records of both processes since the last wrap; without enough
        // of them the test would prove nothing about sharing.
        if (c.processes.size() == 2) ++mixed;
    }
    // The writers have no end of their own, so stop must be set before the wait, whichever way the
    // loop ended.
    InterlockedExchange(&control->stop, 1);
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    for (HANDLE h : both) {
        // Starts at 1 so that a failed GetExitCodeProcess counts as a failure and not as success.
        DWORD code = 1;
        GetExitCodeProcess(h, &code);
        EXPECT_EQ(code, 0u);
    }
    EXPECT_TRUE(fault.clean) << fault.fault;
    EXPECT_GE(mixed, 20) << "snapshots with both processes writing, of " << snapshots;
    EXPECT_GT(written(0), 0);
    EXPECT_GT(written(1), 0);

    bool ok = false;
    // Both children have ended by now, so the ring is read in place without its lock.
    const auto records = log_.Decode(0, &ok);
    const RingCheck last = CheckRing(records, ok);
    EXPECT_TRUE(last.clean) << last.fault << " after " << records.size() << " records, at "
                            << (records.empty() ? 0 : records.back().offset) << " of " << log_.block()->writeOffset;
}

}  // namespace

namespace {

struct LockHolder {
    EventLog* log;
    HANDLE held;
    HANDLE release;
};

unsigned __stdcall HoldLogLocks(void* p) {
    auto* h = static_cast<LockHolder*>(p);
    if (!LockRing(h->log) || !LockJournal(h->log)) return 1;
    SetEvent(h->held);
    WaitForSingleObject(h->release, INFINITE);
    UnlockJournal(h->log);
    UnlockRing(h->log);
    return 0;
}

class LogLocks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(log_.Create(ts::UniqueName(L"locklog")));
        saved_ = ActiveEventLog;
        ActiveEventLog = log_.log();
    }
    void TearDown() override {
        if (holder_) {
            SetEvent(release_.get());
            WaitForSingleObject(holder_.get(), 30000);
        }
        ActiveEventLog = saved_;
    }
    // A thread that takes both of the log's locks and keeps them until
    // released (or ended).
    void StartHolder() {
        holding_ = {log_.log(), held_.get(), release_.get()};
        holder_.reset(basethread::Start(&HoldLogLocks, &holding_));
        ASSERT_TRUE(holder_);
        ASSERT_EQ(WaitForSingleObject(held_.get(), 30000), WAIT_OBJECT_0);
    }
    bool Logged(int code, const char* text) {
        for (auto& r : log_.Decode())
            if (r.code == code && r.text == text) return true;
        return false;
    }
    tb::CallerLog log_;
    EventLog* saved_ = nullptr;
    UniqueHandle held_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    LockHolder holding_ = {};
    UniqueHandle holder_;
};

// A thread of this process ended by force while it held the log's ring and
// journal locks: later records and journal texts take them over from the
// ended holder.
TEST_F(LogLocks, AThreadEndedByForceLeavesNoLockHeld) {
    StartHolder();
    ASSERT_TRUE(TerminateThread(holder_.get(), 0));
    ASSERT_EQ(WaitForSingleObject(holder_.get(), 30000), WAIT_OBJECT_0);
    UniqueHandle writer(ts::StartThread([&] {
        LogEvent(13, 57, "after");
        AppendJournal(L"after the forced end");
    }));
    ASSERT_EQ(WaitForSingleObject(writer.get(), 30000), WAIT_OBJECT_0) << "a record waits on an ended holder";
    EXPECT_TRUE(Logged(57, "after"));
    EXPECT_EQ(log_.Journal(), std::vector<std::string>{"after the forced end"});
    EXPECT_EQ(log_.block()->ringLock, 0);
    EXPECT_EQ(log_.block()->journalLock, 0);
}

// A live writer that holds both locks far longer than any wait of a writer:
// a writer gives up its record but never enters the hold, and the recovery
// after a kill leaves a live holder's locks alone.
TEST_F(LogLocks, ALiveHoldersLocksAreNeverTakenOver) {
    StartHolder();
    const DWORD holder = loglock::RecordedHolder(log_.log(), loglock::kRing);
    ASSERT_NE(holder, 0u);
    EXPECT_FALSE(loglock::HolderEnded(holder));
    UniqueHandle writer(ts::StartThread([] {
        LogEvent(15, 69, "during");
        AppendJournal(L"C:\\v\\during.mp4");
    }));
    ASSERT_EQ(WaitForSingleObject(writer.get(), 60000), WAIT_OBJECT_0) << "a writer waits for ever";
    RecoverLogLocks(log_.log());
    EXPECT_EQ(log_.block()->ringLock, 1);
    EXPECT_EQ(log_.block()->journalLock, 1);
    EXPECT_EQ(loglock::RecordedHolder(log_.log(), loglock::kRing), holder) << "the hold passed to someone else";
    EXPECT_EQ(log_.block()->writeOffset, 0) << "a record was written inside the live hold";
    EXPECT_EQ(log_.block()->journalLength, 0);

    SetEvent(release_.get());
    ASSERT_EQ(WaitForSingleObject(holder_.get(), 30000), WAIT_OBJECT_0);
    LogEvent(15, 69, "after");
    EXPECT_TRUE(Logged(69, "after"));
    EXPECT_EQ(loglock::RecordedHolder(log_.log(), loglock::kRing), 0u) << "a released hold names nobody";
}

// Many writers contend for the ring lock, each holding it a while, so some
// wait far longer than the bound in all: as long as the lock changes hands,
// nobody takes it over from a live holder (two never hold it at once) and
// nobody gives up. All start behind one go-event.
TEST_F(LogLocks, AWaiterStarvedByLiveHoldersNeverBreaksIntoAHold) {
    constexpr int kThreads = 10;
    constexpr DWORD kHoldMs = 40, kRunMs = 2500;
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    volatile LONG inside = 0, overlaps = 0, refused = 0, holds = 0;
    std::vector<UniqueHandle> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(ts::StartThread([&] {
            WaitForSingleObject(go.get(), INFINITE);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < kRunMs) {
                if (!LockRing(log_.log())) {
                    InterlockedIncrement(&refused);
                    continue;
                }
                if (InterlockedIncrement(&inside) != 1) InterlockedIncrement(&overlaps);
                Sleep(kHoldMs);
                InterlockedDecrement(&inside);
                // A record written under the hold: the ring moves on.
                log_.block()->writeOffset += 3;
                UnlockRing(log_.log());
                InterlockedIncrement(&holds);
            }
        }));
    }
    SetEvent(go.get());
    for (auto& h : threads) ASSERT_EQ(WaitForSingleObject(h.get(), 120000), WAIT_OBJECT_0);
    EXPECT_EQ(overlaps, 0) << "a waiter took over a live hold";
    EXPECT_EQ(refused, 0) << "a waiter gave up while the lock changed hands";
    EXPECT_GT(holds, kThreads);
    EXPECT_EQ(log_.block()->ringLock, 0);
}

}  // namespace

// A child that takes both of the log's locks and ends without releasing them.
TS_CHILD(log_lock_dier) {
    tb::CallerLog log;
    if (args.empty() || !log.Open(args[0])) return 10;
    ActiveEventLog = log.log();
    if (!LockRing(log.log()) || !LockJournal(log.log())) return 11;
    return 0;
}

// A process that died by itself holding the log's locks leaves the words at
// 1: writers find its recorded holder ended, take the locks over and leave
// them free again.
TEST_F(Recorder, WritersTakeOverLocksLeftByADeadHolder) {
    // This side writes first, as the engine does before any child runs (the
    // holders' block lives while a process of the log keeps it).
    LogEvent(13, 27, "before");
    UniqueHandle child(ts::StartChild("log_lock_dier", {name_}));
    ASSERT_TRUE(child);
    ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.get(), &code);
    ASSERT_EQ(code, 0u);
    ASSERT_EQ(log_.block()->ringLock, 1);
    ASSERT_EQ(log_.block()->journalLock, 1);
    UniqueHandle writer(ts::StartThread([] {
        LogEvent(15, 69, "after");
        AppendJournal(L"C:\\v\\after.mp4");
        LogEvent(15, 69, "again");
    }));
    EXPECT_EQ(WaitForSingleObject(writer.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(log_.block()->ringLock, 0);
    EXPECT_EQ(log_.block()->journalLock, 0);
    auto r = Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].text, "after");
    EXPECT_EQ(r[2].text, "again");
    ASSERT_EQ(log_.Journal().size(), 1u);
}

// After a kill, a lock that names no holder and stands still is taken for
// the killed child's and freed; a free one stays free.
TEST_F(Recorder, LocksOfAKilledHolderAreFreedAndFreeOnesUntouched) {
    log_.block()->ringLock = 1;
    // Only the ring lock was held here; the journal lock was free and must still read 0
    // afterwards.
    RecoverLogLocks(log_.log());
    EXPECT_EQ(log_.block()->ringLock, 0);
    EXPECT_EQ(log_.block()->journalLock, 0);
    LogEvent(15, 70, "next");
    ASSERT_EQ(Records().size(), 1u);
}
