/*
 * Keeps the demo connected to a Rocket editor through a stage machine that poll advances once a
 * frame: Waiting, Connecting, Greeting, Serving, and back to Waiting through connectFailed or
 * drop. A failed host lookup sets the stage to Off. Off is the only stage poll leaves at once, and
 * nothing leaves it. Track names are collected from the sync file and from what the demo reads,
 * and they keep their order across connections. While Serving, bytes from the socket go through
 * RocketCommandReader into editorTracks. hand() turns the changed tracks into SyncTracks and
 * passes them to SyncFile::hold, and reportRow queues SET_ROW. flush writes whatever is queued in
 * unsent. When the connection goes, drop releases the hold on the file.
 */
#include "RocketClient.h"

#include "Debug.h"
#include "FileReplace.h"
#include "SyncFile.h"
#include "SyncTextWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// This is the length of editorGreeting. The greeting buffer is read up to this size and no
// further.
const size_t greetingSize = 12;
// Until the editor's first keys arrive the demo keeps what it drew; an editor that has none
// takes over after this.
const uint32_t handOverMs = 250;
const char* const playsOn = "; the demo plays on and tries again every second";

// Whether a deadline set at from + span has passed at now, across the counter's wrap.
bool passed(uint32_t now, uint32_t from, uint32_t span) {
    // Unsigned subtraction keeps the elapsed time right across the 32-bit wrap. With from at
    // 0xFFFFFFF0 and now at 5, the difference is 21, so a span of 20 has passed.
    return now - from >= span;
}

} // namespace

// Setting nextAttempt to now makes the first poll try to connect at once. If the lookup fails, the
// stage stays Off, and every later poll returns immediately.
RocketClient::RocketClient(const RocketSettings& settings, Playback& playback, TickSource ticks)
    : settings(settings), playback(playback), ticks(ticks) {
    nextAttempt = ticks();
    // Once, before the first frame: a name may wait on the resolver.
    std::string reason;
    if (!link.lookUp(settings.host, settings.port, reason)) {
        stage = Stage::Off;
        rzError() << "Rocket: " << reason << "; no editor link, the demo plays its sync file"
                  << endl;
    }
}

// The hold is released only if hand() has given the sync file the editor's tracks.
RocketClient::~RocketClient() {
    SyncFile* sync = SyncFile::find(settings.syncPath);
    if (sync != nullptr && handedOver)
        sync->release();
}

// An IPv6 literal contains ':', so it is bracketed to keep the port separator unambiguous. Host
// ::1 with port 1338 gives [::1]:1338.
std::string RocketClient::address() const {
    const bool ipv6 = settings.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + settings.host + "]" : settings.host) + ":" + std::to_string(settings.port);
}

// Several stages can pass in one call: a connect that completes here goes on to the greeting check
// in the same poll. Track names are noted on every call, even with no editor, so the order is
// fixed before one connects.
void RocketClient::poll() {
    if (stage == Stage::Off)
        return;
    const uint32_t now = ticks();
    noteTrackNames();
    // The signed difference lets nextAttempt be reached across the counter's wrap.
    if (stage == Stage::Waiting && static_cast<int32_t>(now - nextAttempt) >= 0)
        startConnecting(now);
    if (stage == Stage::Connecting) {
        std::string reason;
        const TcpLink::State state = link.poll(reason);
        if (state == TcpLink::State::Closed) {
            connectFailed(now, reason);
        } else if (state == TcpLink::State::Open) {
            stage = Stage::Greeting;
            unsent = rocket::demoGreeting;
            greeting.clear();
        } else if (passed(now, stageStarted, connectTimeoutMs)) {
            connectFailed(now, "no answer within 3 s");
        }
    }
    if (stage == Stage::Greeting)
        awaitGreeting(now);
    if (stage == Stage::Serving)
        serve(now);
}

// The file's names are taken once. After that, namesRead is followed by index, so each newly read
// name is looked at once. Names the tracks already know are skipped.
void RocketClient::noteTrackNames() {
    SyncFile* sync = settings.syncPath.empty() ? nullptr : SyncFile::find(settings.syncPath);
    if (sync == nullptr)
        return;
    // The file's tracks come first, in alphabetical order, then the names only read.
    if (!fileNamesTaken) {
        for (const std::string& name : sync->getTracks().names())
            ask(name);
        fileNamesTaken = true;
    }
    const std::vector<std::string>& read = sync->namesRead();
    for (; namesReadSeen < read.size(); ++namesReadSeen) {
        size_t known = 0;
        if (!editorTracks.find(read[namesReadSeen], known))
            ask(read[namesReadSeen]);
    }
}

