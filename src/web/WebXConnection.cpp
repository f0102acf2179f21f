// The browser's side of XConnection: a page has no X display to lose and the browser sizes the
// canvas itself, so every call is a no-op there. Web build only, in place of XConnection.cpp.
#include "XConnection.h"

void XConnection::watch() {}

void XConnection::addLossHook(void (*)()) {}

void XConnection::fitFullScreen() {}

bool XConnection::lost() {
    return false;
}
