// Marks a test program whose cases each need a process of their own: they share state that only
// a new process resets (the engine's one Core, with its timer, music and scene list). ctest runs
// every case in its own process anyway; run whole with more than one case selected, such a
// program refuses at once (status 2) and prints the ctest line and the one-case command to use.
//
//     TIRV_ONE_PROCESS_PER_CASE();   // once, at namespace scope in the test file
#pragma once

namespace testsupport {
// Called by the macro; the test programs' main checks it once the cases are selected.
bool requireOneProcessPerCase();
} // namespace testsupport

#define TIRV_ONE_PROCESS_PER_CASE()                                                                \
    static const bool tirvOneProcessPerCase = ::testsupport::requireOneProcessPerCase()
