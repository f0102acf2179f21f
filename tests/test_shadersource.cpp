// Shader parts without a GL context: drivers' compile logs read onto the author's lines, the
// names sync tracks get as uniforms, the shader text the engine compiles, the error panel's
// lines, and the command line of tirv-shader and tirv-shader-capture.
#include "ShaderErrorPanel.h"
#include "ShaderGL.h"
#include "ShaderLog.h"
#include "ShaderOptions.h"
#include "ShaderSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One message's expected reading: the author's line, with 0 standing for no line, whether it is a
// warning, and the text as it should be shown.
struct Expected {
    int line;
    bool warning;
    const char* text;
};

// Runs a command line through ShaderOptions.
bool parseOptions(std::vector<std::string> words, bool keepOthers, ShaderOptions& options,
                  std::string& error) {
    // ShaderOptions::parse receives argv the way main would, with the program name first, so the
    // first word here plays that role. With no other words, parse reports "no shader file given".
    words.insert(words.begin(), "tirv-shader");
    std::vector<char*> argv;
    // The pointers point into the by-value copy `words`, which outlives the parse call. argv is
    // not null-terminated, so parse relies on the count passed with it.
    for (std::string& word : words)
        argv.push_back(&word[0]);
    return options.parse(static_cast<int>(argv.size()), argv.data(), keepOthers, error);
}

} // namespace

// Log lines as the drivers write them (Mesa's from llvmpipe here, ANGLE's from headless
// Chromium's WebGL; NVIDIA's and the glslang count line in their documented forms), each moved
// onto the author's line.
TEST(ShaderLog, EachDriversFormIsReadOntoTheAuthorsLines) {
    // Each case's shift is added to the driver's line numbers. NVIDIA's 0(4) with {-1,-1} lands on
    // 3, and ANGLE's 0:3 with {1,1} lands on 4. In the Mesa cases, the preprocessor's 0:1 becomes
    // 2, while ordinary errors at 0:3 stay on 3, so preprocessor lines take the second value.
    const struct {
        const char* driver;
        const char* log;
        LineShift shift;
        int authorLines;
        std::vector<Expected> expected;
    } cases[] = {
        {"Mesa, two errors on one line",
         "0:3(25): error: `undeclared' undeclared\n"
         "0:3(12): error: cannot construct `vec4' from a non-numeric data type\n",
         {0, 1},
         4,
         {{3, false, "error: `undeclared' undeclared"},
          {3, false, "error: cannot construct `vec4' from a non-numeric data type"}}},
        {"Mesa, a syntax error",
         "0:3(1): error: syntax error, unexpected '}', expecting ',' or ';'\n",
         {0, 1},
         3,
         {{3, false, "error: syntax error, unexpected '}', expecting ',' or ';'"}}},
        {"Mesa's preprocessor counts from N",
         "0:1(1): preprocessor error: #if with no expression\n",
         {0, 1},
         2,
         {{2, false, "preprocessor error: #if with no expression"}}},
        {"Mesa, a warning",
         "0:2(10): warning: `x' used uninitialized\n",
         {0, 1},
         5,
         {{2, true, "warning: `x' used uninitialized"}}},
        {"an error in the engine's main, after the author's text, is on the last line",
         "0:9(2): error: no function with name 'mainImage'\n",
         {0, 1},
         4,
         {{4, false, "error: no function with name 'mainImage'"}}},
        {"an error in the prologue has no line",
         "0:0(5): error: redefinition of `iTime'\n",
         {0, 1},
         4,
         {{0, false, "error: redefinition of `iTime'"}}},
        {"a link error names no line",
         "error: fragment shader lacks `main'\n",
         {0, 1},
         4,
         {{0, false, "error: fragment shader lacks `main'"}}},
        {"NVIDIA",
         "0(3) : error C1008: undefined variable \"undeclared\"\r\n",
         {0, 0},
         4,
         {{3, false, "error C1008: undefined variable \"undeclared\""}}},
        {"NVIDIA, counting from N",
         "0(4) : warning C7022: unrecognized profile specifier\n",
         {-1, -1},
         4,
         {{3, true, "warning C7022: unrecognized profile specifier"}}},
        {"ANGLE, which counts the lines after #line N from N",
         "ERROR: 0:3: 'undeclaredName' : undeclared identifier\n",
         {1, 1},
         5,
         {{4, false, "error: 'undeclaredName' : undeclared identifier"}}},
        {"ANGLE, no line known",
         "ERROR: 0:?: '%' : integer modulus operator supported in GLSL ES 3.00 and above only\n",
         {1, 1},
         5,
         {{0, false,
           "error: '%' : integer modulus operator supported in GLSL ES 3.00 and above only"}}},
        {"ANGLE, a warning",
         "WARNING: 0:1: 'GL_OES_standard_derivatives' : extension is not supported\n",
         {1, 1},
         5,
         {{2, true, "warning: 'GL_OES_standard_derivatives' : extension is not supported"}}},
        {"glslang's form, its closing count dropped",
         "ERROR: 0:3: 'undeclared' : undeclared identifier\n"
         "ERROR: 0:3: 'constructor' : not enough data provided for construction\n"
         "ERROR: 2 compilation errors.  No code generated.\n\n",
         {0, 0},
         4,
         {{3, false, "error: 'undeclared' : undeclared identifier"},
          {3, false, "error: 'constructor' : not enough data provided for construction"}}},
        {"a line number beyond int (std::stoi threw) is past the author's last line",
         "0:99999999999(1): error: too far\n",
         {0, 1},
         4,
         {{4, false, "error: too far"}}},
        {"a line that only starts like a form is kept whole",
         "0:3: not Mesa's\n",
         {0, 0},
         4,
         {{0, false, "0:3: not Mesa's"}}},
        {"an empty log", "", {0, 0}, 4, {}},
    };
    for (const auto& c : cases) {
        const std::vector<ShaderMessage> messages = ShaderLog::parse(c.log, c.shift, c.authorLines);
        // ASSERT rather than EXPECT, so a count mismatch stops the test before `expected[i]` could
        // be read out of range.
        ASSERT_EQ(messages.size(), c.expected.size()) << c.driver;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].line, c.expected[i].line) << c.driver;
            EXPECT_EQ(messages[i].warning, c.expected[i].warning) << c.driver;
            EXPECT_EQ(messages[i].text, c.expected[i].text) << c.driver;
        }
    }
}

