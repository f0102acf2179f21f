// TcpLink in the browser: there are no raw sockets, so there is no editor to reach. The page
// reads the demo's sync file once, as it always has.
#include "TcpLink.h"

bool TcpLink::available() {
    return false;
}

TcpLink::~TcpLink() {}

bool TcpLink::lookUp(const std::string&, uint16_t, std::string& error) {
    error = "a browser has no raw sockets";
    return false;
}

bool TcpLink::open(std::string& error) {
    error = "a browser has no raw sockets";
    return false;
}

TcpLink::State TcpLink::poll(std::string&) {
    return State::Closed;
}

long TcpLink::send(const char*, size_t, std::string& error) {
    error = "a browser has no raw sockets";
    return -1;
}

long TcpLink::receive(char*, size_t, std::string& error) {
    error = "a browser has no raw sockets";
    return -1;
}

void TcpLink::close() {}
