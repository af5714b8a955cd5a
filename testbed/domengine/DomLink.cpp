/*
 * Carries JSON messages between one owner thread and a node process over a loopback TCP
 * connection, each sent as a 4-byte length and then the text. Start listens, launches node and
 * takes its greeting, then makes the message window and the reader thread. Call writes an
 * operation and reads until the reply with its id turns up, running or queueing the script calls
 * that come first. The reader thread takes no bytes: it only waits for readiness and posts
 * kMsgPump, so that Pump reads on the owner's thread. The flags under cs_ (busy_, pumpPosted_,
 * stopping_) decide when it may look at the socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "DomLink.h"

#include <cstdio>
#include <vector>

namespace dom {

namespace {

constexpr UINT kMsgPump = WM_APP + 0x2A1;
constexpr DWORD kConnectMs = 60000;
constexpr DWORD kQuitMs = 5000;

SOCKET S(uintptr_t s) { return static_cast<SOCKET>(s); }

// A setting from the environment, else the build's default.
std::wstring Setting(const wchar_t* name, const char* fallback) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    // The call returns the length without the terminator when the value fits, else the size
    // needed, so an unset, empty or too long value (1024 characters or more) falls back to the
    // default.
    if (n > 0 && n < 1024) return value;
    std::wstring out;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char* p = fallback; *p; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

// Readable within `ms` (0: now); -1 on a broken socket.
int Readable(uintptr_t s, DWORD ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(S(s), &set);
    // 1500 ms becomes 1 s and 500000 us.
    timeval tv = {static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    // Winsock ignores the first argument. A connection closed by the peer counts as readable too;
    // the recv that follows then returns 0, which is how callers learn of the end.
    const int r = select(0, &set, nullptr, nullptr, &tv);
    return r < 0 ? -1 : r;
}

// Starts a program of the host (not a Windows program): Wine runs it, but
// hands back no process handle and none of our handles, so the node process
// is watched through its connection, writes its own log, and is ended by
// its own side or by a kill.
bool StartHostProgram(const std::wstring& exe, std::wstring commandLine) {
    // The command line is taken by value because CreateProcessW may write into the buffer it is
    // given.
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
        return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return true;
}

// A file's path as the host sees it, through Wine's own converter.
std::wstring HostPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    // Only Wine's kernel32 has this function; elsewhere the lookup gives null and the path is
    // returned unchanged.
    auto convert = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unix = convert ? convert(path.c_str()) : nullptr;
    if (!unix) return path;
    std::wstring out;
    // The count includes the terminator, so "/tmp/a" gives 7 and the string is sized to 6. A count
    // of 0 (failure) or 1 (empty) leaves the result empty.
    const int n = MultiByteToWideChar(CP_UTF8, 0, unix, -1, nullptr, 0);
    if (n > 1) {
        out.resize(n - 1);
        MultiByteToWideChar(CP_UTF8, 0, unix, -1, &out[0], n);
    }
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

}  // namespace

Link& TheLink() {
    static Link link;
    return link;
}

bool Link::Start(ScriptCallRunner runner, std::string* error) {
    // A second Start on a running link changes nothing: the first runner and the first owner stay.
    if (running()) return true;
    runner_ = runner;
    owner_ = GetCurrentThreadId();
    // Stop leaves the lock and the condition variable in place, so a later Start must not
    // initialize them again.
    if (!csReady_) {
        InitializeCriticalSection(&cs_);
        InitializeConditionVariable(&changed_);
        csReady_ = true;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return *error = "WSAStartup", false;

    // Our own port, picked by the system, so parallel runs never meet.
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = 0;
    int length = sizeof at;
    // Binding to port 0 lets the system choose; getsockname then reads the chosen port back into
    // `at`, to be passed to node.
    if (l == INVALID_SOCKET || bind(l, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(l, 1) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        if (l != INVALID_SOCKET) closesocket(l);
        return *error = "cannot listen on the loopback", false;
    }
    listener_ = l;
    const int port = ntohs(at.sin_port);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    swprintf(name, 64, L"orvn-dom-%lu-%d.log", GetCurrentProcessId(), port);
    logPath_ = Setting(L"ORVN_DOM_LOG_DIR", "");
    logPath_ = (logPath_.empty() ? std::wstring(temp) : logPath_ + L"\\") + name;
    const std::wstring node = Setting(L"ORVN_DOM_NODE", ORVN_DOM_NODE);
    wchar_t numbers[64];
    swprintf(numbers, 64, L" %d %d ", port, kNodeMaxSeconds);
    // The script gets its arguments in this order: port, longest lifetime in seconds, modules
    // directory, log path. The paths are quoted because they may hold spaces.
    const std::wstring line = L"\"" + node + L"\" \"" + Setting(L"ORVN_DOM_SCRIPT", ORVN_DOM_SCRIPT) + L"\"" +
                              numbers + L"\"" + Setting(L"ORVN_DOM_MODULES", ORVN_DOM_MODULES) + L"\" \"" +
                              HostPath(logPath_) + L"\"";
    if (!StartHostProgram(node, line)) {
        closesocket(l);
        listener_ = kNoSocket;
        return *error = "cannot start node", false;
    }
    // A listening socket turns readable when a connection waits, so the accept below is reached
    // only with one pending and the wait for node stays bounded.
    if (Readable(listener_, kConnectMs) != 1) {
        closesocket(l);
        listener_ = kNoSocket;
        return *error = "node did not connect", false;
    }
    SOCKET s = accept(l, nullptr, nullptr);
    closesocket(l);
    listener_ = kNoSocket;
    if (s == INVALID_SOCKET) return *error = "accept failed", false;
    // Frames are small and each side waits for the other's answer, so letting TCP hold them back
    // to merge them would slow every exchange.
    const BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    // From here running() is true, which Next needs in order to read the greeting.
    socket_ = s;

    Json hello;
    bool timedOut = false;
    if (!Next(&hello, kConnectMs, &timedOut) || hello.value("k", "") != "hello") {
        Broken("no hello");
        return *error = "node did not greet", false;
    }
    nodePid_ = hello.value("pid", 0u);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Link::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"orvn-dom-link";
    RegisterClassW(&wc);  // a second link in the process finds it registered
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // This must be set before the reader thread starts: a pump message that found no link in the
    // window would be swallowed, and pumpPosted_ would never be cleared.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    stopping_ = false;
    reader_ = CreateThread(nullptr, 0, &Link::ReaderProc, this, 0, nullptr);
    return true;
}

void Link::Stop() {
    if (!running()) return;
    Send({{"k", "quit"}});
    // node ends itself and the socket closes; a node that does not is killed.
    const DWORD until = GetTickCount() + kQuitMs;
    bool closed = false;
    char scratch[4096];
    while (!closed && static_cast<int>(until - GetTickCount()) > 0) {
        // Whatever node still sends is read and dropped. A select error also goes on to recv,
        // whose failure ends the loop.
        if (Readable(socket_, 100) != 0 && recv(S(socket_), scratch, sizeof scratch, 0) <= 0) closed = true;
    }
    if (!closed && nodePid_) {
        wchar_t line[64];
        swprintf(line, 64, L"kill -9 %lu", nodePid_);
        StartHostProgram(L"Z:\\usr\\bin\\kill", line);
    }
    // Setting the flag under the lock and waking everyone gets the reader out of its wait on
    // changed_, so the join below need not sit out its full bound.
    EnterCriticalSection(&cs_);
    stopping_ = true;
    WakeAllConditionVariable(&changed_);
    LeaveCriticalSection(&cs_);
    closesocket(S(socket_));
    socket_ = kNoSocket;
    if (reader_) {
        WaitForSingleObject(reader_, 10000);
        CloseHandle(reader_);
        reader_ = nullptr;
    }
    // The window goes only after the wait for the reader, which posts to it, and on the owner's
    // thread, since a window can be destroyed only by the thread that made it.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    // Leftover bytes or replies would otherwise be taken for the messages of the next node process
    // after a new Start.
    buffer_.clear();
    replies_.clear();
    later_.clear();
    WSACleanup();
}

// Marks the link as down: running() turns false, later Calls answer "err", and the reader returns
// once it sees kNoSocket.
void Link::Broken(const char* why) {
    if (!running()) return;
    closesocket(S(socket_));
    socket_ = kNoSocket;
    OutputDebugStringA(why);
}

bool Link::Send(const Json& message) {
    if (!running()) return false;
    // Invalid UTF-8 in a string is replaced instead of making dump throw.
    const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string frame(4, '\0');
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The length is in this machine's byte order, little-endian on x86: a body of 300 bytes starts
    // with 2C 01 00 00.
    memcpy(&frame[0], &n, 4);
    frame += body;
    // send may accept only part of the frame, so the loop goes on from where it stopped.
    for (size_t at = 0; at < frame.size();) {
        const int sent = send(S(socket_), frame.data() + at, static_cast<int>(frame.size() - at), 0);
        if (sent <= 0) return Broken("send"), false;
        at += static_cast<size_t>(sent);
    }
    return true;
}

bool Link::TakeBuffered(Json* message) {
    if (buffer_.size() < 4) return false;
    uint32_t n = 0;
    memcpy(&n, buffer_.data(), 4);
    // With 12 bytes buffered and a length of 10 only 8 body bytes are there, so the frame waits.
    // Subtracting from the size, already known to be at least 4, cannot wrap, while n + 4 could.
    if (buffer_.size() - 4 < n) return false;
    *message = Json::parse(buffer_.begin() + 4, buffer_.begin() + 4 + n, nullptr, false);
    buffer_.erase(0, 4 + n);
    return true;
}

bool Link::ReadAvailable() {
    char chunk[65536];
    for (;;) {
        const int r = Readable(socket_, 0);
        if (r < 0) return Broken("select"), false;
        if (r == 0) return true;
        const int got = recv(S(socket_), chunk, sizeof chunk, 0);
        if (got <= 0) return Broken("closed"), false;
        buffer_.append(chunk, static_cast<size_t>(got));
    }
}

bool Link::Next(Json* message, DWORD ms, bool* timedOut) {
    *timedOut = false;
    const DWORD start = GetTickCount();
    for (;;) {
        // The buffer is looked at before the link's state, so a whole message already read is
        // still delivered after the socket has gone.
        if (TakeBuffered(message)) return true;
        if (!running()) return false;
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms) return *timedOut = true, false;
        // Waits in slices of at most a second: with a bound of 2500 ms and 1800 spent, the slice
        // is 700.
        const int r = Readable(socket_, ms - spent < 1000 ? ms - spent : 1000);
        if (r < 0) return Broken("select"), false;
        if (r == 0) continue;
        if (!ReadAvailable()) return false;
    }
}

void Link::RunScriptCall(const Json& call) {
    Json reply = runner_ ? runner_(call) : Json{{"v", {{"t", "u"}}}, {"handled", false}};
    reply["k"] = "reply";
    // The call's own id goes back so that node can match the reply to it.
    reply["id"] = call.value("id", int64_t(0));
    Send(reply);
}

Json Link::Call(Json operation) {
    if (!running()) return {{"err", "no engine process"}};
    const int64_t id = ++nextId_;
    operation["k"] = "call";
    operation["id"] = id;
    // Set before the operation is sent, so that the reader does not post a pump for bytes this
    // loop will read itself.
    EnterCriticalSection(&cs_);
    busy_ = true;
    LeaveCriticalSection(&cs_);
    ++depth_;
    Json reply = {{"err", "the engine process went away"}};
    if (Send(operation)) {
        for (;;) {
            // Replies are looked up by id because Calls nest: a script call run below may make its
            // own Call, whose loop can read this one's reply and leave it in replies_.
            auto it = replies_.find(id);
            if (it != replies_.end()) {
                reply = std::move(it->second);
                replies_.erase(it);
                break;
            }
            Json message;
            bool timedOut = false;
            // The bound applies to each message, not to the whole call: a script call that arrives
            // starts it afresh.
            if (!Next(&message, kReplyBoundMs, &timedOut)) {
                if (timedOut) reply = {{"err", "no answer within the bound"}};
                break;
            }
            const std::string kind = message.value("k", "");
            if (kind == "reply") {
                const int64_t replyTo = message.value("id", int64_t(0));
                replies_[replyTo] = std::move(message);
            } else if (kind == "call") {
                // Made inside one of our calls: run now. The page's own: later.
                if (message.value("in", int64_t(0)) != 0) RunScriptCall(message);
                else later_.push_back(std::move(message));
            }
        }
    }
    // Only the outermost level hands the socket back to the reader. A Call made from within Pump
    // comes down to depth 1 and leaves busy_ set.
    if (--depth_ == 0) {
        EnterCriticalSection(&cs_);
        busy_ = false;
        WakeAllConditionVariable(&changed_);
        LeaveCriticalSection(&cs_);
        // What came behind the reply is read already: the reader, which
        // watches the socket, would never see it.
        if (!later_.empty() || !buffer_.empty()) PostPump();
    }
    return reply;
}

void Link::PostPump() {
    EnterCriticalSection(&cs_);
    // At most one pump message is under way; the flag also keeps the reader waiting until Pump has
    // cleared it.
    const bool post = !pumpPosted_ && window_;
    pumpPosted_ = true;
    LeaveCriticalSection(&cs_);
    if (post) PostMessageW(window_, kMsgPump, 0, 0);
}

void Link::Pump() {
    EnterCriticalSection(&cs_);
    busy_ = true;
    LeaveCriticalSection(&cs_);
    ++depth_;
    // Only at the top: inside a call these wait for it to end.
    if (depth_ == 1 && running()) {
        ReadAvailable();
        for (;;) {
            Json message;
            // Queued calls were read before anything still in buffer_, so taking them first keeps
            // the page's order.
            if (!later_.empty()) {
                message = std::move(later_.front());
                later_.pop_front();
            } else if (!TakeBuffered(&message)) {
                if (!running() || !ReadAvailable() || !TakeBuffered(&message)) break;
            }
            const std::string kind = message.value("k", "");
            if (kind == "call") RunScriptCall(message);
            else if (kind == "reply") {
                const int64_t replyTo = message.value("id", int64_t(0));
                replies_[replyTo] = std::move(message);
            }
        }
    }
    --depth_;
    EnterCriticalSection(&cs_);
    // Cleared only after the last read; bytes that arrive later still make the socket readable, so
    // the reader will notice them.
    pumpPosted_ = false;
    if (depth_ == 0) busy_ = false;
    WakeAllConditionVariable(&changed_);
    LeaveCriticalSection(&cs_);
}

DWORD WINAPI Link::ReaderProc(void* self) {
    static_cast<Link*>(self)->Reader();
    return 0;
}

void Link::Reader() {
    for (;;) {
        EnterCriticalSection(&cs_);
        while (!stopping_ && (busy_ || pumpPosted_)) SleepConditionVariableCS(&changed_, &cs_, 1000);
        const bool stop = stopping_;
        const uintptr_t s = socket_;
        LeaveCriticalSection(&cs_);
        if (stop || s == kNoSocket) return;
        // Waits without the lock, so the owner can start a call at once; the flags are therefore
        // checked again afterwards, as the owner may be reading these bytes by then.
        const int r = Readable(s, 50);
        if (r == 0) continue;
        EnterCriticalSection(&cs_);
        const bool post = !busy_ && !pumpPosted_ && !stopping_;
        if (post) pumpPosted_ = true;
        LeaveCriticalSection(&cs_);
        if (post) PostMessageW(window_, kMsgPump, 0, 0);
        // A socket error ends the thread only after the post, so that Pump can run into the error
        // and mark the link broken.
        if (r < 0) return;
    }
}

LRESULT CALLBACK Link::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgPump) {
        if (auto* link = reinterpret_cast<Link*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) link->Pump();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace dom
