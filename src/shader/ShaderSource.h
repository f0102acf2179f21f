// ShaderSource: the shaders the engine compiles for a shader part. The author writes a fragment
// shader as on Shadertoy, `void mainImage(out vec4 fragColor, in vec2 fragCoord)`; the engine
// puts its prologue before it (precision, the uniforms, one float uniform per sync track) and
// its own main after it, and a `#line 0` right before the author's first line, so that a driver
// counts the author's lines from 1 (GLSL ES 1.00 and desktop GLSL without #version take
// `#line N` as "the next line is N + 1"; ShaderProgram checks that on the running driver). No
// #version line: the text stays in the dialect every platform compiles (GLSL 1.10 on the
// desktop, GLSL ES 1.00 in the browser). Plain functions of their arguments; any thread.
//
//     std::vector<SyncUniform> sync = ShaderSource::syncUniforms(tracks.names(), refused);
//     std::string fragment = ShaderSource::fragment(fileText, sync);
#pragma once

#include <string>
#include <vector>

// A sync track as the shader sees it: the track's name and its uniform's name.
struct SyncUniform {
    std::string track;
    std::string uniform;
};

class ShaderSource {
public:
    // The uniform name of a sync track: every character outside [A-Za-z0-9_] made '_'
    // ("dawn.warp" -> "dawn_warp"), and a '_' before a leading digit ("3d.spin" -> "_3d_spin").
    static std::string uniformName(const std::string& trackName);

    // The sync tracks that get a uniform, in the order given. A track whose uniform name would
    // clash is left out and its name put in refused: with a name the engine gives a uniform
    // (iTime, partTime, ...), a GLSL keyword or built-in function ("step", "mix"), a reserved
    // prefix (gl_, webgl_) or a double underscore, or with an earlier track's uniform.
    static std::vector<SyncUniform> syncUniforms(const std::vector<std::string>& trackNames,
                                                 std::vector<std::string>& refused);

    // The whole fragment shader for the author's text.
    static std::string fragment(const std::string& authorText,
                                const std::vector<SyncUniform>& sync);
    // The engine's vertex shader: the quad's corners straight through, in clip space.
    static const char* vertex();

    // The uniforms the engine declares itself, besides the sync tracks.
    static const std::vector<std::string>& engineUniforms();
};
