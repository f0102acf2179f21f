/*
 * Resolves the shader entry points into a ShaderGL table once, after a check of the GL version
 * string. get keeps its result in function statics. So the version test, the lookups and any error
 * message happen on the first call only, and every later call returns the same table or null.
 */
#include "ShaderGL.h"

#include "Debug.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

namespace {

// Each entry point by its GL name; false (with the name) when one is missing.
template <typename Function> bool resolve(Function& slot, const char* name, std::string& missing) {
    // Only the first missing name is kept for the message. Every slot is still assigned, with null
    // where its lookup fails.
    slot = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    if (slot == nullptr && missing.empty())
        missing = name;
    return slot != nullptr;
}

bool resolveAll(ShaderGL& gl, std::string& missing) {
    bool all = true;
    // &= is used rather than && so that one missing call does not stop the remaining lookups.
    all &= resolve(gl.createShader, "glCreateShader", missing);
    all &= resolve(gl.shaderSource, "glShaderSource", missing);
    all &= resolve(gl.compileShader, "glCompileShader", missing);
    all &= resolve(gl.getShaderiv, "glGetShaderiv", missing);
    all &= resolve(gl.getShaderInfoLog, "glGetShaderInfoLog", missing);
    all &= resolve(gl.deleteShader, "glDeleteShader", missing);
    all &= resolve(gl.createProgram, "glCreateProgram", missing);
    all &= resolve(gl.attachShader, "glAttachShader", missing);
    all &= resolve(gl.linkProgram, "glLinkProgram", missing);
    all &= resolve(gl.getProgramiv, "glGetProgramiv", missing);
    all &= resolve(gl.getProgramInfoLog, "glGetProgramInfoLog", missing);
    all &= resolve(gl.deleteProgram, "glDeleteProgram", missing);
    all &= resolve(gl.useProgram, "glUseProgram", missing);
    all &= resolve(gl.getUniformLocation, "glGetUniformLocation", missing);
    all &= resolve(gl.uniform1f, "glUniform1f", missing);
    all &= resolve(gl.uniform1i, "glUniform1i", missing);
    all &= resolve(gl.uniform2f, "glUniform2f", missing);
    all &= resolve(gl.uniform3f, "glUniform3f", missing);
    all &= resolve(gl.uniform4f, "glUniform4f", missing);
    all &= resolve(gl.uniform1fv, "glUniform1fv", missing);
    all &= resolve(gl.uniform3fv, "glUniform3fv", missing);
    all &= resolve(gl.activeTexture, "glActiveTexture", missing);
    return all;
}

} // namespace

bool ShaderGL::versionHasShaders(const std::string& version) {
    for (size_t i = 0; i < version.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(version[i])))
            continue;
        // atoi reads the major version from the first digit onward. So "OpenGL ES 3.0 (WebGL 2.0)"
        // gives 3 and "1.4 Mesa" gives 1. A string with no digit at all has no shaders.
        const int major = std::atoi(version.c_str() + i);
        return major >= 2;
    }
    return false;
}

const ShaderGL* ShaderGL::get() {
    static bool resolved = false;
    static bool usable = false;
    static ShaderGL table;
    if (resolved)
        return usable ? &table : nullptr;
    // This is marked before the checks, so a failure is logged once and every later call returns
    // null at once.
    resolved = true;
    // glGetString needs a current context. A null result is treated as an empty version, which
    // fails the test.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string versionText = version != nullptr ? version : "";
    if (!versionHasShaders(versionText)) {
        rzError() << "OpenGL " << (versionText.empty() ? "(no version)" : versionText)
                  << " has no shaders (2.0 is needed): shader parts draw nothing" << endl;
        return nullptr;
    }
    std::string missing;
    if (!resolveAll(table, missing)) {
        rzError() << "OpenGL " << versionText << " lacks " << missing
                  << ": shader parts draw nothing" << endl;
        return nullptr;
    }
    usable = true;
    return &table;
}
