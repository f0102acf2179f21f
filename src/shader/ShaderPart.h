// ShaderPart: a Part that draws a fragment shader from a file over its area of the frame (the
// whole frame unless set), written as on Shadertoy:
//
//     void mainImage(out vec4 fragColor, in vec2 fragCoord) {   // fragCoord in pixels
//         fragColor = vec4(fragCoord / iResolution.xy, 0.5 + 0.5 * sin(iTime), 1.0);
//     }
//
// The engine declares the uniforms (ShaderSource) and sets them each frame:
//   iResolution    the area in pixels (z = 1)
//   iTime          the music position in seconds: what is heard live, exact in a capture
//   iTimeDelta     music time since the part's previous frame (0 on its first; never below 0)
//   iFrame         frames this part has drawn since it entered (0 on its first)
//   iFrameRate     frames a second over its last 30 frames in music time, held while paused
//                  (a capture: its fps)
//   iDate          year, month from 0, day, seconds of the day: the clock's; in a capture the
//                  capture's start plus iTime
//   iMouse         Shadertoy's: xy where the left button is held, z and w the click, positive
//                  while held (w only on the click's frame); 0 in a capture
//   iSampleRate    44100, the sound layer's rate
//   iChannel0..3, iChannelResolution[4], iChannelTime[4]   the channels (below)
//   partTime       seconds since the part's start; partProgress 0 at its start, towards 1 at its
//   end one float per sync track, named as ShaderSource::uniformName says ("dawn.warp": dawn_warp)
// A channel is a picture (a Texture, which LivePictures reloads when its file changes), the
// part's own previous frame (feedback: its area as it drew it, black when it enters), or the
// music texture (MusicChannel); an unset channel is black and its resolution 0.
//
// Live coding: each frame it takes edits of the file (FileWatch: whole contents only, about
// 100 ms after the last write) and of the sync tracks' names, and compiles before drawing. A
// file over maxBytes is refused like a shader that does not compile. A shader that does not compile leaves the last good program
// running and shows its errors over the picture as "FILE:LINE: message" on the author's own
// lines (ShaderErrorPanel), written once to standard error; the next good compile takes them
// away. When nothing has compiled yet (or the file cannot be read) it draws the error screen.
// In a capture (offline music) a compile error, or a file it cannot read, ends the run with
// status 1 instead (Core::endRun), with the same lines on standard error and nothing drawn.
// On a GL without shaders (ShaderGL) it draws nothing at all; the rest of the demo goes on.
//
// GL state, per Scene.h: a draw saves the enables, the blending and the viewport and restores
// them; it leaves program 0 in use, texture 0 bound on units 0 to 3 and unit 0 active, and
// changes nothing else (no matrices: its quad is in clip space). Unblended by default, as on
// Shadertoy: the area is replaced, alpha ignored; with blending on, fragColor's alpha mixes it
// over what the parts before it drew. Its creator owns it; GL objects are made on its first draw
// and freed with it, on the GL thread. The sync tracks, pictures and music texture stay their
// creators' and must outlive it.
//
//     ShaderPart sky("examples/nextdemo/backdrop.frag", &sync.getTracks());
//     sky.setPictureChannel(0, pictures.get(0));
//     sky.setFeedbackChannel(1);
//     sky.prepare();                       // compiled now, not on its first frame
//     timeline->add(8000, 16000, &sky);    // added before the parts it lies under
#pragma once

#include "FileWatch.h"
#include "ShaderSource.h"
#include "Timeline.h"

#include <GL/gl.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MusicTexture;
class ShaderErrorPanel;
class SyncTracks;
class Texture;
struct ShaderGL;

class ShaderPart : public Part {
public:
    static const int channelCount = 4;
    static constexpr uintmax_t maxBytes = uintmax_t(1) << 20;