// An over-long name is refused. refusedNames makes sure each distinct one is warned about only
// once. While Serving, the request is queued at once; in other stages, awaitGreeting requests
// every known track when the connection is made.
void RocketClient::ask(const std::string& name) {
    if (name.size() > longestName) {
        if (refusedNames.insert(name).second)
            rzWarning() << "Rocket: a track name of " << name.size()
                        << " bytes (255 at most) is not asked of the editor: " << name.substr(0, 40)
                        << "..." << endl;
        return;
    }
    editorTracks.add(name);
    if (stage == Stage::Serving)
        unsent += rocket::getTrack(name);
}

// stageStarted starts the 3 s limit, which covers both connecting and the greeting. A connect that
// completes immediately goes straight to Greeting with the demo's greeting queued.
void RocketClient::startConnecting(uint32_t now) {
    std::string reason;
    stageStarted = now;
    if (!link.open(reason)) {
        connectFailed(now, reason);
        return;
    }
    stage = link.state() == TcpLink::State::Open ? Stage::Greeting : Stage::Connecting;
    if (stage == Stage::Greeting) {
        unsent = rocket::demoGreeting;
        greeting.clear();
    }
}

void RocketClient::awaitGreeting(uint32_t now) {
    flush();
    if (stage != Stage::Greeting)
        return;
    char bytes[greetingSize];
    std::string reason;
    // Only the bytes still missing from the 12-byte greeting are read. Anything the editor sends
    // after the greeting stays in the socket for serve.
    const long got = link.receive(bytes, greetingSize - greeting.size(), reason);
    if (got < 0) {
        connectFailed(now, reason == "closed" ? "closed before greeting" : reason);
        return;
    }
    greeting.append(bytes, static_cast<size_t>(got));
    // Each partial answer is compared with the same-length prefix of the editor's greeting, so a
    // wrong peer fails on its first bytes. For example, "hel" passes and waits for more, while
    // "HTT" fails at once.
    if (greeting.compare(0, greeting.size(), rocket::editorGreeting, greeting.size()) != 0) {
        connectFailed(now, "it does not greet as a Rocket editor does");
        return;
    }
    if (greeting.size() < greetingSize) {
        if (passed(now, stageStarted, connectTimeoutMs))
            connectFailed(now, "no greeting within 3 s");
        return;
    }
    // The file's tracks first (alphabetical), then what the demo read that the file lacks; the
    // order stays for later connections.
    SyncFile* sync = settings.syncPath.empty() ? nullptr : SyncFile::find(settings.syncPath);
    if (sync != nullptr)
        for (const std::string& name : sync->getTracks().names())
            ask(name);
    // Everything left from the previous connection is reset. Keys are cleared, but track names and
    // their order stay, so the editor numbers the tracks as it did before.
    stage = Stage::Serving;
    stageStarted = now;
    failureLogged = false;
    reader.clear();
    unfinishedSince = 0;
    editorTracks.clearKeys();
    changed.clear();
    handedOver = false;
    rowReported = false;
    seekPending = false;
    // The ask calls above ran before the stage became Serving, so they only added names. This loop
    // sends one GET_TRACK per known track.
    for (size_t i = 0; i < editorTracks.count(); ++i)
        unsent += rocket::getTrack(editorTracks.name(i));
    rzDebug() << "Rocket: connected to the editor at " << address() << "; asked for "
              << editorTracks.count() << " tracks" << endl;
}

