// BorderlessFullScreen: full screen on Windows without a display-mode change. Classic SDL 1.2
// makes full screen a mode change there (the 640x480 picture then sits unscaled in a corner of a
// larger monitor) and cannot toggle it. Instead SDL opens a plain window, and full screen turns
// that window into a borderless one covering its monitor; GL then draws the picture scaled to
// the monitor with its aspect kept (black bars where the shapes differ). The GL context and its
// textures stay, since the window is never made again.
// SDL still reports the size it was asked for: the client area is read from the window itself.
// Windows build only; reached through XConnection (src/windows/WindowsXConnection.cpp) and the
// linker-wrapped SDL calls (src/windows/WindowsPlatform.cpp). Main thread only.
//     BorderlessFullScreen::request(true);   // before SDL_SetVideoMode, which opens a window
//     BorderlessFullScreen::attach();        // after it: the window handle, the request applied
//     BorderlessFullScreen::fitViewport();   // after each swap: the picture's place in the window
#pragma once

class BorderlessFullScreen {
public:
    // The state the window should have; applied by attach() or apply().
    static void request(bool fullScreen);
    static void toggle();
    static bool requested();

    // Takes SDL's window handle and applies the request.
    static void attach();
    // Makes the window match the request: borderless over its monitor, or back to the window
    // it was. Does nothing when it already matches or there is no window.
    static void apply();
    // Sets the GL viewport to the demo's picture scaled into the client area, aspect kept, when
    // the client area's size has changed since the last call.
    static void fitViewport();
};
