// ShaderGL: the OpenGL 2.0 calls that shader programs need, resolved at run time through
// SDL_GL_GetProcAddress. Windows' opengl32 exports OpenGL 1.1 only and the browser's GL
// emulation resolves these names the same way, so every platform takes this one path instead of
// linking them. Resolved once, with the window's context current, on the GL thread; the table
// then lives until the process ends.
//
// A GL below 2.0 (its version string), or one that lacks any of these calls, has no shaders:
// get() logs that once and returns null from then on, and a caller draws nothing with shaders.
//
//     const ShaderGL* gl = ShaderGL::get();
//     if (gl == nullptr) return;                 // no shaders here: draw nothing
//     GLuint shader = gl->createShader(GL_FRAGMENT_SHADER);
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

struct ShaderGL {
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1FPROC uniform1f;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLUNIFORM2FPROC uniform2f;
    PFNGLUNIFORM3FPROC uniform3f;
    PFNGLUNIFORM4FPROC uniform4f;
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLUNIFORM3FVPROC uniform3fv;
    PFNGLACTIVETEXTUREPROC activeTexture;

    // The table for the current context, or null on a GL without shaders (logged once).
    static const ShaderGL* get();

    // Whether a GL version string ("4.5 (Compatibility Profile) Mesa 22.3.6", "OpenGL ES 3.0
    // (WebGL 2.0)", "1.4 Mesa") names version 2.0 or later.
    static bool versionHasShaders(const std::string& version);
};
