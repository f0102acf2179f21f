// Shader parts in the browser: WebGL 2 compiling GLSL ES 1.00 through Emscripten's GL
// emulation, run in headless Chromium by tests/web/e2e.cjs. The probe shader's every pixel
// (coordinates, music time, a sync value); a broken shader's message on the author's line (the
// driver's own log printed for the record); the GL state a part leaves, in the client-side
// record and in the real GL alike; an immediate-mode quad drawn right after a shader; and the
// browser column of the dialect table (tests/support/ShaderDialect.h). Prints "FAIL: ..." per
// failed check, "dialect: ..." per table entry, "shaders: N failures" at the end, and exits
// with that count.
#include "BrowserCheck.h"
#include "ShaderCompiler.h"
#include "ShaderDialect.h"
#include "ShaderGL.h"
#include "ShaderPart.h"
#include "ShaderSource.h"
#include "SyncTracks.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The unwrapped calls go past the client-side state record, so these checks see the browser's real
// GL.
extern "C" void __real_glGetIntegerv(GLenum pname, GLint* params);
extern "C" GLenum __real_glGetError(void);

namespace {

const int width = 640;
const int height = 480;
using browsercheck::expect;

GLint realInteger(GLenum pname) {
    // Four slots because some queries, such as the viewport, write four values; only the first is
    // returned.
    GLint values[4] = {0, 0, 0, 0};
    __real_glGetIntegerv(pname, values);
    return values[0];
}

void writeFile(const std::string& path, const std::string& text) {
    // Each call replaces the whole file, and the ShaderPart objects below read their source from
    // these paths.
    std::ofstream(path, std::ios::trunc) << text;
}

PartTime at(unsigned musicMs) {
    PartTime time;
    time.musicMs = musicMs;
    time.localMs = musicMs;
    time.seconds = static_cast<float>(musicMs) / 1000.0f;
    // Local time equals music time, and progress is seconds over 10, so 2999 ms gives 0.2999.
    time.progress = time.seconds / 10.0f;
    return time;
}

std::vector<unsigned char> pixels(int x, int y, int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void probe() {
    writeFile("/tmp/probe.frag",
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    fragColor = vec4(fragCoord / iResolution.xy,\n"
              "                     0.5 * fract(iTime) + 0.5 * probe_level, 1.0);\n"
              "}\n");
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    // probe.level rises linearly from 0 at 0 s to 1 at 4 s; the shader reads it as probe_level.
    // The result of the parse is not checked.
    SyncTracks::parse("[probe.level]\n0 0 linear\n4 1 step\n", tracks, line, reason);
    ShaderPart part("/tmp/probe.frag", &tracks);
    int worst = 0;
    for (unsigned ms : {0u, 250u, 1337u, 2999u}) {
        glClear(GL_COLOR_BUFFER_BIT);
        part.draw(at(ms));
        expect(part.running(), "the probe compiles");
        const std::vector<unsigned char> rgba = pixels(0, 0, width, height);
        // Every time sampled is under 4 s, so the level is ms / 4000. At 1337 ms, blue is 0.5 *
        // 0.337 + 0.5 * 0.33425 = 0.3356, which is 86 of 255.
        const double blue = 0.5 * std::fmod(ms / 1000.0, 1.0) + 0.5 * (ms / 4000.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                // fragCoord is a pixel centre, so red at x = 0 is 0.5 / 640, which rounds to 0 of
                // 255.
                const double expected[3] = {(x + 0.5) / width, (y + 0.5) / height, blue};
                for (int c = 0; c < 3; ++c)
                    worst = std::max(
                        worst, std::abs(p[c] - static_cast<int>(std::lround(expected[c] * 255.0))));
            }
    }
    std::printf("probe: largest pixel error %d of 255 over 4 frames of %dx%d\n", worst, width,
                height);
    // The worst channel error over every pixel of all four frames may be 1 of 255, which allows
    // for rounding.
    expect(worst <= 1, "the probe's pixels");
}

void messages(const ShaderGL& gl) {
    const std::string broken = "// line 1\n"
                               "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                               "    vec2 uv = fragCoord / iResolution.xy;\n"
                               "    fragColor = vec4(uv, undeclaredName, 1.0);\n"
                               "}\n";
    std::string log;
    ShaderCompiler compiler(gl);
    // build returns program 0 when compilation fails and puts the driver's log in log.
    expect(compiler.build(ShaderSource::fragment(broken, {}), log) == 0, "the broken shader fails");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        std::printf("log: %s\n", line.c_str());
    // Printed only, for the record; no check uses it.
    const LineShift shift = compiler.lineShift();
    std::printf("line shift: %d (compiler), %d (preprocessor)\n", shift.compiler,
                shift.preprocessor);
    writeFile("/tmp/broken.frag", broken);
    ShaderPart part("/tmp/broken.frag");
    part.draw(at(0));
    expect(!part.errors().empty() && part.errors()[0].rfind("/tmp/broken.frag:4: error: ", 0) == 0,
           "the message on the author's line 4: " +
               (part.errors().empty() ? std::string("none") : part.errors()[0]));
    const std::string preprocessor = "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n"
                                     "#if\n";
    writeFile("/tmp/preprocessor.frag", preprocessor);
    ShaderPart early("/tmp/preprocessor.frag");
    early.draw(at(0));
    expect(!early.errors().empty() && early.errors()[0].rfind("/tmp/preprocessor.frag:2: ", 0) == 0,
           "the preprocessor's message on the author's line 2: " +
               (early.errors().empty() ? std::string("none") : early.errors()[0]));
}

// A shader over the left half with a picture channel and feedback, then a fixed-function quad
// over the right half.
void stateAndMixing(const ShaderGL& gl) {
    writeFile("/tmp/state.frag", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                                 "    vec4 last = texture2D(iChannel0, vec2(0.5));\n"
                                 "    fragColor = vec4(0.0, 0.0, 1.0, 1.0) + 0.0 * last;\n"
                                 "}\n");
    ShaderPart part("/tmp/state.frag");
    part.setFeedbackChannel(0);
    part.setArea(0.0f, 0.0f, 0.5f, 1.0f);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Texturing and blending are switched on before the draws, so the checks can see which state
    // the part restores.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    part.draw(at(0));
    part.draw(at(16));
    expect(realInteger(GL_CURRENT_PROGRAM) == 0, "program 0 after the part");
    expect(realInteger(GL_ACTIVE_TEXTURE) == GL_TEXTURE0, "unit 0 active after the part");
    // The real GL and the client-side record are both asked, since either one alone could be right
    // while the other is wrong.
    expect(realInteger(GL_TEXTURE_BINDING_2D) == 0, "texture 0 bound (the real GL)");
    GLint recorded = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &recorded);
    expect(recorded == 0, "texture 0 bound (the record)");
    for (int unit = 1; unit < 4; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        expect(realInteger(GL_TEXTURE_BINDING_2D) == 0,
               "texture 0 on unit " + std::to_string(unit));
    }
    // Unit 0 is made active again so that the fixed-function quad below draws on it.
    gl.activeTexture(GL_TEXTURE0);
    expect(glIsEnabled(GL_BLEND), "blending on again");
    GLint viewport[4] = {0, 0, 0, 0};
    __real_glGetIntegerv(GL_VIEWPORT, viewport);
    expect(viewport[0] == 0 && viewport[2] == width && viewport[3] == height,
           "the viewport restored");

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // With identity matrices, x from 0 to 1 in clip space covers the right half of the canvas.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    // x = 100 lies in the shader's left half and x = 500 in the quad's right half of the 640-pixel
    // canvas.
    const std::vector<unsigned char> left = pixels(100, 240, 1, 1);
    const std::vector<unsigned char> right = pixels(500, 240, 1, 1);
    expect(left[0] == 0 && left[1] == 0 && left[2] == 255, "the shader's blue on the left");
    expect(right[0] == 255 && right[1] == 255 && right[2] == 0,
           "the immediate-mode quad's yellow on the right");
}

void dialect(const ShaderGL& gl) {
    ShaderCompiler compiler(gl);
    for (const shaderdialect::Case& c : shaderdialect::cases) {
        std::string log;
        const GLuint program = compiler.build(ShaderSource::fragment(c.text, {}), log);
        std::printf("dialect: %s: %s%s\n", c.name, program != 0 ? "compiles" : "refused: ",
                    program != 0 ? "" : log.substr(0, log.find('\n')).c_str());
        // Each entry's result must match the table's browser column.
        expect((program != 0) == c.browser, std::string("dialect: ") + c.name);
        if (program != 0)
            gl.deleteProgram(program);
    }
}

} // namespace

int main(int, char**) {
    browsercheck::openCanvas(width, height);
    const ShaderGL* gl = ShaderGL::get();
    // ShaderGL::get() returns null when this GL has no shaders; the test then exits with 100, the
    // same code openCanvas uses when there is no context.
    if (gl == nullptr) {
        std::printf("FAIL: no shaders in this GL\n");
        exit(100);
    }
    probe();
    messages(*gl);
    stateAndMixing(*gl);
    dialect(*gl);
    // The real GL's error is read, not the record's.
    expect(__real_glGetError() == GL_NO_ERROR, "no GL error");
    browsercheck::finish("shaders");
}