// With a line set, the message formats as "file:line: text". noLine leaves line at its default,
// which format shows as "file: text" with no number.
TEST(ShaderLog, FormatsAsFileLineMessage) {
    ShaderMessage onLine;
    onLine.line = 12;
    onLine.text = "error: `foo' undeclared";
    EXPECT_EQ(ShaderLog::format("shaders/tunnel.frag", onLine),
              "shaders/tunnel.frag:12: error: `foo' undeclared");
    ShaderMessage noLine;
    noLine.text = "error: fragment shader lacks `main'";
    EXPECT_EQ(ShaderLog::format("tunnel.frag", noLine),
              "tunnel.frag: error: fragment shader lacks `main'");
    // countLines counts the last line whether or not it ends in a newline, and a trailing newline
    // adds none. So "a" and "a\n" are both 1, "\n\n" is 2 and "" is 0.
    const struct {
        const char* text;
        int lines;
    } counts[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n\n", 2}};
    for (const auto& c : counts)
        EXPECT_EQ(ShaderLog::countLines(c.text), c.lines) << '"' << c.text << '"';
}

// Dots and hyphens become underscores, a leading digit gets an underscore in front ("3d.spin"
// gives "_3d_spin"), case is kept, and existing underscores pass through.
TEST(ShaderSource, SyncTrackNamesBecomeUniformNames) {
    const struct {
        const char* track;
        const char* uniform;
    } cases[] = {{"fade", "fade"},
                 {"dawn.warp", "dawn_warp"},
                 {"a-b.c", "a_b_c"},
                 {"x_y", "x_y"},
                 {"3d.spin", "_3d_spin"},
                 {"Title.Y", "Title_Y"},
                 {"lattice.zoom", "lattice_zoom"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShaderSource::uniformName(c.track), c.uniform) << c.track;
}

// Of fourteen tracks only two are taken. "dawn_warp" is refused because "dawn.warp" already
// claimed that uniform, so the first in input order wins. The others are refused for clashing with
// GLSL built-in functions or keywords, the engine's own uniforms, the gl_ and webgl_ prefixes, or
// the engine's tirvOrigin. "a..b" is refused as well.
TEST(ShaderSource, TracksWhoseUniformWouldClashGetNone) {
    std::vector<std::string> refused;
    const std::vector<SyncUniform> taken = ShaderSource::syncUniforms(
        {"dawn.warp", "dawn_warp", "step", "mix", "iTime", "partTime", "gl_x", "webgl_y", "a..b",
         "float", "texture", "main", "zoom", "tirvOrigin"},
        refused);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].track, "dawn.warp");
    EXPECT_EQ(taken[0].uniform, "dawn_warp");
    EXPECT_EQ(taken[1].track, "zoom");
    // refused lists track names as given, in input order, not their uniform names.
    EXPECT_EQ(refused, (std::vector<std::string>{"dawn_warp", "step", "mix", "iTime", "partTime",
                                                 "gl_x", "webgl_y", "a..b", "float", "texture",
                                                 "main", "tirvOrigin"}));
}

