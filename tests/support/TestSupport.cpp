/*
 * Gives the tests unique names, temporary folders, threads and child processes. Child bodies enter
 * one map by name before main runs; StartChild starts the same executable with "--child NAME", and
 * in that process DispatchChild looks the name up and runs the body. StartLine is the parent's
 * half of a two-step handshake over named events, and WaitAtStartLine is the child's half. The
 * parent has to create the StartLine before its children open the events by name, and keep it
 * until they have.
 */
#include "TestSupport.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace ts {

namespace {

// The map is a local static, so it is built on first use. Registrations run while other source
// files initialise their statics, when a map at namespace scope might not exist yet.
std::map<std::string, ChildMain>& Children() {
    static std::map<std::string, ChildMain> children;
    return children;
}

std::wstring Quote(const std::wstring& arg) {
    std::wstring q = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"') q += L'\\';
        q += c;
    }
    q += L"\"";
    return q;
}

// Owns the heap copy that StartThread made and deletes it once the body has returned.
DWORD WINAPI FunctionThread(void* p) {
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    delete f;
    return 0;
}

void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Without this skip the recursion would enter the same folder again, or climb into its
            // parent and delete there.
            if (name == L"." || name == L"..") continue;
            std::wstring full = dir + L"\\" + name;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                // A link: removed itself, never followed into what it names.
                if (!RemoveDirectoryW(full.c_str())) DeleteFileW(full.c_str());
            } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // DeleteFileW fails on a read-only file, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        // The search handle is closed before the folder is removed, since an open search can keep
        // the folder in use.
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

std::wstring UniqueName(const wchar_t* tag) {
    // One counter for the whole process; the interlocked step keeps names apart even when two
    // threads ask at once.
    static LONG counter = 0;
    wchar_t buf[128];
    swprintf(buf, 128, L"orvnt-%lu-%ld-%ls", GetCurrentProcessId(), InterlockedIncrement(&counter), tag);
    return buf;
}

TempDir::TempDir() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + L"orvn-tests";
    CreateDirectoryW(root.c_str(), nullptr);
    // Process ids repeat between runs in the same prefix, and a run that was
    // killed leaves its folders behind: only a folder made new here will do.
    do {
        // Each pass draws a new counter value and so a new name. Errors other than an existing
        // folder end the loop, as another name would not cure them.
        path_ = root + L"\\" + UniqueName(L"dir");
    } while (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

TempDir::~TempDir() { RemoveTree(path_); }

HANDLE StartThread(std::function<void()> body) {
    // The body lives on the heap because this function can return before the new thread reads it.
    // The thread deletes it; only when no thread started is it deleted here.
    auto* box = new std::function<void()>(std::move(body));
    HANDLE h = CreateThread(nullptr, 0, &FunctionThread, box, 0, nullptr);
    if (!h) delete box;
    return h;
}

void OnThread(std::function<void()> body) {
    HANDLE h = StartThread(std::move(body));
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

bool RegisterChild(const char* name, ChildMain body) {
    // The result exists so that TS_CHILD can initialise a static with it, which makes the call run
    // before main. A second body under the same name replaces the first.
    Children()[name] = body;
    return true;
}

HANDLE StartChild(const char* name, const std::vector<std::wstring>& args) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    wchar_t wname[64];
    swprintf(wname, 64, L"%hs", name);
    std::wstring cmd = Quote(exe) + L" --child " + wname;
    for (const auto& a : args) cmd += L" " + Quote(a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

int RunChild(const char* name, const std::vector<std::wstring>& args, DWORD timeoutMs) {
    HANDLE process = StartChild(name, args);
    if (!process) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        // TerminateProcess only begins the end of the child; this waits up to 5 seconds for it to
        // be gone.
        WaitForSingleObject(process, 5000);
    } else {
        GetExitCodeProcess(process, &code);
    }
    CloseHandle(process);
    return static_cast<int>(code);
}

// The events are manual-reset and start unsignalled: one SetEvent on the go event releases all
// children, including one that begins its wait later.
StartLine::StartLine(int children)
    : goName_(UniqueName(L"go")), goEvent_(CreateEventW(nullptr, TRUE, FALSE, goName_.c_str())) {
    for (int i = 0; i < children; ++i) {
        readyNames_.push_back(UniqueName(L"ready"));
        readyEvents_.emplace_back(CreateEventW(nullptr, TRUE, FALSE, readyNames_.back().c_str()));
    }
}

bool StartLine::Open(const std::vector<HANDLE>& children, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (const UniqueHandle& ready : readyEvents_) {
        if (!ready) return false;
        // The ready event comes first because the wait reports the lowest signalled index: a child
        // that signalled and then ended still counts as ready. Windows waits on at most 64
        // handles, so there can be at most 63 children.
        std::vector<HANDLE> waits{ready.get()};
        waits.insert(waits.end(), children.begin(), children.end());
        // The time limit covers all children together: with 60000 ms allowed and 45000 spent, the
        // next wait gets 15000. The unsigned difference stays right when the tick count wraps.
        const DWORD spent = GetTickCount() - start;
        const DWORD left = spent < timeoutMs ? timeoutMs - spent : 0;
        if (WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, left) != WAIT_OBJECT_0)
            return false;
    }
    return goEvent_ && SetEvent(goEvent_.get());
}

bool WaitAtStartLine(const std::wstring& ready, const std::wstring& go, DWORD timeoutMs) {
    UniqueHandle readyEvent(OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str()));
    UniqueHandle goEvent(OpenEventW(SYNCHRONIZE, FALSE, go.c_str()));
    return readyEvent && goEvent && SetEvent(readyEvent.get()) &&
           WaitForSingleObject(goEvent.get(), timeoutMs) == WAIT_OBJECT_0;
}

int DispatchChild(int argc, wchar_t** argv) {
    if (argc < 3 || wcscmp(argv[1], L"--child") != 0) return -1;
    char name[64];
    snprintf(name, sizeof name, "%ls", argv[2]);
    auto it = Children().find(name);
    if (it == Children().end()) {
        fprintf(stderr, "no child named %s\n", name);
        return 2;
    }
    // Skips the executable, "--child" and the name, so the body sees only its own arguments.
    std::vector<std::wstring> args(argv + 3, argv + argc);
    return it->second(args);
}

}  // namespace ts
