// ShaderCompiler: builds the program of a shader part, the engine's vertex shader with one
// fragment shader, and measures once how the running driver numbers lines after `#line 0`, so
// that its messages can be moved onto the author's lines whatever it does. On the GL thread,
// with the window's context current.
//
//     ShaderCompiler compiler(*ShaderGL::get());
//     std::string log;
//     GLuint program = compiler.build(ShaderSource::fragment(text, sync), log);
//     if (program == 0) ...ShaderLog::parse(log, compiler.lineShift(), lines)...
#pragma once

#include "ShaderGL.h"
#include "ShaderLog.h"

#include <string>

class ShaderCompiler {
public:
    explicit ShaderCompiler(const ShaderGL& gl) : gl(gl) {}

    // The linked program, or 0 with the driver's log in log (the fragment shader's compile log,
    // the vertex shader's, or the link log, whichever failed first). Deletes what it made on
    // failure; the caller owns (and deletes) the program.
    GLuint build(const std::string& fragmentText, std::string& log) const;

    // What to add to a driver's line numbers to get the author's line, the line after `#line 0`
    // being the first: 0 where the driver follows GLSL ES 1.00 and desktop GLSL 1.10 (the line
    // after `#line N` is N + 1), 1 where it takes N itself (Mesa's preprocessor does). Compiles
    // two small probes the first time, one failing in the compiler and one in the
    // preprocessor; the answer is kept for the process.
    LineShift lineShift() const;

private:
    GLuint compile(GLenum type, const std::string& text, std::string& log) const;
    // The shift that puts the probe's first message on the probe's line.
    int probeShift(const char* probe) const;

    const ShaderGL& gl;
};
