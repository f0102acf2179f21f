// XConnection: the X display connection under SDL's window, when SDL draws through X11 (nothing
// happens on other video drivers). Two jobs, both for the one window the process opens:
// - A broken connection (the X server died, the client was killed, the session ended) ends the
//   process at once with status lostStatus, after the hooks have released what must not outlive
//   it (the sound device). Xlib's own handler would exit() instead, and the at-exit release would
//   then shut SDL down on the dead connection, which never returns. Nothing after the break
//   calls into the display.
// - Full screen without a window manager: SDL asks the window manager to make the window cover
//   the screen and scales the picture to that size; with no window manager nobody does, so the
//   window is given the whole screen here.
// Main thread only; starts no thread. Usage, right after the video mode is set:
//     XConnection::watch();
//     XConnection::fitFullScreen();
#pragma once

class XConnection {
public:
    // The exit status after a lost connection.
    static const int lostStatus = 4;

    // Finds SDL's connection and window and installs the I/O error handler.
    static void watch();
    // Runs, in the order added, when the connection breaks; they must not touch the display.
    // At most four.
    static void addLossHook(void (*hook)());
    // When the window is in full screen, no window manager runs and the window does not cover
    // the screen, moves it to the origin and gives it the screen's size.
    static void fitFullScreen();
    // Whether the connection has broken (true only inside the loss hooks).
    static bool lost();
};
