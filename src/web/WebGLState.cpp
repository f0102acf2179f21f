// The OpenGL state the engine saves and restores, kept on the client side for the browser.
// Emscripten's legacy GL emulation has no attribute stacks (glPushAttrib and friends are
// missing), and reading state back (glGet*) is a round trip to the browser's GPU process that
// costs milliseconds. So, in the web build only, the linker routes the engine's own state
// setters through the wrappers below (-Wl,--wrap=glEnable ..., see scripts/build-web.sh): each
// records the value and passes the call on. glPushAttrib/glPopAttrib and
// glPushClientAttrib/glPopClientAttrib then work on that record, and glGetIntegerv answers what
// the record knows without asking the GPU.
//
// What is recorded is what the engine, the toolkit, the showcase and the demos change: the
// enables, the current and clear colours, the blend function, the viewport, the matrix mode,
// the 2D texture binding and environment mode, and the pixel-store alignments. Other attribute
// groups are accepted and have nothing to restore. Single-threaded, like all GL calls of the
// engine.
//
// Restoring goes through the same public names (so through the wrappers, which keep the record
// right). That also makes this file refer to every wrapped function, which the linker needs
// before it can bind a __real_ name, whatever else the program calls.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

extern "C" {
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void __real_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void __real_glBlendFunc(GLenum src, GLenum dst);
void __real_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void __real_glMatrixMode(GLenum mode);
void __real_glBindTexture(GLenum target, GLuint texture);
void __real_glTexEnvi(GLenum target, GLenum pname, GLint param);
void __real_glPixelStorei(GLenum pname, GLint param);
void __real_glGetIntegerv(GLenum pname, GLint* params);
void __real_glHint(GLenum target, GLenum mode);
}

namespace {

struct State {
    // Only capabilities the program has touched; every other one is at its initial value.
    std::vector<std::pair<GLenum, bool>> enables;
    std::array<GLfloat, 4> color{1, 1, 1, 1};
    std::array<GLfloat, 4> clearColor{0, 0, 0, 0};
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    bool viewportKnown = false;
    std::array<GLint, 4> viewport{0, 0, 0, 0};
    GLenum matrixMode = GL_MODELVIEW;
    GLuint texture2D = 0;
    GLint texEnvMode = GL_MODULATE;
    GLint unpackAlignment = 4;
    GLint packAlignment = 4;
    GLint unpackSwapBytes = GL_FALSE;
};

// The two wrapped names the restoring code never calls, referred to for the linker (see above).
__attribute__((used)) void (*const unrestoredNames[])() = {
    reinterpret_cast<void (*)()>(&glGetIntegerv), reinterpret_cast<void (*)()>(&glHint)};

State current;
std::vector<std::pair<GLbitfield, State>> attribStack;
std::vector<std::pair<GLbitfield, State>> clientAttribStack;

bool initiallyEnabled(GLenum cap) {
    return cap == GL_DITHER;
}

bool isEnabled(const State& state, GLenum cap) {
    for (const auto& entry : state.enables)
        if (entry.first == cap)
            return entry.second;
    return initiallyEnabled(cap);
}

void recordEnable(GLenum cap, bool on) {
    for (auto& entry : current.enables) {
        if (entry.first == cap) {
            entry.second = on;
            return;
        }
    }
    current.enables.emplace_back(cap, on);
}

void setEnabled(GLenum cap, bool on) {
    if (isEnabled(current, cap) == on)
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Puts back the enables of saved, for the caps in the list (or all, when caps is empty).
void restoreEnables(const State& saved, const std::vector<GLenum>& caps) {
    std::vector<GLenum> touched;
    for (const auto& entry : current.enables)
        touched.push_back(entry.first);
    for (const auto& entry : saved.enables)
        touched.push_back(entry.first);
    for (GLenum cap : touched) {
        if (caps.empty() || std::find(caps.begin(), caps.end(), cap) != caps.end())
            setEnabled(cap, isEnabled(saved, cap));
    }
}

void restore(GLbitfield mask, const State& saved) {
    if (mask & GL_ENABLE_BIT)
        restoreEnables(saved, {});
    if (mask & GL_DEPTH_BUFFER_BIT)
        restoreEnables(saved, {GL_DEPTH_TEST});
    if (mask & GL_TRANSFORM_BIT) {
        restoreEnables(saved, {GL_NORMALIZE});
        if (current.matrixMode != saved.matrixMode)
            glMatrixMode(saved.matrixMode);
    }
    if (mask & GL_CURRENT_BIT) {
        if (current.color != saved.color) {
            current.color = saved.color;
            glColor4f(saved.color[0], saved.color[1], saved.color[2], saved.color[3]);
        }
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        restoreEnables(saved, {GL_BLEND, GL_DITHER, GL_ALPHA_TEST});
        if (current.clearColor != saved.clearColor)
            glClearColor(saved.clearColor[0], saved.clearColor[1], saved.clearColor[2],
                         saved.clearColor[3]);
        if (current.blendSrc != saved.blendSrc || current.blendDst != saved.blendDst)
            glBlendFunc(saved.blendSrc, saved.blendDst);
    }
    if ((mask & GL_VIEWPORT_BIT) && saved.viewportKnown && current.viewport != saved.viewport)
        glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    if (mask & GL_TEXTURE_BIT) {
        restoreEnables(saved, {GL_TEXTURE_2D});
        if (current.texture2D != saved.texture2D)
            glBindTexture(GL_TEXTURE_2D, saved.texture2D);
        if (current.texEnvMode != saved.texEnvMode)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.texEnvMode);
    }
}

void restoreClient(GLbitfield mask, const State& saved) {
    if (!(mask & GL_CLIENT_PIXEL_STORE_BIT))
        return;
    if (current.unpackAlignment != saved.unpackAlignment)
        glPixelStorei(GL_UNPACK_ALIGNMENT, saved.unpackAlignment);
    if (current.packAlignment != saved.packAlignment)
        glPixelStorei(GL_PACK_ALIGNMENT, saved.packAlignment);
    current.unpackSwapBytes = saved.unpackSwapBytes;
}

} // namespace

