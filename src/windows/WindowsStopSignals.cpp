// Windows' side of StopSignals: the console's control events taken as a request to end the run.
// Ctrl+C counts as SIGINT (status 130), Ctrl+Break as SIGBREAK (149), and closing the console,
// logging off or shutting down as SIGHUP (129), the hang-up of a terminal. Windows runs the
// handler on a thread of its own; it records the first event and, for the events after which
// Windows ends the process as soon as the handler returns (closing and the like), waits there
// so the main loop's normal shut-down can finish first. A second Ctrl+C or Ctrl+Break goes to
// the default handler, which ends the process at once. Windows build only, in place of
// StopSignals.cpp.
#include "StopSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

const int hangUp = 1;
#ifndef SIGBREAK
const int SIGBREAK = 21;
#endif
// Windows gives up on a closing process after about 5 s; the shut-down takes well under that.
const DWORD closeWaitMs = 4500;

std::atomic<int> firstSignal{0};

int signalFor(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return hangUp;
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signalFor(event)))
        return FALSE;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        Sleep(closeWaitMs);
    return TRUE;
}

} // namespace

void StopSignals::install() {
    // The C runtime installs a console handler of its own when a SIGINT handler is first set
    // (SDL sets one and turns it into a window-close event, status 0). Ignored here first, the
    // runtime's handler comes before this one, which is asked first and answers for both.
    std::signal(SIGINT, SIG_IGN);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int StopSignals::received() {
    return firstSignal;
}

int StopSignals::exitStatus() {
    return 128 + firstSignal;
}

const char* StopSignals::receivedName() {
    switch (firstSignal) {
    case SIGINT:
        return "SIGINT";
    case SIGBREAK:
        return "SIGBREAK";
    case hangUp:
        return "SIGHUP";
    default:
        return "";
    }
}