// Commands stop at the first fault. A fault from apply is kept ahead of the reader's own. The end
// of the connection is acted on only after every whole command read before it has been applied.
void RocketClient::serve(uint32_t now) {
    bool ended = false;
    std::string reason;
    readInput(ended, reason);
    RocketCommand command;
    bool tookAny = false, keysArrived = false;
    std::string fault;
    while (reader.next(command)) {
        tookAny = true;
        keysArrived = keysArrived || command.command == rocket::SetKey;
        if (!apply(command, fault))
            break;
    }
    if (fault.empty() && reader.failed())
        fault = reader.fault();
    if (!fault.empty()) {
        drop(now, "Rocket: closed the connection to the editor at " + address() + ": it sent " +
                      fault + playsOn);
        return;
    }
    if (ended) {
        drop(now, "Rocket: lost the editor at " + address() + " (" + reason + ")" + playsOn);
        return;
    }
    // unfinishedSince marks when a partial command began waiting, and 0 means none is waiting. A
    // now of 0 is therefore stored as 1. Any command taken this frame restarts the 2 s wait.
    if (reader.pending() == 0) {
        unfinishedSince = 0;
    } else if (unfinishedSince == 0 || tookAny) {
        unfinishedSince = now == 0 ? 1 : now;
    } else if (passed(now, unfinishedSince, unfinishedCommandMs)) {
        drop(now, "Rocket: closed the connection to the editor at " + address() + ": it sent " +
                      std::to_string(reader.pending()) + " of the " +
                      std::to_string(reader.pendingCommandSize()) +
                      " bytes of a command and nothing more for 2 s" + playsOn);
        return;
    }
    // Only the last SET_ROW of the frame seeks. The time is clamped to lastMs: with lastMs at
    // 60000, a row at 75000 ms seeks to 60000.
    if (seekPending) {
        unsigned ms = settings.timing.msAtRow(pendingRow);
        if (settings.lastMs != 0 && ms > settings.lastMs)
            ms = settings.lastMs;
        playback.seek(ms);
        // The editor knows where it asked to be: that row is not sent back to it.
        reportedRow = settings.timing.rowAt(ms);
        rowReported = true;
        seekPending = false;
    }
    // A hand-over happens in three cases: keys arrived, 250 ms of serving passed with none, or
    // tracks changed since the last hand-over (a delete, for example).
    if (keysArrived || (!handedOver && passed(now, stageStarted, handOverMs)) ||
        (handedOver && !changed.empty()))
        hand();
    reportRow();
    flush();
    // This is checked after flushing, so only bytes the socket would not take count toward the
    // limit.
    if (unsent.size() > mostUnsent)
        drop(now, "Rocket: closed the connection to the editor at " + address() +
                      ": it reads nothing of what the demo sends" + playsOn);
}

// At most readPerFrame bytes are read, in reads of up to 16 KiB, and the rest waits in the socket.
// A receive returning 0 means nothing more has arrived yet.
void RocketClient::readInput(bool& ended, std::string& reason) {
    char bytes[16 * 1024];
    size_t taken = 0;
    while (taken < readPerFrame) {
        const size_t room = std::min(sizeof bytes, readPerFrame - taken);
        const long got = link.receive(bytes, room, reason);
        if (got < 0) {
            // Whole commands that came before the end are still taken.
            ended = true;
            return;
        }
        if (got == 0)
            return;
        reader.add(bytes, static_cast<size_t>(got));
        taken += static_cast<size_t>(got);
    }
}

// Track and row are checked before the switch. A command with a track the demo never asked for, or
// a row past the music, therefore changes nothing.
bool RocketClient::apply(const RocketCommand& command, std::string& fault) {
    const bool hasTrack = command.command == rocket::SetKey || command.command == rocket::DeleteKey;
    const bool hasRow = hasTrack || command.command == rocket::SetRow;
    if (hasTrack && command.track >= editorTracks.count()) {
        fault = "a key for track " + std::to_string(command.track) +
                ", which the demo never asked for (it asked for " +
                std::to_string(editorTracks.count()) + ")";
        return false;
    }
    if (hasRow && command.row > settings.timing.lastRow()) {
        fault =
            "row " + std::to_string(command.row) + ", past the music (its time is over one day)";
        return false;
    }
    switch (command.command) {
    case rocket::SetKey:
        // The limit refuses only new rows. Replacing the key on a row that already has one is
        // still allowed at the limit.
        if (editorTracks.keyCount(command.track) >= mostKeysPerTrack &&
            editorTracks.keys(command.track).count(command.row) == 0) {
            fault = "more than 100000 keys for track \"" + editorTracks.name(command.track) + "\"";
            return false;
        }
        editorTracks.setKey(command.track, {command.row, command.value, command.way});
        changed.insert(command.track);
        break;
    case rocket::DeleteKey:
        editorTracks.deleteKey(command.track, command.row);
        changed.insert(command.track);
        break;
    case rocket::SetRow:
        // Rows that come in a burst (the editor scrolled) end where the last one is.
        pendingRow = command.row;
        seekPending = true;
        break;
    case rocket::Pause:
        if (command.pause != playback.paused())
            playback.setPaused(command.pause);
        break;
    case rocket::SaveTracks:
        save();
        break;
    default:
        break;
    }
    return true;
}

