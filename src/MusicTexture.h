// MusicTexture: Shadertoy's music channel, 512x2, row 0 the spectrum, row 1 the waveform, of the
// music as heard at a position (exact, and the same in a capture): a GL texture a shader samples
// like any channel. The bytes come from MusicAnalysis, which reads the music file with a decoder
// of its own, so live play, a capture and a capture from --from show the same texture for the
// same position (MusicAnalysis.h says how the spectrum is smoothed so that this holds).
//
// The texture is GL_LUMINANCE, 8 bits: a shader reads the value in the red channel (0..1 for the
// bytes 0..255), as from the site. Linear filtering and edge clamping, so texture coordinates
// y 0.25 and 0.75 fall on rows 0 and 1, and x (k + 0.5) / 512 on bin k, which lies at
// k x sampleRate() / 2048 Hz.
//
// Made and destroyed with the GL context current, by its owner (a shader part); one thread, the
// GL one. A music path of "" or a file that cannot be read (logged) gives silence: the spectrum
// 0, the waveform 128. update() binds the texture to upload and puts back the binding it found
// on the active texture unit; it changes no other GL state (the rows are 512 bytes, whole for
// any unpack alignment).
//
//     MusicTexture music(description.musicPath);   // once the context is up
//     music.update(musicMs);                        // each frame, before drawing
//     glBindTexture(GL_TEXTURE_2D, music.textureId());
#pragma once

#include "MusicAnalysis.h"

#include <string>

class MusicTexture {
public:
    explicit MusicTexture(const std::string& musicPath);
    ~MusicTexture();
    MusicTexture(const MusicTexture&) = delete;
    MusicTexture& operator=(const MusicTexture&) = delete;

    // Once a frame before drawing; the same position as last time does no work.
    void update(unsigned musicMs);
    unsigned textureId() const { return id; }
    static const int width = 512;
    static const int height = 2;

    // The music's sample rate at the last position (0 without music), for the bins' frequencies.
    int sampleRate() const { return analysis.sampleRate(); }
    // The bytes last uploaded, row 0 then row 1.
    const uint8_t* rows() const { return analysis.rows(); }

private:
    void upload(bool whole);

    MusicAnalysis analysis;
    unsigned id = 0;
};
