/*
 * Plays one shader file over an area of the frame. Each draw call passes through takeEdits, which
 * rereads the file and the sync track names and recompiles when either has changed. It then binds
 * the four channels to texture units 0 to 3, sets the Shadertoy-style uniforms and draws one quad.
 * When a channel asks for feedback, the result is copied into the feedback texture. A failed
 * compile keeps the last good program with its errors drawn over it, or shows the error screen
 * when nothing has compiled yet; in a capture it ends the run instead.
 */
#include "ShaderPart.h"

#include "Core.h"
#include "Debug.h"
#include "MusicChannel.h"
#include "Scenehandler.h"
#include "ShaderCompiler.h"
#include "ShaderErrorPanel.h"
#include "ShaderGL.h"
#include "ShaderLog.h"
#include "SyncTracks.h"
#include "Texture.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Sent unchanged as iSampleRate.
const float sampleRate = 44100.0f;
// Frames the frame rate is measured over.
const size_t rateFrames = 30;

// In a capture, a failing shader ends the run, the mouse is not read, and iDate follows the music
// position instead of the wall clock.
bool inCapture() {
    Music* music = Core::getInstance()->getMusic();
    return music != nullptr && music->isOffline();
}

// A texture the copy or upload fills: linear, clamped (any size draws on WebGL 1 too).
GLuint makeTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows padded to the default unpack alignment of 4.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const std::vector<unsigned char> black(row * static_cast<size_t>(height), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 black.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

ShaderPart::ShaderPart(std::string path, const SyncTracks* tracks)
    : watch(std::move(path), maxBytes), tracks(tracks), started(std::time(nullptr)) {}

ShaderPart::~ShaderPart() {
    // The program can only be deleted through the resolved table. The textures use GL 1.1 calls
    // and need no table.
    const ShaderGL* gl = program != 0 ? ShaderGL::get() : nullptr;
    if (gl != nullptr)
        gl->deleteProgram(program);
    if (blackTexture != 0)
        glDeleteTextures(1, &blackTexture);
    if (feedbackTexture != 0)
        glDeleteTextures(1, &feedbackTexture);
}

// The area is given in fractions of the viewport found at draw time. Example: (0.5, 0, 0.5, 1) on
// 640x480 is x 320, width 320, at full height.
void ShaderPart::setArea(float x, float y, float width, float height) {
    area[0] = x;
    area[1] = y;
    area[2] = width;
    area[3] = height;
}

bool ShaderPart::validChannel(int channel) const {
    if (channel >= 0 && channel < channelCount)
        return true;
    rzError() << "Shader " << path() << ": there is no channel " << channel
              << " (iChannel0 to iChannel3)" << endl;
    return false;
}

// This replaces whatever the channel showed before. This part's destructor deletes neither the
// picture nor the music texture.
void ShaderPart::setPictureChannel(int channel, Texture* picture) {
    if (validChannel(channel))
        channels[channel] = {ChannelKind::Picture, picture, nullptr};
}

void ShaderPart::setFeedbackChannel(int channel) {
    if (validChannel(channel))
        channels[channel] = {ChannelKind::Feedback, nullptr, nullptr};
}

void ShaderPart::setMusicChannel(int channel, MusicTexture* music) {
    if (validChannel(channel))
        channels[channel] = {ChannelKind::Music, nullptr, music};
}

// Loads and compiles ahead of the first draw. Without shaders it does nothing.
void ShaderPart::prepare() {
    const ShaderGL* gl = ShaderGL::get();
    if (gl == nullptr)
        return;
    makeTextures();
    takeEdits(*gl);
}

void ShaderPart::enter() {
    // Zero sizes make the next draw remake the feedback texture in black, since the area is always
    // at least 1 pixel wide. iFrame starts again at 0.
    feedbackWidth = feedbackHeight = 0;
    frameCount = 0;
    recentFrames.clear();
    timeDelta = frameRate = 0.0f;
}

void ShaderPart::refuse(const std::vector<std::string>& lines) {
    errorLines = lines;
    for (const std::string& line : lines)
        rzError() << line << endl;
    // In a capture the run ends with status 1, instead of going on with the last good program or
    // the error screen.
    if (inCapture()) {
        rzError() << "Shader " << path() << " does not compile: the capture fails" << endl;
        Core::getInstance()->endRun(1);
        return;
    }
    if (program != 0)
        rzError() << "Shader " << path() << ": keeping the last good program" << endl;
}

bool ShaderPart::takeEdits(const ShaderGL& gl) {
    bool changed = false;
    std::string fresh;
    // Only Taken replaces the text; any other result keeps the last text that was read.
    const FileWatch::Change change = watch.check(fresh);
    if (change == FileWatch::Change::TooLarge) {
        refuse({path() + ": " + std::to_string(watch.size()) + " bytes, more than the " +
                std::to_string(maxBytes) + " (1 MiB) a shader file may hold"});
        unreadableShown = true;
        // Outside a capture the draw goes on, with the last program (if any) and the size error
        // drawn over it.
        return !inCapture();
    }
    if (change == FileWatch::Change::Taken) {
        text = fresh;
        haveText = true;
        unreadableShown = false;
        changed = true;
    } else if (!haveText) {
        // unreadableShown limits the cannot-read message to one time, until the file is read
        // again.
        if (!unreadableShown)
            refuse({path() + ": cannot read the shader file"});
        unreadableShown = true;
        return !inCapture();
    }
    std::vector<std::string> names =
        tracks != nullptr ? tracks->names() : std::vector<std::string>();
    // The names are compared on every call, so a sync file that gains or loses tracks triggers a
    // recompile with a new set of uniforms.
    if (names != trackNames) {
        trackNames = names;
        std::vector<std::string> refused;
        syncUniforms = ShaderSource::syncUniforms(trackNames, refused);
        for (const std::string& track : refused)
            rzWarning() << "Shader " << path() << ": the sync track \"" << track
                        << "\" gets no uniform (" << ShaderSource::uniformName(track)
                        << " is taken or reserved in GLSL)" << endl;
        changed = true;
    }
    if (changed)
        compile(gl);
    // False tells draw to skip the frame. This happens in a capture once the scene handler has an
    // end requested.
    return !(inCapture() && Core::getInstance()->getSceneHandler()->endRequested());
}

void ShaderPart::compile(const ShaderGL& gl) {
    ShaderCompiler compiler(gl);
    std::string log;
    const GLuint built = compiler.build(ShaderSource::fragment(text, syncUniforms), log);
    if (built == 0) {
        std::vector<std::string> lines;
        for (const ShaderMessage& message :
             ShaderLog::parse(log, compiler.lineShift(), ShaderLog::countLines(text)))
            if (!message.warning)
                lines.push_back(ShaderLog::format(path(), message));
        // Every message may be a warning, or the log may not parse. A failed compile still shows
        // at least one line.
        if (lines.empty())
            lines.push_back(path() + ": the driver refused the shader");
        refuse(lines);
        return;
    }
    // The old program is replaced only after the new one links, so an error never leaves the part
    // without a program it had.
    if (program != 0)
        gl.deleteProgram(program);
    program = built;
    locateUniforms(gl);
    errorLines.clear();
    ++compileCount;
    rzDebug() << "Shader " << path() << " compiled" << endl;
}

void ShaderPart::locateUniforms(const ShaderGL& gl) {
    // getUniformLocation returns -1 for a uniform the shader lacks or the linker dropped, and GL
    // ignores uniform calls at -1. That is why every name is looked up regardless.
    const auto at = [&gl, this](const char* name) { return gl.getUniformLocation(program, name); };
    uniforms = Uniforms();
    uniforms.resolution = at("iResolution");
    uniforms.time = at("iTime");
    uniforms.timeDelta = at("iTimeDelta");
    uniforms.frame = at("iFrame");
    uniforms.frameRate = at("iFrameRate");
    uniforms.date = at("iDate");
    uniforms.mouse = at("iMouse");
    uniforms.sampleRate = at("iSampleRate");
    uniforms.channelResolution = at("iChannelResolution");
    uniforms.channelTime = at("iChannelTime");
    uniforms.partTime = at("partTime");
    uniforms.partProgress = at("partProgress");
    uniforms.origin = at("tirvOrigin");
    for (const SyncUniform& sync : syncUniforms) {
        const GLint location = at(sync.uniform.c_str());
        // Only tracks that the shader actually uses are kept, so setUniforms samples no others.
        if (location >= 0)
            uniforms.sync.emplace_back(sync.track, location);
    }
    // The samplers never change: unit n for iChannel<n>.
    gl.useProgram(program);
    for (int channel = 0; channel < channelCount; ++channel) {
        const std::string name = "iChannel" + std::to_string(channel);
        const GLint location = at(name.c_str());
        if (location >= 0)
            gl.uniform1i(location, channel);
    }
    gl.useProgram(0);
}

void ShaderPart::makeTextures() {
    // These are made lazily because they need the GL context. Later calls do nothing.
    if (blackTexture == 0)
        blackTexture = makeTexture(1, 1);
    if (!panel)
        panel.reset(new ShaderErrorPanel());
}

void ShaderPart::countFrame(unsigned musicMs) {
    const bool first = recentFrames.empty();
    // Seconds since the previous frame's music time. It is 0 on the first frame and after a seek
    // back.
    timeDelta = first || musicMs < recentFrames.back()
                    ? 0.0f
                    : static_cast<float>(musicMs - recentFrames.back()) / 1000.0f;
    if (!first && musicMs == recentFrames.back())
        return; // paused: the rate holds
    if (!first && musicMs < recentFrames.back())
        recentFrames.clear(); // a seek back: measured afresh
    recentFrames.push_back(musicMs);
    if (recentFrames.size() > rateFrames)
        recentFrames.pop_front();
    // The rate comes from music time over up to 30 timestamps. Example: 30 frames 20 ms apart span
    // 580 ms, giving 29 * 1000 / 580 = 50.
    const unsigned span = recentFrames.back() - recentFrames.front();
    if (span > 0)
        frameRate =
            static_cast<float>(recentFrames.size() - 1) * 1000.0f / static_cast<float>(span);
}

void ShaderPart::readMouse(const Pixels& pixels) {
    // In a capture the mouse is not read, so iMouse keeps its last values.
    if (inCapture())
        return;
    int x = 0, y = 0;
    const bool held = (SDL_GetMouseState(&x, &y) & SDL_BUTTON(1)) != 0;
    const int windowHeight = static_cast<int>(Core::getInstance()->getDemoResY());
    const float areaX = static_cast<float>(x - pixels.x);
    // SDL counts y down from the window's top. This flips y to count up from the bottom and makes
    // both coordinates relative to the area. Example: window height 480, mouse y 100 and area y 0
    // give 380.
    const float areaY = static_cast<float>(windowHeight - y - pixels.y);
    if (held) {
        mouse[0] = areaX;
        mouse[1] = areaY;
        // While button 1 is held, xy follow the pointer and z stays positive. zw take the press
        // position on the first held frame, after which w turns negative. On release, both z and w
        // turn negative.
        if (!mouseHeld) {
            mouse[2] = areaX;
            mouse[3] = areaY;
        } else {
            mouse[3] = -std::fabs(mouse[3]);
        }
        mouse[2] = std::fabs(mouse[2]);
    } else {
        mouse[2] = -std::fabs(mouse[2]);
        mouse[3] = -std::fabs(mouse[3]);
    }
    mouseHeld = held;
}

void ShaderPart::dateAt(unsigned musicMs, float date[4]) const {
    using namespace std::chrono;
    std::time_t seconds;
    double fraction;
    // A capture's date is the part's start time plus the music position, so it advances with the
    // capture, not with the wall clock.
    if (inCapture()) {
        seconds = started + static_cast<std::time_t>(musicMs / 1000);
        fraction = (musicMs % 1000) / 1000.0;
    } else {
        const auto now = system_clock::now();
        seconds = system_clock::to_time_t(now);
        fraction = static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() %
                                       1000) /
                   1000.0;
    }
    const std::tm local = *std::localtime(&seconds);
    date[0] = static_cast<float>(local.tm_year + 1900);
    // tm_mon counts from 0 for January.
    date[1] = static_cast<float>(local.tm_mon);
    date[2] = static_cast<float>(local.tm_mday);
    // Seconds since local midnight. Example: 14:30:05.250 gives 52205.25.
    date[3] =
        static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

void ShaderPart::bindChannel(int channel, unsigned musicMs, float size[3]) {
    const Channel& source = channels[channel];
    // Each channel writes its width, height and 1 into size, or leaves zeros when it shows black.
    size[0] = size[1] = size[2] = 0.0f;
    GLuint texture = blackTexture;
    switch (source.kind) {
    case ChannelKind::Picture:
        // A picture with width 0 draws as black with size 0. A loaded picture binds itself and
        // skips the bind at the end.
        if (source.picture == nullptr || source.picture->getWidth() == 0)
            break;
        size[0] = static_cast<float>(source.picture->getWidth());
        size[1] = static_cast<float>(source.picture->getHeight());
        size[2] = 1.0f;
        source.picture->bind();
        return;
    case ChannelKind::Feedback:
        size[0] = static_cast<float>(feedbackWidth);
        size[1] = static_cast<float>(feedbackHeight);
        size[2] = 1.0f;
        // drawProgram has already made this texture at the area's size. It holds the copy of the
        // previous frame, or black on the first frame.
        texture = feedbackTexture;
        break;
    case ChannelKind::Music:
        texture = musicchannel::textureAt(source.music, musicMs);
        // 0 comes back for a null music texture; the channel then draws black with size 0.
        if (texture == 0) {
            texture = blackTexture;
            break;
        }
        size[0] = static_cast<float>(musicchannel::width);
        size[1] = static_cast<float>(musicchannel::height);
        size[2] = 1.0f;
        break;
    case ChannelKind::Empty:
        break;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void ShaderPart::setUniforms(const ShaderGL& gl, const PartTime& time, const Pixels& pixels,
                             const float channelSizes[]) {
    const float seconds = static_cast<float>(time.musicMs) / 1000.0f;
    gl.uniform3f(uniforms.resolution, static_cast<float>(pixels.width),
                 static_cast<float>(pixels.height), 1.0f);
    gl.uniform1f(uniforms.time, seconds);
    gl.uniform1f(uniforms.timeDelta, timeDelta);
    gl.uniform1i(uniforms.frame, frameCount);
    gl.uniform1f(uniforms.frameRate, frameRate);
    float date[4];
    dateAt(time.musicMs, date);
    gl.uniform4f(uniforms.date, date[0], date[1], date[2], date[3]);
    gl.uniform4f(uniforms.mouse, mouse[0], mouse[1], mouse[2], mouse[3]);
    gl.uniform1f(uniforms.sampleRate, sampleRate);
    // 12 floats: one vec3 per channel, as bindChannel filled them.
    if (uniforms.channelResolution >= 0)
        gl.uniform3fv(uniforms.channelResolution, channelCount, channelSizes);
    float channelTimes[channelCount];
    for (int channel = 0; channel < channelCount; ++channel)
        channelTimes[channel] = channels[channel].kind == ChannelKind::Picture ||
                                        channels[channel].kind == ChannelKind::Empty
                                    ? 0.0f
                                    : seconds;
    if (uniforms.channelTime >= 0)
        gl.uniform1fv(uniforms.channelTime, channelCount, channelTimes);
    gl.uniform1f(uniforms.partTime, time.seconds);
    gl.uniform1f(uniforms.partProgress, time.progress);
    gl.uniform2f(uniforms.origin, static_cast<float>(pixels.x), static_cast<float>(pixels.y));
    for (const auto& sync : uniforms.sync)
        gl.uniform1f(sync.second, tracks->value(sync.first, time.musicMs, 0.0f));
}

// One pass: the area is the viewport, channel n on texture unit n, the program over one quad in
// clip space, then the feedback copy of the area. Restores the enables, blending and viewport;
// leaves program 0, texture 0 on units 3 to 0 and unit 0 active.
void ShaderPart::drawProgram(const ShaderGL& gl, const PartTime& time, const Pixels& pixels) {
    bool feedback = false;
    // Any feedback channel makes the pass keep a copy of its area.
    for (const Channel& channel : channels)
        feedback = feedback || channel.kind == ChannelKind::Feedback;
    // A new area size, or the reset in enter, remakes the texture black at that size before any
    // channel reads it.
    if (feedback && (feedbackWidth != pixels.width || feedbackHeight != pixels.height)) {
        if (feedbackTexture != 0)
            glDeleteTextures(1, &feedbackTexture);
        feedbackTexture = makeTexture(pixels.width, pixels.height);
        feedbackWidth = pixels.width;
        feedbackHeight = pixels.height;
    }

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
    glViewport(pixels.x, pixels.y, pixels.width, pixels.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    if (blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    float channelSizes[channelCount * 3];
    for (int channel = 0; channel < channelCount; ++channel) {
        // Unit n gets channel n, matching the sampler values that locateUniforms set.
        gl.activeTexture(GL_TEXTURE0 + channel);
        bindChannel(channel, time.musicMs, &channelSizes[channel * 3]);
    }
    gl.activeTexture(GL_TEXTURE0);
    gl.useProgram(program);
    setUniforms(gl, time, pixels, channelSizes);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    gl.useProgram(0);
    if (feedback) {
        // The copy happens after the quad, so the channel reads this frame's picture on the next
        // frame. It reads from the current framebuffer at the area's window position.
        glBindTexture(GL_TEXTURE_2D, feedbackTexture);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, pixels.x, pixels.y, pixels.width, pixels.height,
                         0);
    }
    for (int channel = channelCount - 1; channel >= 0; --channel) {
        gl.activeTexture(GL_TEXTURE0 + channel);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glPopAttrib();
}

void ShaderPart::draw(const PartTime& time) {
    const ShaderGL* gl = ShaderGL::get();
    if (gl == nullptr)
        return;
    makeTextures();
    if (!takeEdits(*gl))
        return;
    GLint frame[4];
    glGetIntegerv(GL_VIEWPORT, frame);
    Pixels pixels;
    // Example: a 0,0,1280,720 viewport and area (0.25, 0, 0.5, 1) give x 320, width 640 and height
    // 720. Each size rounds to at least 1.
    pixels.x = frame[0] + static_cast<int>(std::lround(area[0] * frame[2]));
    pixels.y = frame[1] + static_cast<int>(std::lround(area[1] * frame[3]));
    pixels.width = std::max(1, static_cast<int>(std::lround(area[2] * frame[2])));
    pixels.height = std::max(1, static_cast<int>(std::lround(area[3] * frame[3])));
    if (program == 0) {
        // Nothing has compiled yet, so the errors fill the frame and no frame is counted.
        panel->drawScreen(errorLines);
        return;
    }
    // This runs before drawing, so iTimeDelta and iFrameRate include this frame. iFrame counts up
    // only afterward, so the first drawn frame is 0.
    countFrame(time.musicMs);
    readMouse(pixels);
    drawProgram(*gl, time, pixels);
    ++frameCount;
    // Errors alongside a program mean the last good program is running, so the errors are drawn
    // over its picture.
    if (!errorLines.empty())
        panel->drawOver(errorLines);
}
