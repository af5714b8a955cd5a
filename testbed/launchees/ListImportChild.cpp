// The list-import child as a stand-in: the module the launcher loads for a
// token of block kind 1. It opens the ListImportBlock its token names and
// plays the script the test put into the environment, so each test chooses
// what the child answers and when:
//   t=TEXT   the list's title          tf       a title that fills its field, no terminator
//   s=N      status N                  p=N      progress N
//   b=N      a batch of N results, then wait until the host has taken it
//   bf=N     the same with texts that fill their fields, no terminators
//   c=N      store N as the batch count as it stands (no results written), then wait
//   half=N   write N results and die before their count is stored
//   bd=N     write N results, store their count and die at once
//   w=MS     wait (ends early once the host stops watching)
//   e        the end of the results (count -1)
//   die      end the process at once
//   flood    batches of 168 results until the host stops watching
//   ignore   from here on go on as if the host were still watching: waits
//            and batches no longer end when it is done (a late child)
//   done     wait until the host is done     cleared  then until hostDone is 0 again
// What the child saw (the block's URL) and its process id go to the report
// file, if named.
#include <windows.h>

#include <cwchar>
#include <string>

#include "Abi.h"
#include "Handles.h"
#include "LaunchRecord.h"
#include "ListImportBlock.h"

namespace {

constexpr const wchar_t* kScriptVariable = L"ORVN_TB_IMPORT_SCRIPT";
constexpr const wchar_t* kReportVariable = L"ORVN_TB_IMPORT_REPORT";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void Store(volatile int32_t* v, int32_t value) { InterlockedExchange(reinterpret_cast<volatile LONG*>(v), value); }
int32_t Load(volatile int32_t* v) { return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(v), 0, 0); }

void Fill(wchar_t* field, size_t units, const std::wstring& text, bool full) {
    if (full) {
        for (size_t i = 0; i < units; ++i) field[i] = static_cast<wchar_t>(L'A' + i % 26);
        return;
    }
    wcsncpy(field, text.c_str(), units - 1);
    field[units - 1] = 0;
}

class Player {
public:
    explicit Player(ListImportBlock* b) : b_(b) {}

    bool HostDone() const { return !ignoring_ && Load(&b_->hostDone); }
    bool WaitTaken() {
        for (int i = 0; i < 60000; ++i) {
            if (Load(&b_->batchCount) == 0 || HostDone()) return true;
            Sleep(1);
        }
        return false;
    }
    void Wait(int ms) {
        for (int waited = 0; waited < ms && !HostDone(); waited += 5) Sleep(5);
    }
    void WaitHostDone(int32_t value) {
        for (int i = 0; i < 60000 && Load(&b_->hostDone) != value; ++i) Sleep(1);
    }
    void Results(int n, bool full) {
        for (int k = 0; k < n && k < listimport::kMaxResults; ++k) {
            ++made_;
            Fill(b_->results[k].link, listimport::kLinkUnits, L"v" + std::to_wstring(made_), full);
            Fill(b_->results[k].title, listimport::kResultTitleUnits, L"Video " + std::to_wstring(made_), full);
        }
    }
    void Step(const std::wstring& op, const std::wstring& arg) {
        const int n = static_cast<int>(wcstol(arg.c_str(), nullptr, 10));
        if (op == L"t") Fill(b_->title, listimport::kTitleUnits, arg, false);
        else if (op == L"tf") Fill(b_->title, listimport::kTitleUnits, arg, true);
        else if (op == L"s") Store(&b_->status, n);
        else if (op == L"p") Store(&b_->progress, n);
        else if (op == L"b" || op == L"bf") {
            Results(n, op == L"bf");
            Store(&b_->batchCount, n);  // the records first, then their count
            WaitTaken();
        } else if (op == L"c") {
            Store(&b_->batchCount, n);
            WaitTaken();
        } else if (op == L"bd") {
            Results(n, false);
            Store(&b_->batchCount, n);
            TerminateProcess(GetCurrentProcess(), 9);
        } else if (op == L"half") {
            Results(n, false);
            TerminateProcess(GetCurrentProcess(), 9);
        } else if (op == L"w") Wait(n);
        else if (op == L"e") Store(&b_->batchCount, -1);
        else if (op == L"die") TerminateProcess(GetCurrentProcess(), 9);
        else if (op == L"flood") {
            while (!HostDone()) {
                Results(listimport::kMaxResults, false);
                Store(&b_->batchCount, listimport::kMaxResults);
                WaitTaken();
            }
        } else if (op == L"ignore") ignoring_ = true;
        else if (op == L"done") WaitHostDone(1);
        else if (op == L"cleared") WaitHostDone(0);
    }

private:
    ListImportBlock* b_;
    int made_ = 0;
    bool ignoring_ = false;
};

}  // namespace

ORVN_EXTERN_C int ORVN_CALL ListImportEntry(LaunchRecord* record, wchar_t*) {
    if (!record || record->blockKind != listimport::kBlockKind) return 0;
    wchar_t instance[64] = {};
    for (int i = 0; i < 63 && record->instanceTail[i]; ++i)
        instance[i] = static_cast<wchar_t>(static_cast<uint8_t>(record->instanceTail[i]));
    const std::wstring name = listimport::BlockName(record->instanceIndex, instance);
    const UniqueHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) return 1;
    const UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ListImportBlock)));
    if (!view) return 1;
    auto* block = static_cast<ListImportBlock*>(view.get());

    const std::wstring report = Variable(kReportVariable);
    if (!report.empty()) {
        const UniqueHandle file(CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        const DWORD pid = GetCurrentProcessId();
        if (file) {
            WriteFile(file.get(), block->url, sizeof block->url, &written, nullptr);
            WriteFile(file.get(), &pid, sizeof pid, &written, nullptr);
        }
    }
    Player player(block);
    const std::wstring script = Variable(kScriptVariable);
    size_t from = 0;
    while (from <= script.size()) {
        size_t end = script.find(L';', from);
        if (end == std::wstring::npos) end = script.size();
        const std::wstring step = script.substr(from, end - from);
        const size_t eq = step.find(L'=');
        player.Step(step.substr(0, eq), eq == std::wstring::npos ? L"" : step.substr(eq + 1));
        from = end + 1;
    }
    return 0;
}
