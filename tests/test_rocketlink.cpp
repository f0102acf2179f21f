// The demo's link to the Rocket editor: the commands as bytes (each fault an editor can send),
// the demo's command line, and the client against an editor made here on a real loopback
// socket: the greeting, the tracks asked in their order, keys reaching the values the demo reads,
// seeks, pauses, rows sent back, saving the sync file, an editor that goes and comes back, and
// the hostile inputs, each ending the connection with one log line while the demo plays on.
#include "DemoArguments.h"
#include "LogCapture.h"
#include "RocketClient.h"
#include "RocketCommands.h"
#include "SyncFile.h"
#include "SyncPolling.h"
#include "SyncTracks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string u32(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

std::string setKey(uint32_t track, uint32_t row, float value, int way) {
    return std::string(1, '\0') + u32(track) + u32(row) + floatBits(value) + char(way);
}

std::string deleteKey(uint32_t track, uint32_t row) {
    return std::string(1, '\1') + u32(track) + u32(row);
}

std::string setRow(uint32_t row) {
    return std::string(1, '\3') + u32(row);
}

std::string pause(int flag) {
    return std::string(1, '\4') + char(flag);
}

const std::string saveTracks(1, '\5');

std::string getTrack(const std::string& name) {
    return std::string(1, '\2') + u32(static_cast<uint32_t>(name.size())) + name;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The client's clock, moved by the tests.
uint32_t fakeNow = 5000;
uint32_t fakeTicks() {
    return fakeNow;
}

// The demo's clock as the main loop keeps it.
struct TestPlayback : RocketClient::Playback {
    unsigned ms = 0;
    bool isPaused = false;
    std::vector<unsigned> seeks;
    unsigned musicMs() override { return ms; }
    bool paused() override { return isPaused; }
    void seek(unsigned to) override {
        ms = to;
        seeks.push_back(to);
    }
    void setPaused(bool pause) override { isPaused = pause; }
};

// An editor's end of the socket: listens on a free loopback port, accepts the demo, reads and
// writes with a deadline while the demo's frames go on (pump).
class TestEditor {
public:
    TestEditor() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 4), 0);
        socklen_t size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~TestEditor() {
        hangUp();
        ::close(listener);
    }

    // Waits for the demo to connect, running frames; false after 5 s.
    bool accept(const std::function<void()>& frame) {
        for (auto until = deadline(); std::chrono::steady_clock::now() < until;) {
            frame();
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 1) == 1) {
                hangUp();
                demo = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                return demo >= 0;
            }
        }
        return false;
    }
    // Whether the demo connects within the frames frame runs for ms of real time.
    bool connectsWithin(int ms, const std::function<void()>& frame) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            frame();
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 1) == 1)
                return true;
        }
        return false;
    }
    // Exactly count bytes from the demo, running frames; what came when 5 s pass or it closed.
    std::string read(size_t count, const std::function<void()>& frame) {
        std::string got;
        for (auto until = deadline();
             got.size() < count && std::chrono::steady_clock::now() < until;) {
            frame();
            pollfd ready{demo, POLLIN, 0};
            if (::poll(&ready, 1, 1) != 1)
                continue;
            char bytes[4096];
            const ssize_t n = ::recv(demo, bytes, std::min(sizeof bytes, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(bytes, static_cast<size_t>(n));
        }
        return got;
    }
    // Whether the demo closed the connection (within 5 s of frames); what it sent meanwhile is
    // skipped.
    bool closedByDemo(const std::function<void()>& frame) {
        for (auto until = deadline(); std::chrono::steady_clock::now() < until;) {
            frame();
            pollfd ready{demo, POLLIN, 0};
            if (::poll(&ready, 1, 1) != 1)
                continue;
            char bytes[4096];
            const ssize_t n = ::recv(demo, bytes, sizeof bytes, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(demo, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What of bytes the connection takes now without waiting.
    size_t sendSome(const std::string& bytes) {
        const ssize_t sent = ::send(demo, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return sent > 0 ? static_cast<size_t>(sent) : 0;
    }
    void hangUp() {
        if (demo >= 0)
            ::close(demo);
        demo = -1;
    }

    uint16_t port = 0;

private:
    static std::chrono::steady_clock::time_point deadline() {
        return std::chrono::steady_clock::now() + std::chrono::seconds(5);
    }
    int listener = -1;
    int demo = -1;
};

// A demo with a sync file of two tracks that also reads a track the file lacks, linked to an
// editor made here.
struct Session {
    TempDir dir{"rocket"};
    std::string syncPath = dir.path("demo.sync");
    std::unique_ptr<SyncFile> sync;
    TestPlayback playback;
    TestEditor editor;
    std::unique_ptr<RocketClient> client;

    Session() {
        writeFile(syncPath, "[zoom]\n0 2 step\n[fade]\n0 1 step\n");
        sync.reset(new SyncFile(syncPath));
        sync->value("glow", 0, 0); // read by the demo, not in the file
        sync->value("fade", 0, 0);
        RocketSettings settings;
        settings.port = editor.port;
        settings.syncPath = syncPath;
        settings.lastMs = 24000;
        client.reset(new RocketClient(settings, playback, fakeTicks));
    }
    // One frame of the demo.
    std::function<void()> frame() {
        return [this] {
            sync->poll();
            client->poll();
        };
    }
    // Connects and answers the greeting; what the demo asked then.
    std::string greet(size_t expectedAsks) {
        if (!editor.accept(frame()))
            return "no connection";
        const std::string hello = editor.read(19, frame());
        if (hello != "hello, synctracker!")
            return "greeted with " + hello;
        editor.send("hello, demo!");
        return editor.read(expectedAsks, frame());
    }
    // Frames until the condition holds (5 s at most).
    bool framesUntil(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < until;) {
            frame()();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

const std::string firstAsks = getTrack("fade") + getTrack("zoom") + getTrack("glow");

} // namespace

TEST(RocketCommands, CommandsSplitAnywhereComeOutWhole) {
    const std::string stream =
        setKey(1, 2, 0.5f, 3) + deleteKey(1, 2) + setRow(70000) + pause(1) + pause(0) + saveTracks;
    RocketCommandReader reader;
    std::vector<RocketCommand> commands;
    for (char byte : stream) {
        reader.add(&byte, 1);
        RocketCommand command;
        while (reader.next(command))
            commands.push_back(command);
    }
    ASSERT_FALSE(reader.failed()) << reader.fault();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].command, rocket::SetKey);
    EXPECT_EQ(commands[0].track, 1u);
    EXPECT_EQ(commands[0].row, 2u);
    EXPECT_EQ(commands[0].value, 0.5f);
    EXPECT_EQ(commands[0].way, SyncInterpolation::Ramp);
    EXPECT_EQ(commands[1].command, rocket::DeleteKey);
    EXPECT_EQ(commands[2].row, 70000u);
    EXPECT_TRUE(commands[3].pause);
    EXPECT_FALSE(commands[4].pause);
    EXPECT_EQ(commands[5].command, rocket::SaveTracks);
    EXPECT_EQ(reader.pending(), 0u);
    reader.add("\0\0\0", 3);
    RocketCommand command;
    EXPECT_FALSE(reader.next(command));
    EXPECT_EQ(reader.pending(), 3u);
    EXPECT_EQ(reader.pendingCommandSize(), 14u);
    EXPECT_EQ(rocket::getTrack("fade"), getTrack("fade"));
    EXPECT_EQ(rocket::setRow(258), setRow(258));
}

TEST(RocketCommands, WhatNoEditorSendsIsRefused) {
    const struct {
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"\x09", "the unknown command 9"},
        {"\xff", "the unknown command 255"},
        {std::string(1, '\2') + u32(0xFFFFFFFF),
         "a track request (command 2), which only a demo sends"},
        {setKey(0, 0, NAN, 0), "a key whose value is not a finite number within ±3e38"},
        {setKey(0, 0, INFINITY, 0), "a key whose value is not a finite number within ±3e38"},
        {setKey(0, 0, -3.1e38f, 0), "a key whose value is not a finite number within ±3e38"},
        {setKey(0, 0, 1, 4), "a key of interpolation 4 (0 to 3)"},
        {pause(2), "a pause flag of 2 (0 or 1)"},
    };
    for (const auto& c : cases) {
        RocketCommandReader reader;
        reader.add(c.bytes.data(), c.bytes.size());
        RocketCommand command;
        EXPECT_FALSE(reader.next(command)) << c.fault;
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.fault(), c.fault);
    }
}

TEST(DemoArguments, RocketTakesAnOptionalAddress) {
    const struct {
        std::vector<const char*> words;
        bool ok;
        bool rocket;
        const char* host;
        uint16_t port;
        const char* error;
    } cases[] = {
        {{}, true, false, "127.0.0.1", 1338, ""},
        {{"--rocket"}, true, true, "127.0.0.1", 1338, ""},
        {{"--rocket", "10.0.0.2:1400"}, true, true, "10.0.0.2", 1400, ""},
        {{"--rocket", "studio"}, true, true, "studio", 1338, ""},
        {{"--rocket=[::1]:2000"}, true, true, "::1", 2000, ""},
        {{"--rocket", "[::1]"}, true, true, "::1", 1338, ""},
        {{"--rocket", "--help"}, true, true, "127.0.0.1", 1338, ""},
        {{"--rocket", "host:0"}, false, true, "", 0, "\"0\" is not a port from 1 to 65535"},
        {{"--rocket", "host:65536"}, false, true, "", 0, "\"65536\" is not a port from 1 to 65535"},
        {{"--rocket", "host:"}, false, true, "", 0, "\"-\" is not a port from 1 to 65535"},
        {{"--rocket", ":1338"}, false, true, "", 0, "\":1338\" names no host"},
        {{"--rocket", "::1"},
         false,
         true,
         "",
         0,
         "\"::1\": an IPv6 address goes in brackets, [::1]:1338"},
        {{"--fast"}, false, false, "", 0, "unknown argument \"--fast\""},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"tirv-nextdemo"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        DemoArguments arguments;
        std::string error;
        EXPECT_EQ(arguments.parse(static_cast<int>(argv.size()), argv.data(), error), c.ok)
            << error;
        EXPECT_EQ(arguments.rocket, c.rocket);
        EXPECT_EQ(error, c.error);
        if (c.ok) {
            EXPECT_EQ(arguments.host, c.host);
            EXPECT_EQ(arguments.port, c.port);
        }
    }
}

// While an editor holds the tracks the file's edits wait; released, the next poll takes them.
// The names the demo reads are noted in order, once each, and the file is found by its path.
TEST(SyncFile, HeldTracksKeepTheFileOutUntilReleased) {
    TempDir dir("rocket");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 2 step\n");
    SyncFile sync(path);
    EXPECT_EQ(SyncFile::find(path), &sync);
    EXPECT_EQ(SyncFile::find(dir.path("other.sync")), nullptr);
    SyncTracks edited;
    edited.setTrack("fade", {{0, 0.5f, SyncInterpolation::Step}});
    sync.hold(edited);
    EXPECT_EQ(sync.value("fade", 0, -1), 0.5f);
    EXPECT_EQ(sync.value("zoom", 0, -1), -1.0f);
    writeFile(path, "[zoom]\n0 3 step\n");
    EXPECT_FALSE(sync.poll());
    EXPECT_EQ(sync.value("fade", 0, -1), 0.5f) << "the file waits while held";
    sync.release();
    EXPECT_EQ(sync.value("fade", 0, -1), 0.5f) << "released, the editor's values stay until...";
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.value("zoom", 0, -1), 3.0f) << "...the file's edit is taken";
    EXPECT_EQ(sync.namesRead(), (std::vector<std::string>{"fade", "zoom"}));
    {
        SyncFile gone(dir.path("gone.sync"));
    }
    EXPECT_EQ(SyncFile::find(dir.path("gone.sync")), nullptr);
}

// A whole editing run against the link: the tracks asked in their fixed order, keys set and
// deleted reaching the values the demo reads, a seek and a pause from the editor, the rows the
// demo sends back, a track the demo starts reading later, and a save.
TEST(RocketClient, AWholeEditingRun) {
    LogCapture log;
    Session session;
    ASSERT_EQ(session.greet(firstAsks.size()), firstAsks) << "the file's tracks alphabetically, "
                                                             "then the one only read";
    // The demo's row, said once after the tracks.
    EXPECT_EQ(session.editor.read(5, session.frame()), setRow(0));
    EXPECT_TRUE(log.contains("Rocket: connected to the editor at 127.0.0.1:" +
                             std::to_string(session.editor.port) + "; asked for 3 tracks\n"));

    // fade: 0 at row 4 ramping to 1 at row 8; glow (not in the file): one key.
    session.editor.send(setKey(0, 4, 0.0f, 3) + setKey(0, 8, 1.0f, 0) + setKey(2, 0, 0.25f, 0));
    ASSERT_TRUE(session.framesUntil([&] { return session.sync->value("glow", 0, -1) == 0.25f; }));
    EXPECT_EQ(session.sync->value("fade", 750, -1), 0.25f) << "row 6: halfway, squared";
    EXPECT_EQ(session.sync->value("fade", 100, -1), 0.0f);
    EXPECT_EQ(session.sync->value("zoom", 0, -1), -1.0f) << "no keys in the editor: the fallback";
    session.editor.send(deleteKey(2, 0));
    ASSERT_TRUE(session.framesUntil([&] { return session.sync->value("glow", 0, -1) == -1.0f; }));

    // The editor seeks and pauses: the row it asked for is not sent back to it.
    session.editor.send(setRow(16) + pause(1));
    ASSERT_TRUE(session.framesUntil([&] { return session.playback.isPaused; }));
    EXPECT_EQ(session.playback.ms, 2000u);
    // A seek past the demo's end lands on its last frame.
    session.editor.send(setRow(900));
    ASSERT_TRUE(session.framesUntil([&] { return session.playback.ms == 24000; }));
    // The demo moves on its own (played, or sought with its keys): its rows go to the editor.
    session.playback.ms = 3000;
    EXPECT_EQ(session.editor.read(5, session.frame()), setRow(24));
    session.editor.send(pause(0));
    ASSERT_TRUE(session.framesUntil([&] { return !session.playback.isPaused; }));

    // A name the demo reads from now on is asked for at once, as track 3.
    session.sync->value("late", 0, 0);
    EXPECT_EQ(session.editor.read(getTrack("late").size(), session.frame()), getTrack("late"));
    session.editor.send(setKey(3, 2, 7.5f, 1));
    ASSERT_TRUE(session.framesUntil([&] { return session.sync->value("late", 0, 0) == 7.5f; }));

    session.editor.send(saveTracks);
    ASSERT_TRUE(session.framesUntil([&] { return log.contains("Rocket: saved"); }));
    EXPECT_EQ(readFile(session.syncPath),
              "# Sync tracks: [name], then per key: seconds of music, value, and step, linear, "
              "smooth or ramp\n"
              "\n[fade]\n"
              "0.5       0               ramp\n"
              "1         1               step\n"
              "\n[late]\n"
              "0.25      7.5             linear\n");
    EXPECT_TRUE(log.contains("Rocket: saved 2 tracks to " + session.syncPath +
                             " (comments in it are gone)\n"));
    // The sync file takes the editor's values, not the file's, while the editor is there.
    writeFile(session.syncPath, "[fade]\n0 9 step\n");
    for (int i = 0; i < 5; ++i)
        session.frame()();
    EXPECT_EQ(session.sync->value("fade", 1000, -1), 1.0f);
}

// The editor goes: the demo keeps the last values, says so once, tries again every second
// (quietly) and asks for its tracks again when an editor is back.
TEST(RocketClient, AnEditorThatGoesAndComesBack) {
    LogCapture log;
    Session session;
    ASSERT_EQ(session.greet(firstAsks.size()), firstAsks);
    session.editor.send(setKey(0, 0, 0.5f, 0));
    ASSERT_TRUE(session.framesUntil([&] { return session.sync->value("fade", 0, -1) == 0.5f; }));
    session.editor.hangUp();
    ASSERT_TRUE(session.framesUntil([&] { return log.contains("Rocket: lost the editor"); }));
    // Closed, or reset when the editor left unread rows behind.
    const std::string line = log.lines().back();
    const std::string start =
        "Rocket: lost the editor at 127.0.0.1:" + std::to_string(session.editor.port) + " (";
    const std::string end = "); the demo plays on and tries again every second";
    EXPECT_EQ(line.substr(0, start.size()), start) << line;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
    EXPECT_EQ(session.sync->value("fade", 0, -1), 0.5f) << "the last values stay";
    EXPECT_FALSE(session.editor.connectsWithin(300, session.frame()))
        << "no new try before a second";
    fakeNow += 1000;
    const size_t linesBefore = log.lines().size();
    ASSERT_EQ(session.greet(firstAsks.size()), firstAsks);
    EXPECT_EQ(log.lines().size(), linesBefore + 1) << log.text();
    session.editor.send(setKey(0, 0, 0.75f, 0));
    ASSERT_TRUE(session.framesUntil([&] { return session.sync->value("fade", 0, -1) == 0.75f; }));
}

// With no editor at all the demo plays on, says so once however often it tries.
TEST(RocketClient, NoEditorIsSaidOnce) {
    LogCapture log;
    TestPlayback playback;
    RocketSettings settings;
    {
        TestEditor closed; // a port that was free a moment ago
        settings.port = closed.port;
    }
    RocketClient client(settings, playback, fakeTicks);
    for (int i = 0; i < 5; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        client.poll();
        fakeNow += 1000;
    }
    EXPECT_EQ(log.text(), "Rocket: no editor at 127.0.0.1:" + std::to_string(settings.port) +
                              " (Connection refused); the demo plays on and tries again every "
                              "second\n");
    EXPECT_FALSE(client.connected());
}

// Every hostile input ends the connection with one line naming it; the demo's values stay and
// it connects again a second later.
TEST(RocketClient, HostileInputsCloseTheConnectionWithOneLine) {
    const struct {
        std::string bytes;
        uint32_t waitMs; // of the demo's clock, after the bytes
        std::string line;
    } cases[] = {
        {"\x07", 0, "it sent the unknown command 7"},
        {std::string(1, '\2') + u32(0xFFFFFFF0) + "name", 0,
         "it sent a track request (command 2), which only a demo sends"},
        {setKey(3, 0, 1, 0), 0,
         "it sent a key for track 3, which the demo never asked for (it asked for 3)"},
        {setKey(0, 0xFFFFFFFF, 1, 0), 0,
         "it sent row 4294967295, past the music (its time is over one day)"},
        {setRow(691201), 0, "it sent row 691201, past the music (its time is over one day)"},
        {setKey(0, 0, NAN, 0), 0, "it sent a key whose value is not a finite number within ±3e38"},
        {setKey(0, 0, -INFINITY, 1), 0,
         "it sent a key whose value is not a finite number within ±3e38"},
        {setKey(0, 0, 1, 9), 0, "it sent a key of interpolation 9 (0 to 3)"},
        {pause(7), 0, "it sent a pause flag of 7 (0 or 1)"},
        {setKey(0, 4, 1, 0).substr(0, 6), 2000,
         "it sent 6 of the 14 bytes of a command and nothing more for 2 s"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Session session;
        ASSERT_EQ(session.greet(firstAsks.size()), firstAsks) << c.line;
        session.editor.send(setKey(1, 0, 3.0f, 0));
        ASSERT_TRUE(
            session.framesUntil([&] { return session.sync->value("zoom", 0, -1) == 3.0f; }));
        const size_t linesBefore = log.lines().size();
        session.editor.send(c.bytes);
        if (c.waitMs != 0) {
            // Frames while the bytes arrive and wait; the demo's clock stands still meanwhile.
            for (int i = 0; i < 50; ++i) {
                session.frame()();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_TRUE(log.lines().size() == linesBefore) << "not closed before the wait";
            fakeNow += c.waitMs;
        }
        EXPECT_TRUE(session.editor.closedByDemo(session.frame())) << c.line;
        ASSERT_EQ(log.lines().size(), linesBefore + 1) << log.text();
        EXPECT_EQ(log.lines().back(), "Rocket: closed the connection to the editor at 127.0.0.1:" +
                                          std::to_string(session.editor.port) + ": " + c.line +
                                          "; the demo plays on and tries again every second")
            << c.line;
        EXPECT_EQ(session.sync->value("zoom", 0, -1), 3.0f) << "the values stay: " << c.line;
        fakeNow += 1000;
        EXPECT_EQ(session.greet(firstAsks.size()), firstAsks) << "back after a second: " << c.line;
    }
}

// An editor that floods the demo holds no frame up: a frame takes at most 64 KiB of it.
TEST(RocketClient, AFrameReadsAtMost64KiB) {
    Session session;
    ASSERT_EQ(session.greet(firstAsks.size()), firstAsks);
    std::string flood;
    for (uint32_t row = 0; row < 12000; ++row)
        flood += setKey(0, row, static_cast<float>(row), 1);
    // As much as the sockets hold before the demo's next frame (over 64 KiB on loopback).
    size_t sent = 0;
    for (int i = 0; i < 50; ++i) {
        sent += session.editor.sendSome(flood.substr(sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(sent, 64u * 1024 + 14) << "the sockets hold too little to show the bound";
    session.frame()();
    const size_t firstFrame = session.client->tracks().keyCount(0);
    EXPECT_EQ(firstFrame, 64u * 1024 / 14);
    ASSERT_TRUE(session.framesUntil([&] {
        sent += session.editor.sendSome(flood.substr(sent));
        return session.client->tracks().keyCount(0) == 12000;
    }));
    EXPECT_EQ(session.sync->value("fade", session.client->tracks().keyCount(0) * 125 - 125, -1),
              11999.0f);
}
