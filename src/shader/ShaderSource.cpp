#include "ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Words a uniform must not take: the keywords and reserved words of GLSL ES 1.00 and of
// desktop GLSL up to 1.30 (drivers reserve the later ones in older dialects too), the built-in
// functions (a uniform would hide them from the author's code), the engine's own function names
// and the shorthand for texture2D in the prologue.
const std::set<std::string>& glslWords() {
    // "texture" is listed because the prologue's #define would rewrite any uniform of that name.
    static const std::set<std::string> words = {
        // keywords
        "attribute", "const", "uniform", "varying", "break", "continue", "do", "for", "while", "if",
        "else", "in", "out", "inout", "float", "int", "void", "bool", "true", "false", "lowp",
        "mediump", "highp", "precision", "invariant", "discard", "return", "mat2", "mat3", "mat4",
        "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "bvec2", "bvec3", "bvec4", "sampler2D",
        "samplerCube", "struct", "switch", "case", "default", "centroid", "flat", "smooth",
        "noperspective", "uint", "uvec2", "uvec3", "uvec4", "layout", "sampler1D", "sampler3D",
        "sampler1DShadow", "sampler2DShadow", "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3",
        "mat3x4", "mat4x2", "mat4x3", "mat4x4",
        // reserved
        "asm", "class", "union", "enum", "typedef", "template", "this", "packed", "goto", "inline",
        "noinline", "volatile", "public", "static", "extern", "external", "interface", "long",
        "short", "double", "half", "fixed", "unsigned", "superp", "input", "output", "hvec2",
        "hvec3", "hvec4", "dvec2", "dvec3", "dvec4", "fvec2", "fvec3", "fvec4", "sampler2DRect",
        "sampler3DRect", "sampler2DRectShadow", "sizeof", "cast", "namespace", "using",
        // built-in functions
        "radians", "degrees", "sin", "cos", "tan", "asin", "acos", "atan", "pow", "exp", "log",
        "exp2", "log2", "sqrt", "inversesqrt", "abs", "sign", "floor", "ceil", "fract", "mod",
        "min", "max", "clamp", "mix", "step", "smoothstep", "length", "distance", "dot", "cross",
        "normalize", "faceforward", "reflect", "refract", "matrixCompMult", "lessThan",
        "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual", "any", "all",
        "not", "texture2D", "texture2DProj", "texture2DLod", "texture2DProjLod", "textureCube",
        "textureCubeLod", "texture1D", "texture3D", "ftransform", "dFdx", "dFdy", "fwidth",
        "noise1", "noise2", "noise3", "noise4",
        // the engine's
        "main", "mainImage", "texture"};
    return words;
}

bool reservedName(const std::string& name) {
    // rfind starting at 0 can only match at position 0, so this tests a prefix.
    const auto startsWith = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    // A double underscore anywhere is refused, so "a__b" is reserved as well as "__a".
    return glslWords().count(name) != 0 || startsWith("gl_") || startsWith("webgl_") ||
           startsWith("_webgl_") || name.find("__") != std::string::npos ||
           std::count(ShaderSource::engineUniforms().begin(), ShaderSource::engineUniforms().end(),
                      name) != 0;
}

// Precision is declared only under GL_ES. tirvOrigin is the offset main subtracts from
// gl_FragCoord, so that fragCoord counts from the area's corner. The #define lets Shadertoy-style
// texture() calls compile as texture2D.
const char* const prologue = R"(#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
uniform vec3 iResolution;
uniform float iTime;
uniform float iTimeDelta;
uniform int iFrame;
uniform float iFrameRate;
uniform vec4 iDate;
uniform vec4 iMouse;
uniform float iSampleRate;
uniform sampler2D iChannel0;
uniform sampler2D iChannel1;
uniform sampler2D iChannel2;
uniform sampler2D iChannel3;
uniform vec3 iChannelResolution[4];
uniform float iChannelTime[4];
uniform float partTime;
uniform float partProgress;
uniform vec2 tirvOrigin;
#define texture texture2D
)";

// fragCoord is relative to the part's area; alpha counts only where the part blends.
const char* const epilogue = R"(
void main() {
    vec4 color = vec4(0.0, 0.0, 0.0, 1.0);
    mainImage(color, gl_FragCoord.xy - tirvOrigin);
    gl_FragColor = color;
}
)";

} // namespace

// Maps byte by byte: each byte outside [A-Za-z0-9_], including every byte of a multibyte
// character, becomes one '_'. The cast keeps bytes above 127 from reaching isalnum as negative
// values. An empty name stays empty, which syncUniforms refuses.
std::string ShaderSource::uniformName(const std::string& trackName) {
    std::string name = trackName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
        name.insert(0, "_");
    return name;
}

// First come, first kept: "a.b" then "a_b" both map to a_b, so "a_b" is refused. refused is
// appended to and never cleared. The check uses the mapped name, so a track named "iTime" or
// "step" is refused.
std::vector<SyncUniform> ShaderSource::syncUniforms(const std::vector<std::string>& trackNames,
                                                    std::vector<std::string>& refused) {
    std::vector<SyncUniform> taken;
    std::set<std::string> used;
    for (const std::string& track : trackNames) {
        const std::string uniform = uniformName(track);
        if (uniform.empty() || reservedName(uniform) || used.count(uniform) != 0) {
            refused.push_back(track);
            continue;
        }
        used.insert(uniform);
        taken.push_back({track, uniform});
    }
    return taken;
}

std::string ShaderSource::fragment(const std::string& authorText,
                                   const std::vector<SyncUniform>& sync) {
    std::string text = prologue;
    for (const SyncUniform& uniform : sync)
        text += "uniform float " + uniform.uniform + ";\n";
    text += "#line 0\n";
    text += authorText;
    // An empty text gets no newline.
    if (!authorText.empty() && authorText.back() != '\n')
        text += "\n";
    text += epilogue;
    return text;
}

// gl_Vertex goes out with no matrix, so the quad's corners must already be in clip space.
const char* ShaderSource::vertex() {
    return "void main() {\n    gl_Position = gl_Vertex;\n}\n";
}

// reservedName also reads this list, so no sync track can take one of these names, tirvOrigin
// included.
const std::vector<std::string>& ShaderSource::engineUniforms() {
    static const std::vector<std::string> names = {
        "iResolution",  "iTime",     "iTimeDelta",         "iFrame",       "iFrameRate",
        "iDate",        "iMouse",    "iSampleRate",        "iChannel0",    "iChannel1",
        "iChannel2",    "iChannel3", "iChannelResolution", "iChannelTime", "partTime",
        "partProgress", "tirvOrigin"};
    return names;
}