// The first hand-over converts every track. Later ones convert only the tracks listed in changed,
// so the work done follows the edits.
void RocketClient::hand() {
    if (!handedOver) {
        drawn = editorTracks.toSyncTracks(settings.timing);
    } else {
        for (size_t track : changed)
            drawn.setTrack(editorTracks.name(track), editorTracks.syncKeys(track, settings.timing));
    }
    changed.clear();
    handedOver = true;
    SyncFile* sync = settings.syncPath.empty() ? nullptr : SyncFile::find(settings.syncPath);
    if (sync != nullptr)
        sync->hold(drawn);
}

// The text is parsed back and written again. If the result differs, nothing is written, so the
// file is only replaced with text that reads back to itself.
void RocketClient::save() {
    if (settings.syncPath.empty()) {
        rzWarning() << "Rocket: the editor asked to save, but this demo has no sync file" << endl;
        return;
    }
    const SyncTracks saved = editorTracks.toSyncTracks(settings.timing);
    const std::string text = SyncTextWriter::write(saved);
    // Only what the demo will read back is written: a name the format cannot hold stops it.
    SyncTracks check;
    int line = 0;
    std::string reason;
    if (!SyncTracks::parse(text, check, line, reason) || SyncTextWriter::write(check) != text) {
        rzError() << "Rocket: not saved to " << settings.syncPath << ": line " << line
                  << " would not read back (" << reason << ")" << endl;
        return;
    }
    if (!FileReplace::write(settings.syncPath, text, reason)) {
        rzError() << "Rocket: not saved: " << reason << endl;
        return;
    }
    rzDebug() << "Rocket: saved " << saved.names().size() << " tracks to " << settings.syncPath
              << " (comments in it are gone)" << endl;
    // The sync file takes the saved text as read, so that it is not taken again once the editor
    // goes (the editor's later keys stay then).
    SyncFile* sync = SyncFile::find(settings.syncPath);
    if (sync != nullptr && sync->held()) {
        sync->release();
        sync->poll();
        sync->hold(drawn);
    }
}

// The current row is compared with the row last sent or set by a seek. While paused the row does
// not move, so nothing is sent.
void RocketClient::reportRow() {
    const uint32_t row = settings.timing.rowAt(playback.musicMs());
    if (rowReported && row == reportedRow)
        return;
    unsent += rocket::setRow(row);
    reportedRow = row;
    rowReported = true;
}

// Sending stops at the first call that takes nothing or fails. The remaining bytes stay in unsent
// for a later frame, where serve counts them against mostUnsent.
void RocketClient::flush() {
    while (!unsent.empty()) {
        std::string reason;
        const long sent = link.send(unsent.data(), unsent.size(), reason);
        if (sent <= 0)
            return;
        unsent.erase(0, static_cast<size_t>(sent));
    }
}

// unsent is cleared so that a half-sent greeting or request never reaches the next connection.
// Only the first failure in a run is logged; awaitGreeting clears failureLogged once an editor
// answers.
void RocketClient::connectFailed(uint32_t now, const std::string& reason) {
    link.close();
    unsent.clear();
    stage = Stage::Waiting;
    nextAttempt = now + retryMs;
    if (failureLogged)
        return;
    failureLogged = true;
    rzWarning() << "Rocket: no editor at " << address() << " (" << reason << ")" << playsOn << endl;
}

// handedOver is cleared after the release so that the next connection starts with a full hand-over
// of every track.
void RocketClient::drop(uint32_t now, const std::string& line) {
    rzWarning() << line << endl;
    link.close();
    unsent.clear();
    reader.clear();
    stage = Stage::Waiting;
    nextAttempt = now + retryMs;
    // Said once: the tries that follow are quiet until an editor answers again.
    failureLogged = true;
    SyncFile* sync = settings.syncPath.empty() ? nullptr : SyncFile::find(settings.syncPath);
    if (sync != nullptr && handedOver)
        sync->release();
    handedOver = false;
}
