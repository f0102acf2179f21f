// RocketCommands: the bytes of the Rocket protocol. The demo's side of it: what the demo sends
// (the greeting, GET_TRACK, SET_ROW) and a reader of what the editor sends, which cuts the
// incoming bytes into whole commands and refuses, with the reason, anything an editor does not
// send: an unknown command byte, a track request (only a demo asks for tracks: its name length is
// never read), an interpolation over 3, a value that is not a finite number within ±3e38 (what a
// sync file can hold), a pause flag other than 0 or 1. Whether a track or row makes sense is the
// caller's (RocketClient) to judge. All integers big-endian. A plain value; one thread.
//
//     RocketCommandReader reader;
//     reader.add(bytes, count);
//     RocketCommand command;
//     while (reader.next(command)) apply(command);
//     if (reader.failed()) close(reader.fault());
#pragma once

#include "SyncTracks.h"

#include <cstdint>
#include <string>

namespace rocket {
// The demo's greeting and the editor's answer.
extern const char* const demoGreeting;   // "hello, synctracker!" (19 bytes)
extern const char* const editorGreeting; // "hello, demo!" (12 bytes)

enum Command : uint8_t {
    SetKey = 0,
    DeleteKey = 1,
    GetTrack = 2,
    SetRow = 3,
    Pause = 4,
    SaveTracks = 5
};

// The demo's commands as bytes.
std::string getTrack(const std::string& name);
std::string setRow(uint32_t row);
} // namespace rocket

struct RocketCommand {
    rocket::Command command = rocket::SaveTracks;
    uint32_t track = 0;
    uint32_t row = 0;
    float value = 0;
    SyncInterpolation way = SyncInterpolation::Step;
    bool pause = false;
};

class RocketCommandReader {
public:
    void add(const char* bytes, size_t count);
    // The next whole command; false when the bytes so far end in part of one, or on a fault.
    bool next(RocketCommand& command);
    bool failed() const { return !faultText.empty(); }
    const std::string& fault() const { return faultText; }
    // Bytes of a command begun but not yet whole.
    size_t pending() const { return buffer.size() - start; }
    // The whole size of the command pending() is part of (0 when none is pending).
    size_t pendingCommandSize() const;
    void clear();

private:
    std::string buffer;
    size_t start = 0;
    std::string faultText;
};
