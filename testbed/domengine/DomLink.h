// The loopback link of the DOM stand-in to its node process, which holds
// the documents in jsdom (testbed/domengine/node). One thread owns it: the
// page window's, which makes every call and receives every script call.
//
// Both directions are synchronous and nest: Call sends an operation and
// reads until its reply comes, running the page's script calls that arrive
// meanwhile right there. A script call the page makes on its own (an event,
// a timer: marked "in" 0) is kept until the owner is back at the top of its
// message loop. While the owner is not in a call, a reader thread waits for
// the socket and posts a message to the link's window on the owner's thread,
// which then reads and runs what came.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace dom {

using Json = nlohmann::json;

// Runs a script call of the page ({name, args, chain}); the answer is the
// reply's body ({v, handled}).
using ScriptCallRunner = Json (*)(const Json& call);

class Link {
public:
    // Starts the node process and waits (bounded) until it connects. The
    // calling thread becomes the owner; `runner` runs the page's calls.
    bool Start(ScriptCallRunner runner, std::string* error);
    // Asks node to end, waits for it a bounded time, then kills it.
    void Stop();
    bool running() const { return socket_ != kNoSocket; }
    bool OnOwnerThread() const { return GetCurrentThreadId() == owner_; }
    DWORD owner() const { return owner_; }

    // An operation: {"op": name, ...}. The reply has "v" (the answer) or
    // "err" (a text); a broken link or a hang answers "err" too.
    Json Call(Json operation);
    // Where node writes what it logs.
    const std::wstring& logPath() const { return logPath_; }

    // The pump message: the reader thread saw data, or calls wait.
    void Pump();

private:
    static constexpr uintptr_t kNoSocket = ~uintptr_t(0);
    bool Send(const Json& message);
    // The next whole message, reading for at most `ms`; false on a broken
    // link or when the time is up (`timedOut` then true).
    bool Next(Json* message, DWORD ms, bool* timedOut);
    // Takes what the socket has now without waiting; false on a broken link.
    bool ReadAvailable();
    bool TakeBuffered(Json* message);
    void RunScriptCall(const Json& call);
    void PostPump();
    void Broken(const char* why);
    static DWORD WINAPI ReaderProc(void* self);
    void Reader();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    uintptr_t socket_ = kNoSocket;
    uintptr_t listener_ = kNoSocket;
    DWORD owner_ = 0;
    DWORD nodePid_ = 0;
    HWND window_ = nullptr;
    HANDLE reader_ = nullptr;
    ScriptCallRunner runner_ = nullptr;
    std::string buffer_;
    int64_t nextId_ = 0;
    int depth_ = 0;  // calls the owner is in
    std::map<int64_t, Json> replies_;
    std::deque<Json> later_;  // the page's own calls, for the top level
    std::wstring logPath_;

    // Shared with the reader thread.
    CRITICAL_SECTION cs_;
    CONDITION_VARIABLE changed_;
    bool csReady_ = false;
    bool busy_ = false;        // the owner reads the socket now
    bool pumpPosted_ = false;
    bool stopping_ = false;
};

Link& TheLink();

// Bound of one reply: a page or a native handler still busy after this hangs.
constexpr DWORD kReplyBoundMs = 120000;
// What the node process may live at most: the longest test's bound.
constexpr int kNodeMaxSeconds = 900;

}  // namespace dom
