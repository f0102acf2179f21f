// DemoArguments: the command line of a demo made with tirv_add_demo.
//
//     tirv-nextdemo                           plays the demo
//     tirv-nextdemo --rocket                  ... and edits its sync tracks live from the Rocket
//     tirv-nextdemo --rocket HOST:PORT          editor at 127.0.0.1:1338, or at HOST:PORT (HOST a
//     tirv-nextdemo --rocket=HOST[:PORT]        name, an IPv4 address or [an IPv6 one]; PORT
//                                               1338 when left out)
//     tirv-nextdemo --help                    the usage
//
// A plain value; parse refuses anything else with the reason.
#pragma once

#include <cstdint>
#include <string>

struct DemoArguments {
    bool rocket = false;
    std::string host = "127.0.0.1";
    uint16_t port = 1338;
    bool help = false;

    // False, with the reason in error, for arguments the demo does not take.
    bool parse(int argc, const char* const* argv, std::string& error);
    // Splits "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT" into host and port.
    static bool parseAddress(const std::string& text, std::string& host, uint16_t& port,
                             std::string& error);
    static std::string usage(const std::string& program);
};
