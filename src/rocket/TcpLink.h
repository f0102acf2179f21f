// TcpLink: one outgoing TCP connection that never blocks, for the demo's link to the Rocket
// editor. It only connects out; it never listens. Connect, send and receive return at once;
// the caller polls once a frame. The address is looked up once, by lookUp (a name may wait on
// the resolver then: call it before the first frame); connecting goes on in the background. Behind
// this header: POSIX sockets (PosixTcpLink.cpp), Winsock (src/windows/WinsockTcpLink.cpp); the
// browser has no raw sockets (src/web/WebTcpLink.cpp: available() is false). Owned by its user; one
// thread. Failures give a reason, never throw.
//
//     TcpLink link;
//     if (!link.lookUp("127.0.0.1", 1338, error)) ...;      // once
//     if (!link.open(error)) ...;                           // connecting in the background
//     if (link.poll(error) == TcpLink::State::Open) link.send(bytes.data(), bytes.size(), error);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TcpLink {
public:
    enum class State { Closed, Connecting, Open };

    // Whether this build can reach an editor at all.
    static bool available();

    TcpLink() = default;
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Looks host up (a name or a numeric IPv4 or IPv6 address) and keeps its first address;
    // false with the reason when it cannot be found.
    bool lookUp(const std::string& host, uint16_t port, std::string& error);
    // Starts connecting to the address looked up; false with the reason when that cannot start.
    bool open(std::string& error);
    // Connecting becomes Open or, with the reason, Closed.
    State poll(std::string& error);
    // Writes what the connection takes now; the count written, or -1 with the reason when it
    // is broken.
    long send(const char* bytes, size_t count, std::string& error);
    // Reads what has arrived, up to count; 0 when nothing has, -1 when the other side closed
    // (error "closed") or the connection broke.
    long receive(char* bytes, size_t count, std::string& error);
    void close();
    State state() const { return current; }

private:
    intptr_t handle = -1;
    State current = State::Closed;
    // The address looked up: its family and its bytes (a sockaddr of that family).
    int family = 0;
    std::string address;
};
