/*
 * Compiles and links a shader part's program through the ShaderGL table, and measures how the
 * driver numbers lines. build compiles the author's fragment text, then the engine's vertex
 * shader, links the two, and returns the program or 0 with the log of the step that failed.
 * lineShift compiles two probes that are made to fail and reads their first error's line back
 * through ShaderLog. It keeps the answer in function statics that every ShaderCompiler shares for
 * the rest of the process.
 */
#include "ShaderCompiler.h"

#include "Debug.h"
#include "ShaderLog.h"
#include "ShaderSource.h"

#include <vector>

namespace {

std::string shaderLog(const ShaderGL& gl, GLuint shader) {
    GLint length = 0;
    gl.getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length may be 0. The extra byte keeps the buffer from ever being empty and
    // always leaves room for the closing NUL.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    gl.getShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(const ShaderGL& gl, GLuint program) {
    GLint length = 0;
    gl.getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    gl.getProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

// Each probe's second line after `#line 0` is wrong: where the driver puts it tells its count.
const char* const compilerProbe = "#line 0\n"
                                  "void main() {\n"
                                  "    gl_FragColor = vec4(tirvLineProbe);\n"
                                  "}\n";
const char* const preprocessorProbe = "#line 0\n"
                                      "void main() { gl_FragColor = vec4(1.0); }\n"
                                      "#if\n"
                                      "#endif\n";
const int probeLine = 2;

} // namespace

GLuint ShaderCompiler::compile(GLenum type, const std::string& text, std::string& log) const {
    GLuint shader = gl.createShader(type);
    const char* source = text.c_str();
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint compiled = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    log = shaderLog(gl, shader);
    // An empty log would leave the caller nothing to show, so a failure always carries some text.
    if (log.empty())
        log = "error: the driver refused the shader without a message";
    gl.deleteShader(shader);
    return 0;
}

GLuint ShaderCompiler::build(const std::string& fragmentText, std::string& log) const {
    log.clear();
    // The fragment shader is compiled first, so the author's errors are the ones reported. build
    // returns at the first failure.
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText, log);
    if (fragment == 0)
        return 0;
    GLuint vertex = compile(GL_VERTEX_SHADER, ShaderSource::vertex(), log);
    if (vertex == 0) {
        gl.deleteShader(fragment);
        log = "error: the engine's vertex shader: " + log;
        return 0;
    }
    GLuint program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    // Attached shaders live as long as the program; these names are not needed again.
    gl.deleteShader(vertex);
    gl.deleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    log = programLog(gl, program);
    if (log.empty())
        log = "error: the driver refused to link the shader without a message";
    gl.deleteProgram(program);
    return 0;
}

int ShaderCompiler::probeShift(const char* probe) const {
    std::string log;
    GLuint shader = compile(GL_FRAGMENT_SHADER, probe, log);
    if (shader != 0) {
        gl.deleteShader(shader);
        return 0;
    }
    for (const ShaderMessage& message : ShaderLog::parse(log, LineShift(), 1000))
        if (message.line > 0 && !message.warning)
            return probeLine - message.line;
    return 0;
}

LineShift ShaderCompiler::lineShift() const {
    // This is set before probing, so the probes run only once. If neither probe yields a line,
    // both shifts stay 0.
    static bool measured = false;
    static LineShift shift;
    if (measured)
        return shift;
    measured = true;
    shift.compiler = probeShift(compilerProbe);
    shift.preprocessor = probeShift(preprocessorProbe);
    rzDebug() << "Shader messages: this driver's lines after #line 0 moved by " << shift.compiler
              << " (compiler) and " << shift.preprocessor << " (preprocessor)" << endl;
    return shift;
}
