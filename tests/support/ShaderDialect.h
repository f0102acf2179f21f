// The GLSL a shader part may use, as a table of small shaders with what each platform's
// compiler makes of them: Mesa's desktop GLSL 1.10 (the native build, and the Windows build
// under wine) and ANGLE's GLSL ES 1.00 (the browser build, through WebGL). The native test
// (test_shaderpart) and the browser test (tests/web/test_shaders.cpp) compile every entry and
// check their own column; docs/shaders.md lists the outcome.
#pragma once

namespace shaderdialect {

struct Case {
    const char* name;
    const char* text; // a whole shader file, mainImage included
    bool desktop;     // compiles with Mesa (GLSL 1.10)
    bool browser;     // compiles in Chromium (GLSL ES 1.00 through ANGLE)
};

// clang-format off
const Case cases[] = {
    // What runs everywhere.
    {"float literals, a loop with constant bounds, a helper function",
     "float wave(float x) { return 0.5 + 0.5 * sin(x); }\n"
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    float s = 0.0;\n"
     "    for (int i = 0; i < 4; i++) s += wave(p.x * float(i));\n"
     "    c = vec4(s / 4.0, 0.0, 0.0, 1.0);\n}\n", true, true},
    {"texture() as Shadertoy writes it, texture2D, a struct, mat2",
     "struct Ray { vec2 at; float len; };\n"
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    Ray r = Ray(p / iResolution.xy, 1.0);\n"
     "    mat2 turn = mat2(0.0, 1.0, -1.0, 0.0);\n"
     "    c = texture(iChannel0, turn * r.at) + texture2D(iChannel1, r.at) * r.len;\n}\n",
     true, true},
    {"precision inside #ifdef GL_ES, #define, #if",
     "#ifdef GL_ES\nprecision mediump float;\n#endif\n#define GAIN 2.0\n#if 1\n"
     "void mainImage(out vec4 c, in vec2 p) { c = vec4(GAIN * 0.25); }\n#endif\n", true, true},
    {"mod, fract, smoothstep, atan(y, x), clamp, mix, step",
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    float a = atan(p.y, p.x) + mod(iTime, 6.28) + fract(p.x);\n"
     "    c = vec4(mix(0.0, 1.0, smoothstep(0.0, 1.0, clamp(a, 0.0, 1.0))) * step(0.5, a));\n}\n",
     true, true},
    {"a break out of a constant loop, an early return",
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    c = vec4(0.0);\n"
     "    for (int i = 0; i < 64; i++) { if (float(i) > p.x) break; c.r += 0.01; }\n"
     "    if (c.r > 0.5) return;\n    c.g = 1.0;\n}\n", true, true},
    // What some platform refuses.
    {"a #version line",
     "#version 300 es\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n", false, false},
    {"an int where a float is wanted",
     "void mainImage(out vec4 c, in vec2 p) { float x = 1; c = vec4(x); }\n", false, false},
    {"the integer operators % and &",
     "void mainImage(out vec4 c, in vec2 p) { int i = int(p.x) % 4; c = vec4(float(i & 1)); }\n",
     false, false},
    {"functions of GLSL 1.30 and ES 3.00: round, tanh",
     "void mainImage(out vec4 c, in vec2 p) { c = vec4(round(p.x) + tanh(p.y)); }\n",
     false, false},
    {"array constructors",
     "void mainImage(out vec4 c, in vec2 p) { float a[2] = float[2](0.0, 1.0); c = vec4(a[1]); }\n",
     false, false},
    {"uint and non-square matrices",
     "void mainImage(out vec4 c, in vec2 p) { uint u = 1u; mat2x3 m; c = vec4(float(u)); }\n",
     false, false},
    {"recursion",
     "float f(float x) { return x < 1.0 ? x : f(x - 1.0); }\n"
     "void mainImage(out vec4 c, in vec2 p) { c = vec4(f(p.x)); }\n", false, false},
    {"a loop bound from a uniform",
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    c = vec4(0.0);\n    for (int i = 0; i < iFrame; i++) c.r += 0.01;\n}\n",
     true, false},
    {"a while loop",
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    float x = p.x;\n    while (x > 1.0) x -= 1.0;\n    c = vec4(x);\n}\n", true, false},
    {"a local array indexed by a computed value",
     "void mainImage(out vec4 c, in vec2 p) {\n"
     "    vec3 colours[2];\n    colours[0] = vec3(1.0);\n    colours[1] = vec3(0.0);\n"
     "    c = vec4(colours[int(mod(p.x, 2.0))], 1.0);\n}\n", true, false},
    {"derivatives without #extension GL_OES_standard_derivatives",
     "void mainImage(out vec4 c, in vec2 p) { c = vec4(fwidth(p.x) + dFdx(p.y)); }\n",
     true, false},
};
// clang-format on

} // namespace shaderdialect
