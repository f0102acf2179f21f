// Windows' side of XConnection: no X display to lose, and full screen is the borderless window of
// BorderlessFullScreen. Windows build only, in place of XConnection.cpp.
#include "XConnection.h"

#include "BorderlessFullScreen.h"

void XConnection::watch() {
    BorderlessFullScreen::attach();
}

void XConnection::addLossHook(void (*)()) {}

void XConnection::fitFullScreen() {
    BorderlessFullScreen::apply();
}

bool XConnection::lost() {
    return false;
}
