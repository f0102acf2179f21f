/*
 * Runs a throwaway PulseAudio or PipeWire sound server for the sound tests, confined to a fresh
 * /tmp folder that its processes use as home, runtime and config paths. start makes the folder,
 * launches the chosen server processes through spawn and waits for their sockets. It then adds a
 * parec listener on the null sink's monitor, points this process's PULSE_SERVER at the server and
 * waits until the sink's latency falls. processes holds every child in start order and servers
 * only those that stall and resume pause. kill and stop end the children newest first, and stop
 * also deletes the folder.
 */
#include "PrivateSoundServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Asks the shell's command -v; true only when it exits with status 0.
bool onPath(const std::string& program) {
    std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Probes a Unix socket by connecting and closing at once; snprintf cuts a path longer than
// sun_path.
bool canConnect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// Gives the child timeoutMs to exit, checking every 10 ms without blocking (3000 ms means 300
// checks), then sends SIGKILL and reaps it.
void waitFor(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return;
        usleep(10 * 1000);
    }
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

PrivateSoundServer::~PrivateSoundServer() {
    stop();
}

std::string PrivateSoundServer::address() const {
    return "unix:" + socketPath;
}

bool PrivateSoundServer::start() {
    // mkdtemp replaces the XXXXXX in place, so the array must be writable.
    char pattern[] = "/tmp/tirv-soundserver-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        why = "no temporary folder";
        return false;
    }
    dir = made;
    bool started = kind == Kind::PulseAudio ? startPulseAudio() : startPipeWire();
    if (!started) {
        stop();
        return false;
    }
    // An idle null sink renders two seconds of silence ahead, which a new stream then has to wait
    // for; a low-latency listener on its monitor keeps it as awake as a desktop's sound card.
    processes.push_back(spawn({"parec", "--server=" + address(), "--device=nullsink.monitor",
                               "--latency-msec=10", "--raw", "/dev/null"}));
    // spawn removes PULSE_SERVER in each child and parec gets --server itself, so only this
    // process and its later clients follow this setting.
    setenv("PULSE_SERVER", address().c_str(), 1);
    // Clients keep their runtime files here too; left to itself libpulse makes a /tmp/pulse-*
    // folder that outlives the test.
    setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
    // The two seconds it rendered ahead before the listener came must play out first.
    for (int waited = 0; waited < 5000; waited += 100) {
        // Checks every 100 ms for up to 5 s; only the first "Latency: " in pactl's output is read,
        // and pactl reports microseconds, so 50000 is 50 ms.
        std::string sinks = pactl("list sinks");
        size_t at = sinks.find("Latency: ");
        if (at != std::string::npos && std::atol(sinks.c_str() + at + 9) < 50000)
            return true;
        usleep(100 * 1000);
    }
    why = "the null sink stays at a latency of seconds";
    stop();
    return false;
}

// The parent gets the child's pid, or -1 when fork fails; the child sets up its environment and
// output, then becomes the command.
pid_t PrivateSoundServer::spawn(const std::vector<std::string>& command) {
    pid_t parent = getpid();
    pid_t child = fork();
    if (child != 0)
        return child;
    // Dies with whoever started it, even when that one crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl ran, the death signal would never come, so the child exits
    // instead of running unwatched.
    if (getppid() != parent)
        _exit(1);
    // All home, runtime and config paths point at the private folder, so the server reads no user
    // state and writes nothing outside it.
    for (const char* name :
         {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME"})
        setenv(name, dir.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/bus").c_str(), 1);
    unsetenv("PULSE_SERVER");
    // Each program's stdout and stderr go to a log in the folder named after it, for example
    // pipewire.out.
    std::string log = dir + "/" + std::filesystem::path(command[0]).filename().string() + ".out";
    FILE* out = std::fopen(log.c_str(), "w");
    if (out != nullptr) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
    }
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; 127 is the shell's status for a command that cannot be run.
    _exit(127);
}

// Tries the socket every 20 ms and, in between, checks each child for an early exit; a dead child
// is dropped from both lists and start fails, pointing at the logs.
bool PrivateSoundServer::waitForSocket(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (canConnect(path))
            return true;
        for (pid_t pid : processes) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                // The function returns right after this erase, so the range-for loop never steps
                // over the changed vector.
                processes.erase(std::find(processes.begin(), processes.end(), pid));
                servers.erase(std::remove(servers.begin(), servers.end(), pid), servers.end());
                why = "a server process exited at start (see " + dir + ")";
                return false;
            }
        }
        usleep(20 * 1000);
    }
    why = "no socket at " + path + " after " + std::to_string(timeoutMs) + " ms";
    return false;
}