extern "C" {

// The attribute stacks, which the emulation lacks.
void glPushAttrib(GLbitfield mask) {
    attribStack.emplace_back(mask, current);
}

void glPopAttrib() {
    if (attribStack.empty())
        return;
    auto [mask, saved] = attribStack.back();
    attribStack.pop_back();
    restore(mask, saved);
}

void glPushClientAttrib(GLbitfield mask) {
    clientAttribStack.emplace_back(mask, current);
}

void glPopClientAttrib() {
    if (clientAttribStack.empty())
        return;
    auto [mask, saved] = clientAttribStack.back();
    clientAttribStack.pop_back();
    restoreClient(mask, saved);
}

// The recording setters.
void __wrap_glEnable(GLenum cap) {
    recordEnable(cap, true);
    __real_glEnable(cap);
}

void __wrap_glDisable(GLenum cap) {
    recordEnable(cap, false);
    __real_glDisable(cap);
}

// Every colour call the engine, the toolkit and the demos make ends up here (__real_glColor4f
// is the unrecorded way to set one).
void recordColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a = 1.0f) {
    current.color = {r, g, b, a};
    __real_glColor4f(r, g, b, a);
}

// Four components: parts that blend a picture by its colour's alpha, the tuning overlay's panel.
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    recordColor(r, g, b, a);
}

void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    recordColor(r, g, b);
}

void __wrap_glColor3fv(const GLfloat* v) {
    recordColor(v[0], v[1], v[2]);
}

void __wrap_glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
    recordColor(r / 255.0f, g / 255.0f, b / 255.0f);
}

void __wrap_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    current.clearColor = {r, g, b, a};
    __real_glClearColor(r, g, b, a);
}

void __wrap_glBlendFunc(GLenum src, GLenum dst) {
    current.blendSrc = src;
    current.blendDst = dst;
    __real_glBlendFunc(src, dst);
}

void __wrap_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    current.viewportKnown = true;
    current.viewport = {x, y, width, height};
    __real_glViewport(x, y, width, height);
}

void __wrap_glMatrixMode(GLenum mode) {
    current.matrixMode = mode;
    __real_glMatrixMode(mode);
}

void __wrap_glBindTexture(GLenum target, GLuint texture) {
    if (target == GL_TEXTURE_2D)
        current.texture2D = texture;
    __real_glBindTexture(target, texture);
}

void __wrap_glTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
        current.texEnvMode = param;
    __real_glTexEnvi(target, pname, param);
}

void __wrap_glPixelStorei(GLenum pname, GLint param) {
    if (pname == GL_UNPACK_ALIGNMENT)
        current.unpackAlignment = param;
    else if (pname == GL_PACK_ALIGNMENT)
        current.packAlignment = param;
    if (pname == GL_UNPACK_SWAP_BYTES) {
        // WebGL cannot swap bytes (nor upload 16-bit samples, the only use): recorded only.
        current.unpackSwapBytes = param;
        return;
    }
    __real_glPixelStorei(pname, param);
}

// Answered from the record where it knows; anything else still asks the GPU.
void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    switch (pname) {
    case GL_VIEWPORT:
        if (!current.viewportKnown)
            break;
        std::copy(current.viewport.begin(), current.viewport.end(), params);
        return;
    case GL_MATRIX_MODE:
        params[0] = static_cast<GLint>(current.matrixMode);
        return;
    case GL_TEXTURE_BINDING_2D:
        params[0] = static_cast<GLint>(current.texture2D);
        return;
    case GL_UNPACK_ALIGNMENT:
        params[0] = current.unpackAlignment;
        return;
    case GL_PACK_ALIGNMENT:
        params[0] = current.packAlignment;
        return;
    default:
        break;
    }
    __real_glGetIntegerv(pname, params);
}

// WebGL always interpolates in perspective and has no such hint: the request would only leave
// GL_INVALID_ENUM behind for the frame's error check.
void __wrap_glHint(GLenum target, GLenum mode) {
    if (target == GL_PERSPECTIVE_CORRECTION_HINT)
        return;
    __real_glHint(target, mode);
}

// Smooth shading is all the emulation does; it would only print a reminder that flat is missing.
void __wrap_glShadeModel(GLenum) {}

} // extern "C"
