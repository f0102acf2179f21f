// TcpLink over Winsock: a non-blocking socket (FIONBIO); connect's completion is read with a
// zero-timeout select() on the write and error sets, then SO_ERROR. Winsock is started once, on
// the first link made, and left to the process's end.
#include "TcpLink.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

std::string winsockError(int code) {
    switch (code) {
    case WSAECONNREFUSED:
        return "Connection refused";
    case WSAECONNRESET:
        return "Connection reset by peer";
    case WSAETIMEDOUT:
        return "Connection timed out";
    case WSAENETUNREACH:
        return "Network is unreachable";
    case WSAEHOSTUNREACH:
        return "No route to host";
    default:
        return "Winsock error " + std::to_string(code);
    }
}

bool startWinsock(std::string& error) {
    static int started = -1;
    if (started < 0) {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 1 : 0;
    }
    if (started == 0)
        error = "Winsock did not start";
    return started == 1;
}

SOCKET socketOf(intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

bool TcpLink::available() {
    return true;
}

TcpLink::~TcpLink() {
    close();
}

bool TcpLink::lookUp(const std::string& host, uint16_t port, std::string& error) {
    if (!startWinsock(error))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        error = "cannot find " + host + ": " + winsockError(lookup);
        return false;
    }
    family = found->ai_family;
    address.assign(reinterpret_cast<const char*>(found->ai_addr), found->ai_addrlen);
    freeaddrinfo(found);
    return true;
}

bool TcpLink::open(std::string& error) {
    close();
    if (address.empty()) {
        error = "no address looked up";
        return false;
    }
    SOCKET fd = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (fd == INVALID_SOCKET) {
        error = "no socket: " + winsockError(WSAGetLastError());
        return false;
    }
    u_long nonBlocking = 1;
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    // Commands are small and each is worth sending at once.
    const BOOL on = TRUE;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    const int started = ::connect(fd, reinterpret_cast<const sockaddr*>(address.data()),
                                  static_cast<int>(address.size()));
    const int reason = WSAGetLastError();
    if (started != 0 && reason != WSAEWOULDBLOCK) {
        error = winsockError(reason);
        closesocket(fd);
        return false;
    }
    handle = static_cast<intptr_t>(fd);
    current = started == 0 ? State::Open : State::Connecting;
    return true;
}

TcpLink::State TcpLink::poll(std::string& error) {
    if (current != State::Connecting)
        return current;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socketOf(handle), &writable);
    FD_SET(socketOf(handle), &failed);
    timeval now{0, 0};
    if (select(0, nullptr, &writable, &failed, &now) <= 0)
        return current;
    int failure = 0;
    int size = sizeof failure;
    getsockopt(socketOf(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size);
    if (FD_ISSET(socketOf(handle), &failed) || failure != 0) {
        error = winsockError(failure != 0 ? failure : WSAECONNREFUSED);
        close();
        return current;
    }
    current = State::Open;
    return current;
}

long TcpLink::send(const char* bytes, size_t count, std::string& error) {
    const int sent = ::send(socketOf(handle), bytes, static_cast<int>(count), 0);
    if (sent >= 0)
        return sent;
    const int reason = WSAGetLastError();
    if (reason == WSAEWOULDBLOCK)
        return 0;
    error = winsockError(reason);
    return -1;
}

long TcpLink::receive(char* bytes, size_t count, std::string& error) {
    const int got = ::recv(socketOf(handle), bytes, static_cast<int>(count), 0);
    if (got > 0)
        return got;
    if (got == 0) {
        error = "closed";
        return -1;
    }
    const int reason = WSAGetLastError();
    if (reason == WSAEWOULDBLOCK)
        return 0;
    error = winsockError(reason);
    return -1;
}

void TcpLink::close() {
    if (handle != -1)
        closesocket(socketOf(handle));
    handle = -1;
    current = State::Closed;
}
