/*
 * Holds the display, window, loss hooks and lost flag as file-level state shared by static
 * functions. watch reads SDL's X11 display and window and installs an Xlib I/O error handler; when
 * the connection breaks, that handler sets the flag, runs the hooks in order and leaves the
 * process with _exit. fitFullScreen uses the same display to resize a full-screen window when no
 * window manager is announced. Without watch, or on another video driver, display stays null and
 * fitFullScreen returns at once.
 */
#include "XConnection.h"

#include "Debug.h"

#include <SDL.h>
// The X11 variant of SDL's window information.
#ifndef SDL_VIDEO_DRIVER_X11
#define SDL_VIDEO_DRIVER_X11
#endif
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

const int maxHooks = 4;
// Fixed room for four hooks; addLossHook drops any beyond that.
void (*lossHooks[maxHooks])() = {};
int hookCount = 0;
Display* display = nullptr;
Window window = 0;
bool connectionLost = false;

int onConnectionLost(Display*) {
    connectionLost = true;
    rzFatal() << "Lost the connection to the X display: ending the run" << endl;
    for (int i = 0; i < hookCount; ++i)
        lossHooks[i]();
    // Not exit(): its handlers would shut SDL down on the dead connection.
    _exit(XConnection::lostStatus);
    // Xlib's handler signature needs an int; _exit never returns, so this is never reached.
    return 0;
}

// An EWMH window manager announces itself with this property on the root window; SDL asks only
// such a manager for full screen.
bool windowManagerRuns() {
    // With only_if_exists True, an atom no client has ever created gives None, so no manager can
    // have set it.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    int result = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &items, &remaining, &data);
    bool found = result == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

void XConnection::watch() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return;
    display = info.info.x11.display;
    window = info.info.x11.window;
    XSetIOErrorHandler(onConnectionLost);
}

void XConnection::addLossHook(void (*hook)()) {
    if (hookCount < maxHooks)
        lossHooks[hookCount++] = hook;
}

void XConnection::fitFullScreen() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (display == nullptr || window == 0 || screen == nullptr ||
        (screen->flags & SDL_FULLSCREEN) == 0 || windowManagerRuns())
        return;
    Screen* whole = DefaultScreenOfDisplay(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return;
    if (attributes.x == 0 && attributes.y == 0 && attributes.width == WidthOfScreen(whole) &&
        attributes.height == HeightOfScreen(whole))
        return;
    XMoveResizeWindow(display, window, 0, 0, WidthOfScreen(whole), HeightOfScreen(whole));
    // XSync sends the request and waits for the server, so the move and resize have been processed
    // before this returns.
    XSync(display, False);
    rzDebug() << "No window manager: the window takes the whole screen, " << WidthOfScreen(whole)
              << "x" << HeightOfScreen(whole) << endl;
}

bool XConnection::lost() {
    return connectionLost;
}
