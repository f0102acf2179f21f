// pollUntilSettled: polls a SyncFile as frames would until it takes or refuses what was written
// last. A file is taken only once it has settled (FileWatch waits for two reads 100 ms apart to
// agree), so one poll right after a write sees nothing yet. Header-only: the support library links
// no engine layer.
#pragma once

#include "SyncFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// True when new tracks were taken; false when the text was refused (or nothing came in 5 s,
// which also fails the test).
inline bool pollUntilSettled(SyncFile& sync) {
    const unsigned loads = sync.loads();
    const std::string refused = sync.refusal();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (sync.poll())
            return true;
        if (sync.loads() != loads || (!sync.refusal().empty() && sync.refusal() != refused))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "neither taken nor refused in 5 s";
    return false;
}
