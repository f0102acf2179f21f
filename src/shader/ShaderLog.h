// ShaderLog: a driver's compile log read back as messages on the shader author's own lines, for
// the screen and standard error as "FILE:LINE: message". Drivers write their logs differently,
// and each form is read:
//   Mesa                        0:12(5): error: `foo' undeclared
//   NVIDIA                      0(12) : error C1008: undefined variable "foo"
//   ANGLE (WebGL), AMD, Intel   ERROR: 0:12: 'foo' : undeclared identifier
// A line that names no source line (a link error, ANGLE's "0:?") is kept without one; the
// closing count of glslang-based drivers ("ERROR: 2 compilation errors.  No code generated.")
// is dropped. Plain functions; any thread.
//
//     for (const ShaderMessage& message : ShaderLog::parse(log, shift, lines))
//         rzError() << ShaderLog::format("tunnel.frag", message) << endl;
#pragma once

#include <string>
#include <vector>

// What to add to a driver's line number to get the author's line. Mesa's preprocessor counts
// the lines after `#line N` from N while its compiler counts them from N + 1, so a message of
// the preprocessor ("preprocessor error: ...") has a shift of its own.
struct LineShift {
    int compiler = 0;
    int preprocessor = 0;
};

struct ShaderMessage {
    int line = 0; // the author's line, from 1; 0 when the message names none
    bool warning = false;
    std::string text; // "error: ..." or "warning: ...", as the driver words it
};

class ShaderLog {
public:
    // The messages of a log, in its order. A driver's line plus its shift is the author's line;
    // a line past the author's last one (the engine's own main, after the author's text) counts
    // as the last, and one before the first (the engine's prologue) as none.
    static std::vector<ShaderMessage> parse(const std::string& log, LineShift shift,
                                            int authorLines);
    // "FILE:LINE: text", or "FILE: text" without a line.
    static std::string format(const std::string& file, const ShaderMessage& message);
    // How many lines a text has, the last one counted whether or not it ends in a newline.
    static int countLines(const std::string& text);
};