bool PrivateSoundServer::startPulseAudio() {
    if (!onPath("pulseaudio")) {
        why = "pulseaudio is not installed";
        return false;
    }
    socketPath = dir + "/native";
    // The server gets an anonymous-auth native socket in the folder and a 44100 Hz stereo s16le
    // null sink as its default.
    std::ofstream(dir + "/default.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socketPath
        << "\nload-module module-null-sink sink_name=nullsink rate=44100 channels=2 "
           "format=s16le\nset-default-sink nullsink\n";
    std::ofstream(dir + "/daemon.conf")
        << "default-sample-rate = 44100\navoid-resampling = yes\nrealtime-scheduling = no\n";
    processes.push_back(
        spawn({"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--system=no",
               "--exit-idle-time=-1", "--disallow-exit=yes",
               "--log-target=file:" + dir + "/pulse.log", "--file=" + dir + "/default.pa"}));
    servers.push_back(processes.back());
    std::ofstream(dir + "/client.conf") << "autospawn = no\n";
    return waitForSocket(socketPath, 10000);
}

bool PrivateSoundServer::startPipeWire() {
    // All four programs are checked before any of them is started.
    for (const char* program : {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"}) {
        if (!onPath(program)) {
            why = std::string(program) + " is not installed";
            return false;
        }
    }
    processes.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + dir + "/bus"}));
    // The order matters: the bus must answer before pipewire starts, and pipewire's socket must
    // exist before wireplumber starts. wireplumber has no socket to wait for, so a fixed
    // one-second pause follows it.
    if (!waitForSocket(dir + "/bus", 5000))
        return false;
    processes.push_back(spawn({"pipewire"}));
    servers.push_back(processes.back());
    if (!waitForSocket(dir + "/pipewire-0", 5000))
        return false;
    processes.push_back(spawn({"wireplumber"}));
    usleep(1000 * 1000);
    processes.push_back(spawn({"pipewire-pulse"}));
    servers.push_back(processes.back());
    // It follows PULSE_RUNTIME_PATH, as PulseAudio does.
    socketPath = dir + "/native";
    if (!waitForSocket(socketPath, 10000))
        return false;
    std::string loaded = pactl("load-module module-null-sink sink_name=nullsink rate=44100 "
                               "channels=2 format=s16le");
    // Empty output counts as failure: pactl's stderr is discarded, and only a successful load
    // prints anything.
    if (loaded.empty()) {
        why = "pipewire-pulse made no null sink";
        return false;
    }
    pactl("set-default-sink nullsink");
    return true;
}

// Runs pactl through the shell against this server, with its address and runtime path set for that
// one command, and returns its stdout. It returns "" when popen fails or pactl prints nothing.
std::string PrivateSoundServer::pactl(const std::string& arguments) const {
    std::string command = "PULSE_SERVER=" + address() + " PULSE_RUNTIME_PATH=" + dir + " pactl " +
                          arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string out;
    std::array<char, 512> chunk{};
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    pclose(pipe);
    return out;
}

// Ends every child at once with SIGKILL, newest first, and reaps each; unlike stop it leaves the
// folder in place.
void PrivateSoundServer::kill() {
    for (auto pid = processes.rbegin(); pid != processes.rend(); ++pid) {
        ::kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
    }
    processes.clear();
    servers.clear();
}

// Pauses only the processes in servers; dbus, wireplumber and parec keep running.
void PrivateSoundServer::stall() {
    for (pid_t pid : servers)
        ::kill(pid, SIGSTOP);
}

void PrivateSoundServer::resume() {
    for (pid_t pid : servers)
        ::kill(pid, SIGCONT);
}

void PrivateSoundServer::stop() {
    resume(); // a stopped process would only see the SIGTERM once continued
    servers.clear();
    // Newest first, so the listener and helpers end before the servers they connect to, and the
    // bus ends last.
    for (auto pid = processes.rbegin(); pid != processes.rend(); ++pid) {
        ::kill(*pid, SIGTERM);
        waitFor(*pid, 3000);
    }
    processes.clear();
    // dir is empty when no folder was made or stop has already run, so stop can be called again,
    // as the destructor does after an explicit stop.
    if (!dir.empty())
        std::filesystem::remove_all(dir);
    dir.clear();
}
