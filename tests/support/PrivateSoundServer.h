// PrivateSoundServer: a sound server of the test's (or benchmark's) own, with no hardware: a
// user-mode PulseAudio daemon (or PipeWire with its pulse server and a private session bus) in a
// fresh folder under /tmp, with its own socket and a null sink "nullsink" as the default sink.
// start() also points this process at it (PULSE_SERVER, and PULSE_RUNTIME_PATH so that clients
// keep their files in its folder: stop clients before the server); stop() ends every process it
// started, by PID, and removes the folder; the destructor stops it too. The daemons are tied to
// this process (they get SIGKILL if it dies), so a crashed test leaves no server running.
//
//   PrivateSoundServer server;
//   ASSERT_TRUE(server.start()) << server.failure();
//   ... SoundSystem picks it ...
//   server.stall();  // the server freezes (SIGSTOP), as in a laptop's suspend
//   server.resume();
//   server.kill(); // the server dies mid-play
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class PrivateSoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };

    explicit PrivateSoundServer(Kind kind = Kind::PulseAudio) : kind(kind) {}
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // False (with the reason in failure()) when the server binaries are missing or it does not
    // answer within a few seconds; then nothing is left running.
    bool start();
    // SIGKILL to every server process: the server dies the way a crash would.
    void kill();
    // SIGSTOP / SIGCONT to the server itself (not to the helpers around it): it keeps its
    // clients' connections but answers nothing and plays nothing until resumed.
    void stall();
    void resume();
    void stop();

    const std::string& failure() const { return why; }
    const std::string& folder() const { return dir; }
    // "unix:<folder>/native", what PULSE_SERVER is set to.
    std::string address() const;
    // Runs pactl against this server; its standard output, or "" on failure.
    std::string pactl(const std::string& arguments) const;

private:
    bool startPulseAudio();
    bool startPipeWire();
    pid_t spawn(const std::vector<std::string>& command);
    bool waitForSocket(const std::string& path, int timeoutMs);

    Kind kind;
    std::string dir;
    std::string socketPath;
    std::string why;
    std::vector<pid_t> processes; // in start order; stopped in reverse
    std::vector<pid_t> servers;   // those of them that serve the clients
};
