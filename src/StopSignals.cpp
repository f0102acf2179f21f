#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Lock-free, so that the handler may use it: signals can arrive on several threads at once
// (SDL's audio thread, the OpenGL driver's threads).
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");

// A signal ignored when the process started (nohup, a background job of a script) stays ignored.
void setAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Slow calls (a write to a pipe, a wait) go on after the handler: the loops check the flag.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : stopSignals) {
        struct sigaction current = {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler != SIG_IGN)
            sigaction(signalNumber, &action, nullptr);
    }
}

void recordSignal(int signalNumber) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signalNumber)) {
        // A second signal, caught on another thread before the first reset the actions: it
        // ends the process now (delivered as soon as this handler returns).
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigaction(signalNumber, &action, nullptr);
        raise(signalNumber);
        return;
    }
    setAction(SIG_DFL);
}

} // namespace

void StopSignals::install() {
    // SDL would otherwise turn SIGINT and SIGTERM into a window-close event (status 0) where
    // it finds their default action.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    setAction(recordSignal);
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
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}
