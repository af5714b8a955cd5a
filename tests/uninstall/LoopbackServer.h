// A one-shot HTTP receiver on 127.0.0.1: keeps the target of every GET it
// is sent and answers 204.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "Handles.h"

namespace rt {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return port_ != 0; }
    // "http://127.0.0.1:PORT/path"
    std::string Address(const char* path) const;
    // Waits up to `ms` for the first request; its target, or empty.
    std::string WaitForRequest(DWORD ms);
    std::vector<std::string> Requests();

private:
    static DWORD WINAPI Serve(void* self);

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    UniqueHandle thread_;
    UniqueHandle received_;
    volatile LONG stop_ = 0;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

}  // namespace rt
