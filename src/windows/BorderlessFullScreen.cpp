/*
 * Keeps file-scope state for one window: the wanted and actual full-screen states, the window
 * handle, the windowed style and rectangle saved on entry, and the picture's size. attach() fills
 * that state from SDL and calls apply(), which switches only when wanted and actual differ, so the
 * style and rectangle are saved only on the way in. fitViewport() reads the client area on each
 * call and resets the GL viewport only when its size has changed.
 */
#include "BorderlessFullScreen.h"

#include "Debug.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <GL/gl.h>

namespace {

bool wantFullScreen = false;
bool isFullScreen = false;
HWND window = nullptr;
// The window as SDL made it, put back when full screen ends.
LONG_PTR windowedStyle = 0;
RECT windowedRect = {};
// The size the picture was given to, by the surface's size (the demo's own).
int pictureWidth = 0;
int pictureHeight = 0;
// -1 is a size no client area has, so the first fitViewport() after attach() always sets the
// viewport.
int fittedClientWidth = -1;
int fittedClientHeight = -1;

RECT monitorRect() {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

void enterFullScreen() {
    windowedStyle = GetWindowLongPtr(window, GWL_STYLE);
    GetWindowRect(window, &windowedRect);
    RECT monitor = monitorRect();
    int width = monitor.right - monitor.left;
    int height = monitor.bottom - monitor.top;
    // No WS_THICKFRAME: a sizing border would stay around the picture.
    SetWindowLongPtr(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, width, height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    rzDebug() << "Full screen: the window covers the monitor, " << width << "x" << height << endl;
}

void leaveFullScreen() {
    SetWindowLongPtr(window, GWL_STYLE, windowedStyle);
    SetWindowPos(window, HWND_NOTOPMOST, windowedRect.left, windowedRect.top,
                 windowedRect.right - windowedRect.left, windowedRect.bottom - windowedRect.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

} // namespace

void BorderlessFullScreen::request(bool fullScreen) {
    wantFullScreen = fullScreen;
}

void BorderlessFullScreen::toggle() {
    wantFullScreen = !wantFullScreen;
}

bool BorderlessFullScreen::requested() {
    return wantFullScreen;
}

void BorderlessFullScreen::attach() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Surface* screen = SDL_GetVideoSurface();
    // Without a window handle or a video surface nothing is taken, and apply() and fitViewport()
    // do nothing while no window has ever been attached.
    if (SDL_GetWMInfo(&info) <= 0 || screen == nullptr)
        return;
    window = info.window;
    isFullScreen = false;
    pictureWidth = screen->w;
    pictureHeight = screen->h;
    fittedClientWidth = fittedClientHeight = -1;
    apply();
}

void BorderlessFullScreen::apply() {
    // request() and toggle() change only the wish; the window moves only when apply() runs.
    if (window == nullptr || wantFullScreen == isFullScreen)
        return;
    if (wantFullScreen)
        enterFullScreen();
    else
        leaveFullScreen();
    isFullScreen = wantFullScreen;
}

void BorderlessFullScreen::fitViewport() {
    RECT client = {};
    if (window == nullptr || pictureWidth <= 0 || pictureHeight <= 0 ||
        !GetClientRect(window, &client))
        return;
    int clientWidth = client.right - client.left;
    int clientHeight = client.bottom - client.top;
    if (clientWidth <= 0 || clientHeight <= 0 ||
        (clientWidth == fittedClientWidth && clientHeight == fittedClientHeight))
        return;
    fittedClientWidth = clientWidth;
    fittedClientHeight = clientHeight;
    // The largest picture of the demo's shape that fits, centred.
    int width = clientWidth;
    // Example: a 640x480 picture in a 1920x1080 client gives height 1440, which is too tall, so
    // height becomes 1080 and width 1080*640/480 = 1440, placed at (240, 0) with bars left and
    // right.
    int height = clientWidth * pictureHeight / pictureWidth;
    if (height > clientHeight) {
        height = clientHeight;
        width = clientHeight * pictureWidth / pictureHeight;
    }
    glViewport((clientWidth - width) / 2, (clientHeight - height) / 2, width, height);
}
