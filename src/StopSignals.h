// StopSignals: SIGINT, SIGTERM and SIGHUP taken as a request to end the run. The handler only
// records the first signal (a flag, async-signal-safe) and hands the three signals back to their
// default action, so that a second one ends the process at once. Loops ask received() once a
// pass and end through their normal shut-down, returning exitStatus(): 128 + the signal's number,
// what a shell reports for a process ended by that signal (130 INT, 143 TERM, 129 HUP).
// Installed by each program's main before SDL starts; SDL's own handlers are kept off them. A
// signal that was ignored when the process started (nohup) stays ignored.
// Starts no thread. Usage:
//     StopSignals::install();
//     while (!StopSignals::received()) { ... }
//     return StopSignals::exitStatus();
#pragma once

class StopSignals {
public:
    static void install();
    // The number of the first signal received, 0 while none has come.
    static int received();
    // 128 + received().
    static int exitStatus();
    // "SIGINT", "SIGTERM" or "SIGHUP" for received(); "" while none has come.
    static const char* receivedName();
};