TEST(ShaderSource, TheAuthorsTextFollowsLineZeroBetweenPrologueAndMain) {
    const std::string author = "void mainImage(out vec4 c, in vec2 p) {\n    c = vec4(zoom);\n}";
    const std::string text = ShaderSource::fragment(author, {{"zoom", "zoom"}, {"a.b", "a_b"}});
    // Searching for the whole block, directive and text together, checks both that the author's
    // text is unaltered and that it directly follows the directive.
    const size_t line = text.find("#line 0\n" + author + "\n");
    ASSERT_NE(line, std::string::npos);
    const std::string prologue = text.substr(0, line);
    const std::string after = text.substr(line + 8 + author.size());
    for (const char* declared :
         {"uniform vec3 iResolution;", "uniform float iTime;", "uniform float iTimeDelta;",
          "uniform int iFrame;", "uniform float iFrameRate;", "uniform vec4 iDate;",
          "uniform vec4 iMouse;", "uniform float iSampleRate;", "uniform sampler2D iChannel0;",
          "uniform sampler2D iChannel3;", "uniform vec3 iChannelResolution[4];",
          "uniform float partTime;", "uniform float partProgress;", "uniform float zoom;",
          "uniform float a_b;"})
        EXPECT_NE(prologue.find(declared), std::string::npos) << declared;
    EXPECT_NE(after.find("mainImage("), std::string::npos);
    EXPECT_NE(after.find("gl_FragColor"), std::string::npos);
    // The dialect every platform compiles: no version line, precision only where it exists.
    EXPECT_EQ(text.find("#version"), std::string::npos);
    // rfind with position 0 is a starts-with test: the prologue must open with the GL_ES guard,
    // ahead of any declaration.
    EXPECT_EQ(prologue.rfind("#ifdef GL_ES", 0), 0u);
}

// Desktop strings are judged by their leading major version, so 2.0 and up pass and 1.x fails. ES
// strings, WebGL included, pass. An empty string fails.
TEST(ShaderGL, ShadersFromVersionTwoOn) {
    const struct {
        const char* version;
        bool shaders;
    } cases[] = {{"4.5 (Compatibility Profile) Mesa 22.3.6", true},
                 {"2.1 Mesa 22.3.6", true},
                 {"2.0", true},
                 {"1.5 Mesa 22.3.6", false},
                 {"1.4", false},
                 {"OpenGL ES 2.0 (WebGL 1.0 (OpenGL ES 2.0 Chromium))", true},
                 {"OpenGL ES 3.0 (WebGL 2.0)", true},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ShaderGL::versionHasShaders(c.version), c.shaders) << c.version;
}

