// tirv-sync: moves sync tracks between TIRV's text format and the Rocket editor's files.
#include "SyncConverter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Also printed after every refusal, below the reason.
const char* const usage =
    "usage: tirv-sync COMMAND FROM TO --bpm BPM --rows-per-beat ROWS [--snap] [--rows N]\n"
    "  to-rocket   FROM.sync TO.rocket   the sync text as the Rocket editor's document\n"
    "  from-rocket FROM.rocket TO.sync   an editor's document as sync text\n"
    "  to-tracks   FROM.sync BASE        the player's files, BASE_<track>.track\n"
    "  from-tracks BASE TO.sync          every BASE_*.track as sync text\n"
    "  --bpm, --rows-per-beat   the demo's tempo and rows a beat (its DemoDescription's)\n"
    "  --snap      move keys that lie between rows to the nearest row (else refused)\n"
    "  --rows N    the document's rows (default: to the bar after the last key)\n";

// Exit status 2 marks a usage error; 1 is kept for a failed conversion.
int refuse(const std::string& reason) {
    std::fprintf(stderr, "tirv-sync: %s\n%s", reason.c_str(), usage);
    return 2;
}

bool readNumber(const char* text, double& number) {
    char* end = nullptr;
    number = std::strtod(text, &end);
    // Rejects empty text and any trailing characters, so "120" passes while "120bpm" and "" fail.
    return *text != '\0' && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 4)
        return refuse("a command, what to convert and where to");
    const std::string command = argv[1], from = argv[2], to = argv[3];
    // Zero means "not given", which is possible because every supplied number must be above 0.
    double bpm = 0, rowsPerBeat = 0, rows = 0;
    SyncConversion how;
    // Options are read from argv[4] on; the command, source and destination are always the first
    // three arguments.
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        const bool valued = option == "--bpm" || option == "--rows-per-beat" || option == "--rows";
        if (option == "--snap") {
            how.snap = true;
        } else if (!valued) {
            return refuse("unknown option " + option);
        } else if (i + 1 >= argc) {
            return refuse(option + " needs a number");
        } else {
            double number = 0;
            if (!readNumber(argv[++i], number) || number <= 0)
                return refuse(option + " needs a number above 0, not \"" + argv[i] + "\"");
            (option == "--bpm" ? bpm : option == "--rows" ? rows : rowsPerBeat) = number;
        }
    }
    if (bpm == 0 || rowsPerBeat == 0)
        return refuse("--bpm and --rows-per-beat are the demo's: give both");
    // Whole-number check by round trip: 4.5 becomes 4 and is refused, while 4.0 stays 4 and
    // passes.
    if (rowsPerBeat != static_cast<unsigned>(rowsPerBeat) || rows != static_cast<uint32_t>(rows))
        return refuse("--rows-per-beat and --rows are whole numbers");
    std::string error;
    if (!how.timing.set(bpm, static_cast<unsigned>(rowsPerBeat), error))
        return refuse(error);
    // A --rows left at 0 keeps SyncConversion's default of ending at the bar after the last key.
    how.rows = static_cast<uint32_t>(rows);
    bool done = false;
    // The command is checked only after the options and timing are valid, so a bad option is
    // reported before an unknown command.
    if (command == "to-rocket")
        done = SyncConverter::syncToRocket(from, to, how, error);
    else if (command == "from-rocket")
        done = SyncConverter::rocketToSync(from, to, how, error);
    else if (command == "to-tracks")
        done = SyncConverter::syncToTracks(from, to, how, error);
    else if (command == "from-tracks")
        done = SyncConverter::tracksToSync(from, to, how, error);
    else
        return refuse("unknown command " + command);
    if (!done) {
        std::fprintf(stderr, "tirv-sync: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
