// Helpers every test executable shares: unique names for shared objects,
// a folder per test, and re-running the test executable as a child process.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Handles.h"

namespace ts {

// A name no other test and no other run uses: "orvnt-<pid>-<n>-<tag>".
std::wstring UniqueName(const wchar_t* tag);

// A fresh folder under %TEMP%, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Starts `body` on a new thread; the handle is the caller's to close.
HANDLE StartThread(std::function<void()> body);
// Runs `body` on a new thread and waits for it.
void OnThread(std::function<void()> body);

// Child processes run this executable again as "--child NAME ARGS...";
// register their bodies with TS_CHILD. A body returns the exit code.
using ChildMain = int (*)(const std::vector<std::wstring>& args);
bool RegisterChild(const char* name, ChildMain body);

#define TS_CHILD(name)                                                        \
    static int name##_child(const std::vector<std::wstring>& args);           \
    static const bool name##_registered = ::ts::RegisterChild(#name, name##_child); \
    static int name##_child(const std::vector<std::wstring>& args)

// Starts a child of this executable; the handle is the caller's to close.
HANDLE StartChild(const char* name, const std::vector<std::wstring>& args);
// Starts one and waits up to `timeoutMs`; the exit code, or -1 on a time-out
// (the child is then killed) or when it could not start.
int RunChild(const char* name, const std::vector<std::wstring>& args, DWORD timeoutMs = 30000);

// A start line for child processes that must run at the same time: each
// child signals its own ready event and waits for the go event, so none
// starts its work before every one of them is up.
class StartLine {
public:
    explicit StartLine(int children);
    const std::wstring& go() const { return goName_; }
    const std::wstring& ready(int child) const { return readyNames_.at(child); }
    // Waits until every child is ready, then lets them all go. False when a
    // child ended first or `timeoutMs` (a bound against a hang) passed.
    bool Open(const std::vector<HANDLE>& children, DWORD timeoutMs = 60000);

private:
    std::wstring goName_;
    UniqueHandle goEvent_;
    std::vector<std::wstring> readyNames_;
    std::vector<UniqueHandle> readyEvents_;
};
// The child's side: signals `ready` and waits for `go`.
bool WaitAtStartLine(const std::wstring& ready, const std::wstring& go, DWORD timeoutMs = 60000);

// Runs the registered child named in argv when argv says so; -1 otherwise.
int DispatchChild(int argc, wchar_t** argv);

}  // namespace ts