// Characters the panel's font lacks are replaced: the backquote becomes an apostrophe, {|}~ become
// (!)-, a tab becomes a space and a control character becomes '?'. A long line fills the first row
// to the full width, then continues on rows indented by two spaces. In the 27-character case at 10
// columns, the rows hold 10, 8, 8 and 1 characters. Each input line wraps on its own.
TEST(ShaderErrorPanel, LinesWrapAndKeepToTheFontsCharacters) {
    const struct {
        std::vector<std::string> lines;
        int columns;
        std::vector<std::string> shown;
    } cases[] = {
        {{"a.frag:3: error: `x' undeclared"}, 40, {"a.frag:3: error: 'x' undeclared"}},
        {{"{|}~\t\x01"}, 40, {"(!)- ?"}},
        {{"0123456789abcdef"}, 10, {"0123456789", "  abcdef"}},
        {{"0123456789abcdefghijklmnopq"}, 10, {"0123456789", "  abcdefgh", "  ijklmnop", "  q"}},
        {{"one", "two"}, 10, {"one", "two"}},
        {{"0123456789"}, 2, {"01234567", "  89"}}, // never narrower than 8 columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShaderErrorPanel::layout(c.lines, c.columns), c.shown) << c.lines[0];
}

// A channel not given stays an empty string. With keepOthers false, `others` stays empty.
TEST(ShaderOptions, PlayerArguments) {
    ShaderOptions options;
    std::string error;
    ASSERT_TRUE(
        parseOptions({"tunnel.frag", "--music", "data/nextdemo/music.ogg", "--sync", "t.sync",
                      "--channel0", "music", "--channel1", "feedback", "--channel3", "wall.png"},
                     false, options, error))
        << error;
    EXPECT_EQ(options.files.shader, "tunnel.frag");
    EXPECT_EQ(options.files.music, "data/nextdemo/music.ogg");
    EXPECT_EQ(options.files.sync, "t.sync");
    EXPECT_EQ(options.files.channels[0], "music");
    EXPECT_EQ(options.files.channels[1], "feedback");
    EXPECT_EQ(options.files.channels[2], "");
    EXPECT_EQ(options.files.channels[3], "wall.png");
    EXPECT_TRUE(options.others.empty());
}

// With keepOthers true, an unknown option is kept together with the word after it as its value, so
// "30" is not taken for the shader. Kept words stay in command-line order, and the shader may come
// after options.
TEST(ShaderOptions, CaptureOptionsAreKeptInOrder) {
    ShaderOptions options;
    std::string error;
    ASSERT_TRUE(parseOptions({"--fps", "30", "probe.frag", "--size", "320x240", "--channel2",
                              "feedback", "--from", "1.5", "--out", "frames"},
                             true, options, error))
        << error;
    EXPECT_EQ(options.files.shader, "probe.frag");
    EXPECT_EQ(options.files.channels[2], "feedback");
    EXPECT_EQ(options.others, (std::vector<std::string>{"--fps", "30", "--size", "320x240",
                                                        "--from", "1.5", "--out", "frames"}));
}

// Without keepOthers, an option parse does not know is an error, and only --channel0 to --channel3
// exist. keepOthers does not excuse an empty value. The music path is checked for reading during
// the parse.
TEST(ShaderOptions, RefusesWhatItCannotPlay) {
    const struct {
        std::vector<std::string> words;
        bool keepOthers;
        const char* error;
    } cases[] = {
        {{}, false, "no shader file given"},
        {{"a.frag", "b.frag"}, false, "one shader file only (a.frag, then b.frag)"},
        {{"a.frag", "--fps", "30"}, false, "unknown option --fps"},
        {{"a.frag", "--channel4", "x.png"}, false, "unknown option --channel4"},
        {{"a.frag", "--music"}, false, "--music needs a value"},
        {{"a.frag", "--channel0", ""}, true, "--channel0 needs a value"},
        {{"a.frag", "--music", "data/no-such-music.ogg"},
         true,
         "cannot read the music data/no-such-music.ogg"},
    };
    for (const auto& c : cases) {
        // Fresh options per case, so no field set by one failing case carries into the next.
        ShaderOptions options;
        std::string error;
        EXPECT_FALSE(parseOptions(c.words, c.keepOthers, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // --help alone succeeds and sets help, even though no shader file is given.
    ShaderOptions help;
    std::string error;
    EXPECT_TRUE(parseOptions({"--help"}, false, help, error));
    EXPECT_TRUE(help.help);
}
