/*
 * Encodes the two commands the demo sends and decodes the editor's commands, with every integer
 * big-endian. RocketCommandReader keeps the incoming bytes in one buffer with a start offset. add
 * compacts the buffer and appends to it. next decodes the command at start once all of its bytes
 * are present, then moves start past it. A fault set by next stays until clear. commandSize gives
 * each command's fixed length, which is how a partial command is recognised.
 */
#include "RocketCommands.h"

#include <cmath>
#include <cstring>

namespace rocket {
const char* const demoGreeting = "hello, synctracker!";
const char* const editorGreeting = "hello, demo!";
} // namespace rocket

namespace {

// Most significant byte first: 0x01020304 appends 01 02 03 04.
void putU32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads four bytes starting at at, as big-endian. The caller has already checked that enough bytes
// are there.
uint32_t getU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The size of each command the editor sends, its byte included; 0 for one it does not send.
size_t commandSize(unsigned char command) {
    // SET_KEY is the command byte, track, row, the float's bits and the interpolation: 1 + 4 + 4 +
    // 4 + 1 = 14 bytes.
    switch (command) {
    case rocket::SetKey:
        return 1 + 4 + 4 + 4 + 1;
    case rocket::DeleteKey:
        return 1 + 4 + 4;
    case rocket::SetRow:
        return 1 + 4;
    case rocket::Pause:
        return 1 + 1;
    case rocket::SaveTracks:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// The name's length goes first as a 32-bit count. The name "a" gives 02 00 00 00 01 61.
std::string rocket::getTrack(const std::string& name) {
    std::string bytes(1, static_cast<char>(GetTrack));
    putU32(bytes, static_cast<uint32_t>(name.size()));
    return bytes + name;
}

std::string rocket::setRow(uint32_t row) {
    std::string bytes(1, static_cast<char>(SetRow));
    putU32(bytes, row);
    return bytes;
}

void RocketCommandReader::add(const char* bytes, size_t count) {
    // What was taken is dropped before the buffer grows, so it holds at most one read's bytes
    // and a command begun.
    if (start > 0) {
        buffer.erase(0, start);
        start = 0;
    }
    buffer.append(bytes, count);
}

// The size depends only on the first byte, so it is known as soon as a command starts. With 5
// bytes of a SET_KEY pending, the result is 14.
size_t RocketCommandReader::pendingCommandSize() const {
    return pending() == 0 ? 0 : commandSize(static_cast<unsigned char>(buffer[start]));
}

// A fault stops all reading until clear(). An unknown first byte fails before the rest of the
// command arrives. The bytes of an incomplete command are left for a later add.
bool RocketCommandReader::next(RocketCommand& command) {
    if (failed() || pending() == 0)
        return false;
    const auto code = static_cast<unsigned char>(buffer[start]);
    const size_t size = commandSize(code);
    if (size == 0) {
        faultText = code == rocket::GetTrack
                        ? "a track request (command 2), which only a demo sends"
                        : "the unknown command " + std::to_string(code);
        return false;
    }
    if (pending() < size)
        return false;
    const size_t at = start + 1;
    command = RocketCommand();
    command.command = static_cast<rocket::Command>(code);
    switch (code) {
    case rocket::SetKey: {
        command.track = getU32(buffer, at);
        command.row = getU32(buffer, at + 4);
        const uint32_t bits = getU32(buffer, at + 8);
        // memcpy reinterprets the 32 received bits as the float without any numeric conversion.
        std::memcpy(&command.value, &bits, sizeof bits);
        const auto way = static_cast<unsigned char>(buffer[at + 12]);
        // NaN and infinity fail isfinite. The ±3e38 bound is the one the sync format holds.
        if (!std::isfinite(command.value) || std::fabs(command.value) > 3.0e38f) {
            faultText = "a key whose value is not a finite number within ±3e38";
            return false;
        }
        if (way > 3) {
            faultText = "a key of interpolation " + std::to_string(way) + " (0 to 3)";
            return false;
        }
        command.way = static_cast<SyncInterpolation>(way);
        break;
    }
    case rocket::DeleteKey:
        command.track = getU32(buffer, at);
        command.row = getU32(buffer, at + 4);
        break;
    case rocket::SetRow:
        command.row = getU32(buffer, at);
        break;
    case rocket::Pause: {
        const auto flag = static_cast<unsigned char>(buffer[at]);
        if (flag > 1) {
            faultText = "a pause flag of " + std::to_string(flag) + " (0 or 1)";
            return false;
        }
        command.pause = flag == 1;
        break;
    }
    default:
        break;
    }
    // start moves only after every check has passed, so a refused command stays at start.
    start += size;
    return true;
}

// Drops any partial command and the fault, ready for a new connection.
void RocketCommandReader::clear() {
    buffer.clear();
    start = 0;
    faultText.clear();
}
