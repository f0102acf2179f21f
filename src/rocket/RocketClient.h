// RocketClient: the demo's link to the Rocket sync tracker's editor (--rocket). Polled once a
// frame, before the scene draws; never blocks: connecting, reading and writing all return at
// once. It only connects out.
//
// Connected (the editor answers "hello, demo!" to "hello, synctracker!"), it asks for the demo's
// tracks with GET_TRACK in a fixed order: the sync file's tracks in alphabetical order, then the
// names the demo reads that the file lacks, in the order first read (asked for as they appear).
// From then on the editor holds the tracks: its keys (rows turned into music time by the demo's
// bpm and rows a beat, RowTiming) replace the file's, and the demo draws them from the frame after
// they arrive; a track the editor has no keys for gives the demo's fallback. The file is not
// read while the editor is connected (SyncFile::hold).
//   SET_ROW   seeks the music as the seek keys do; a row past the demo's last frame seeks to that
//             frame (so scrolling the editor past the end does not end the demo).
//   PAUSE     pauses and resumes as Space does. Paused, the demo shows the start of the
//             editor's row.
//   SAVE_TRACKS writes the editor's tracks into the demo's own sync file, whole (FileReplace),
//             in the text format, values bit for bit; the file's comments are lost.
// The demo sends SET_ROW whenever the row it shows changes and the editor did not ask for it:
// every row while playing, and a seek made with the keys while paused.
//
// The editor's input is checked (RocketCommandReader, and here: a track never asked for, a row
// whose time is past one day, more than 100000 keys in a track, a command begun and not finished
// within 2 s, a connection that is not an editor's). Each ends the connection with one log line;
// the demo plays on with the last values. Neither can an editor hold a frame up: at most 64 KiB
// is read a frame, the rest waits for the next. With no editor, or once it goes away, the demo
// plays on with the last values, says so once, and tries again every second. The editor's host
// is looked up once, when the client is made; a name that cannot be found leaves the link off
// (one line). Track names over 255 bytes are not asked for (logged once).
//
// Owned by playDemo; one thread, the main loop's.
//
//     RocketClient editor(settings, playback);    // connects on the first poll
//     scenehandler->setFrameStart([&] { editor.poll(); });
#pragma once

#include "RocketCommands.h"
#include "RocketTracks.h"
#include "RowTiming.h"
#include "TcpLink.h"

#include <cstdint>
#include <set>
#include <string>

struct RocketSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 1338;
    RowTiming timing;
    std::string syncPath; // the demo's own sync file ("" for none)
    unsigned lastMs = 0;  // the demo's last frame (0: no end)
};

class RocketClient {
public:
    // What the editor moves: the demo's music clock, as its keys move it.
    class Playback {
    public:
        virtual ~Playback() {}
        virtual unsigned musicMs() = 0;
        virtual bool paused() = 0;
        virtual void seek(unsigned musicMs) = 0;
        virtual void setPaused(bool pause) = 0;
    };
    using TickSource = uint32_t (*)();

    static constexpr uint32_t retryMs = 1000;
    static constexpr uint32_t connectTimeoutMs = 3000; // connecting and the greeting
    static constexpr uint32_t unfinishedCommandMs = 2000;
    static constexpr size_t readPerFrame = 64 * 1024;
    static constexpr size_t mostKeysPerTrack = 100000;
    static constexpr size_t longestName = 255;
    // The demo's own commands waiting beyond this mean the editor reads nothing.
    static constexpr size_t mostUnsent = 64 * 1024;

    // ticks: a millisecond counter (SDL_GetTicks in the demo).
    RocketClient(const RocketSettings& settings, Playback& playback, TickSource ticks);
    // Gives the file back to its live reload.
    ~RocketClient();
    RocketClient(const RocketClient&) = delete;
    RocketClient& operator=(const RocketClient&) = delete;

    void poll();
    bool connected() const { return stage == Stage::Serving; }
    // The tracks as the editor numbers them (asked for in this order).
    const RocketTracks& tracks() const { return editorTracks; }
    std::string address() const;

private:
    enum class Stage { Off, Waiting, Connecting, Greeting, Serving };

    void noteTrackNames();
    void ask(const std::string& name);
    void startConnecting(uint32_t now);
    void awaitGreeting(uint32_t now);
    void serve(uint32_t now);
    // Reads what the frame may; ended, with the reason, when the connection ended.
    void readInput(bool& ended, std::string& reason);
    // Applies one command; false with the fault when it is not acceptable.
    bool apply(const RocketCommand& command, std::string& fault);
    void save();
    void hand();
    void reportRow();
    void flush();
    void connectFailed(uint32_t now, const std::string& reason);
    void drop(uint32_t now, const std::string& line);

    RocketSettings settings;
    Playback& playback;
    TickSource ticks;

    TcpLink link;
    Stage stage = Stage::Waiting;
    uint32_t nextAttempt = 0;
    uint32_t stageStarted = 0;
    bool failureLogged = false;
    std::string greeting;
    RocketCommandReader reader;
    uint32_t unfinishedSince = 0;
    std::string unsent;

    RocketTracks editorTracks;
    std::set<std::string> refusedNames;
    size_t namesReadSeen = 0;
    bool fileNamesTaken = false;
    SyncTracks drawn;         // editorTracks in the demo's time, as handed to the sync file
    std::set<size_t> changed; // tracks whose keys changed since the last hand-over
    bool handedOver = false;  // whether the sync file holds the editor's tracks yet
    uint32_t pendingRow = 0;
    bool seekPending = false;
    uint32_t reportedRow = 0;
    bool rowReported = false;
};