    // path: the shader file, relative to the working directory. tracks: the sync tracks that
    // become uniforms, or null for none.
    explicit ShaderPart(std::string path, const SyncTracks* tracks = nullptr);
    ~ShaderPart() override;
    ShaderPart(const ShaderPart&) = delete;
    ShaderPart& operator=(const ShaderPart&) = delete;

    // The area as fractions of the frame (the viewport a draw finds): lower-left corner, width
    // and height. Whole pixels, rounded; the whole frame by default.
    void setArea(float x, float y, float width, float height);
    void setBlending(bool on) { blending = on; }

    // What iChannel<channel> shows; a channel outside 0..3 is ignored (and logged).
    void setPictureChannel(int channel, Texture* picture);
    void setFeedbackChannel(int channel);
    void setMusicChannel(int channel, MusicTexture* music);

    // Reads and compiles the shader now, with the window's GL context, so that the part's first
    // frame does not wait for the compile (draw does it otherwise); errors are shown as draw
    // shows them. Nothing on a GL without shaders.
    void prepare();

    // Black feedback, frame count and frame rate from the start.
    void enter() override;
    void draw(const PartTime& time) override;

    const std::string& path() const { return watch.path(); }
    // A compiled program is drawing (not the error screen, not a GL without shaders).
    bool running() const { return program != 0; }
    // The errors of the last compile as shown, "FILE:LINE: message"; empty after a good one.
    const std::vector<std::string>& errors() const { return errorLines; }
    // Good compiles so far, the first included.
    unsigned compiles() const { return compileCount; }

private:
    enum class ChannelKind { Empty, Picture, Feedback, Music };
    struct Channel {
        ChannelKind kind = ChannelKind::Empty;
        Texture* picture = nullptr;
        MusicTexture* music = nullptr;
    };
    // The area in window pixels.
    struct Pixels {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Uniforms {
        GLint resolution = -1, time = -1, timeDelta = -1, frame = -1, frameRate = -1, date = -1,
              mouse = -1, sampleRate = -1, channelResolution = -1, channelTime = -1, partTime = -1,
              partProgress = -1, origin = -1;
        std::vector<std::pair<std::string, GLint>> sync; // track name, location
    };

    bool validChannel(int channel) const;
    // Takes a changed file or changed track names, and compiles; false when the run was ended.
    bool takeEdits(const ShaderGL& gl);
    void compile(const ShaderGL& gl);
    // Shows (and logs) why nothing new is drawn; ends the run in a capture.
    void refuse(const std::vector<std::string>& lines);
    void locateUniforms(const ShaderGL& gl);
    void makeTextures();
    void countFrame(unsigned musicMs);
    void setUniforms(const ShaderGL& gl, const PartTime& time, const Pixels& area,
                     const float channelSizes[]);
    void drawProgram(const ShaderGL& gl, const PartTime& time, const Pixels& area);
    // Binds what the channel shows to the active unit and gives its resolution.
    void bindChannel(int channel, unsigned musicMs, float size[3]);
    void readMouse(const Pixels& area);
    void dateAt(unsigned musicMs, float date[4]) const;

    FileWatch watch;
    const SyncTracks* tracks;
    std::string text;
    bool haveText = false;
    bool unreadableShown = false;
    std::vector<std::string> trackNames;
    std::vector<SyncUniform> syncUniforms;

    GLuint program = 0;
    Uniforms uniforms;
    unsigned compileCount = 0;
    std::vector<std::string> errorLines;
    std::unique_ptr<ShaderErrorPanel> panel;

    float area[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool blending = false;
    Channel channels[channelCount];
    GLuint blackTexture = 0;
    GLuint feedbackTexture = 0;
    int feedbackWidth = 0, feedbackHeight = 0; // 0 x 0: black from the next draw

    int frameCount = 0;
    std::deque<unsigned> recentFrames; // music times of the last frames, oldest first
    float timeDelta = 0.0f;
    float frameRate = 0.0f;
    float mouse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mouseHeld = false;
    std::time_t started;
};
