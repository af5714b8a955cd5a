/*
 * Lets a test see which GET targets were really sent, by answering HTTP on a loopback port from a
 * thread of its own. The constructor opens the listener and starts Serve, which takes one
 * connection at a time, stores the target under lock_ and then sets received_. WaitForRequest
 * waits for that event before it reads the list. The destructor closes the listener so that a
 * blocked accept returns and the thread can end.
 */
#include "LoopbackServer.h"

#include <ws2tcpip.h>

namespace rt {

LoopbackServer::LoopbackServer() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets Windows pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    int size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    received_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_.reset(CreateThread(nullptr, 0, &Serve, this, 0, nullptr));
    // Set last, so ok() stays false when an earlier step failed.
    if (thread_) port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
    InterlockedExchange(&stop_, 1);
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    if (thread_) WaitForSingleObject(thread_.get(), 10000);
    WSACleanup();
}

std::string LoopbackServer::Address(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackServer::WaitForRequest(DWORD ms) {
    WaitForSingleObject(received_.get(), ms);
    std::lock_guard<std::mutex> hold(lock_);
    return requests_.empty() ? std::string() : requests_.front();
}

std::vector<std::string> LoopbackServer::Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

DWORD WINAPI LoopbackServer::Serve(void* p) {
    auto* self = static_cast<LoopbackServer*>(p);
    while (!self->stop_) {
        SOCKET client = accept(self->listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) break;
        std::string head;
        char buffer[4096];
        // The request head can arrive in pieces, so reading goes on until the blank line, the 64
        // KB limit or the end of the connection.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, n);
        }
        // "GET target HTTP/1.1"
        const size_t first = head.find(' ');
        const size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
        if (head.compare(0, 4, "GET ") == 0 && second != std::string::npos) {
            std::lock_guard<std::mutex> hold(self->lock_);
            self->requests_.push_back(head.substr(first + 1, second - first - 1));
        }
        static const char kReply[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(client, kReply, sizeof kReply - 1, 0);
        shutdown(client, SD_BOTH);
        closesocket(client);
        // Set after any request, even one that was no GET, so WaitForRequest can still return an
        // empty text.
        SetEvent(self->received_.get());
    }
    return 0;
}

}  // namespace rt
