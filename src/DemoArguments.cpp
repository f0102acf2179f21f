/*
 * Turns the demo's command line into the DemoArguments fields. parse walks the words after the
 * program name, sets help or rocket, and hands any address to parseAddress. parseAddress writes
 * host and port only once the whole text checks out, and keeps the default port when none is
 * given. Either function stops at the first bad word with a readable reason in error.
 */
#include "DemoArguments.h"

#include <cstdlib>

bool DemoArguments::parseAddress(const std::string& text, std::string& host, uint16_t& port,
                                 std::string& error) {
    std::string name = text, number;
    // Bracket form: "[::1]:1338" has close 4, giving name "::1" and number "1338". For "[::1]" the
    // number stays empty and the port keeps its value.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
            error = "\"" + text + "\" is not [IPv6 address] or [IPv6 address]:PORT";
            return false;
        }
        name = text.substr(1, close - 1);
        number = close + 1 < text.size() ? text.substr(close + 2) : "";
        // A bare trailing colon, as in "[::1]:", becomes "-" so the port check rejects it instead
        // of keeping the default.
        if (close + 1 < text.size() && number.empty())
            number = "-";
    } else {
        const size_t colon = text.rfind(':');
        // More than one colon outside brackets means an unbracketed IPv6 address, because rfind
        // and find then disagree.
        if (colon != std::string::npos && text.find(':') != colon) {
            error = "\"" + text + "\": an IPv6 address goes in brackets, [::1]:1338";
            return false;
        }
        if (colon != std::string::npos) {
            name = text.substr(0, colon);
            // "host:" likewise yields "-" so it fails as a port.
            number = colon + 1 < text.size() ? text.substr(colon + 1) : "-";
        }
    }
    if (name.empty()) {
        error = "\"" + text + "\" names no host";
        return false;
    }
    if (!number.empty()) {
        char* end = nullptr;
        const long value = std::strtol(number.c_str(), &end, 10);
        // strtol would skip leading spaces and take a sign, so the first character must be a digit
        // and end must reach the string's end. "12ab", "0" and "70000" all fail.
        if (*end != '\0' || number[0] < '0' || number[0] > '9' || value < 1 || value > 65535) {
            error = "\"" + number + "\" is not a port from 1 to 65535";
            return false;
        }
        port = static_cast<uint16_t>(value);
    }
    host = name;
    return true;
}

bool DemoArguments::parse(int argc, const char* const* argv, std::string& error) {
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--rocket") {
            rocket = true;
            // The address is optional: the next word is it unless it is an option.
            if (i + 1 < argc && argv[i + 1][0] != '-' &&
                !parseAddress(argv[++i], host, port, error))
                return false;
        } else if (argument.compare(0, 9, "--rocket=") == 0) {
            rocket = true;
            // Skips "--rocket=". An empty value then fails as naming no host.
            if (!parseAddress(argument.substr(9), host, port, error))
                return false;
        } else {
            error = "unknown argument \"" + argument + "\"";
            return false;
        }
    }
    return true;
}

std::string DemoArguments::usage(const std::string& program) {
    return "usage: " + program +
           " [--rocket [HOST:PORT]]\n"
           "  --rocket   edit the sync tracks live from a Rocket editor (default 127.0.0.1:1338)\n";
}
