// TcpLink over POSIX sockets: a non-blocking socket; connect's completion is read with poll()
// and SO_ERROR; sends never raise SIGPIPE.
#include "TcpLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// This returns true unconditionally; lookUp and open need nothing prepared beforehand.
bool TcpLink::available() {
    return true;
}

TcpLink::~TcpLink() {
    close();
}

// Only the first address getaddrinfo returns is kept, copied as raw sockaddr bytes along with its
// family, so open can connect later without another lookup. A failed lookup leaves the stored
// address unchanged.
bool TcpLink::lookUp(const std::string& host, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        error = std::string("cannot find ") + host + ": " + gai_strerror(lookup);
        return false;
    }
    family = found->ai_family;
    address.assign(reinterpret_cast<const char*>(found->ai_addr), found->ai_addrlen);
    freeaddrinfo(found);
    return true;
}

// Any earlier socket is closed first. On the non-blocking socket, EINPROGRESS counts as success
// with the state Connecting, and poll finishes the connect. Any other error returns false and
// leaves the link Closed.
bool TcpLink::open(std::string& error) {
    close();
    if (address.empty()) {
        error = "no address looked up";
        return false;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    // Commands are small and each is worth sending at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const int started = ::connect(fd, reinterpret_cast<const sockaddr*>(address.data()),
                                  static_cast<socklen_t>(address.size()));
    // errno is saved at once because the calls that follow can overwrite it.
    const int reason = errno;
    if (started != 0 && reason != EINPROGRESS) {
        error = std::strerror(reason);
        ::close(fd);
        return false;
    }
    handle = fd;
    current = started == 0 ? State::Open : State::Connecting;
    return true;
}

// The poll has a zero timeout. Writability means the connect has finished, whether it worked or
// not, and SO_ERROR tells which. A failure closes the socket and returns Closed with the error
// text.
TcpLink::State TcpLink::poll(std::string& error) {
    if (current != State::Connecting)
        return current;
    pollfd watched{static_cast<int>(handle), POLLOUT, 0};
    if (::poll(&watched, 1, 0) <= 0)
        return current;
    int failure = 0;
    socklen_t size = sizeof failure;
    if (getsockopt(static_cast<int>(handle), SOL_SOCKET, SO_ERROR, &failure, &size) != 0)
        failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        close();
        return current;
    }
    current = State::Open;
    return current;
}

long TcpLink::send(const char* bytes, size_t count, std::string& error) {
    // With MSG_NOSIGNAL, a peer that has gone gives EPIPE instead of raising SIGPIPE. The result
    // is the number of bytes taken, 0 when the buffer is full or the call was interrupted, and -1
    // with the error otherwise.
    const ssize_t sent = ::send(static_cast<int>(handle), bytes, count, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<long>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    error = std::strerror(errno);
    return -1;
}

long TcpLink::receive(char* bytes, size_t count, std::string& error) {
    const ssize_t got = ::recv(static_cast<int>(handle), bytes, count, 0);
    if (got > 0)
        return static_cast<long>(got);
    // recv returns 0 when the peer has closed. That is reported as -1 with the fixed text
    // "closed", which RocketClient compares against.
    if (got == 0) {
        error = "closed";
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    error = std::strerror(errno);
    return -1;
}

// A second call finds the handle at -1 and only resets the state.
void TcpLink::close() {
    if (handle >= 0)
        ::close(static_cast<int>(handle));
    handle = -1;
    current = State::Closed;
}
