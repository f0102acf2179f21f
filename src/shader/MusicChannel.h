// MusicChannel: the music texture (MusicTexture: Shadertoy's 512x2 spectrum and waveform of the
// music as heard, exact in a capture) as a shader channel: the one place the shader layer
// reaches it, so a shader part only holds a pointer. On the GL thread, with the window's context;
// textureAt changes no GL state (MusicTexture::update puts back the binding it finds).
//
//     MusicTexture* music = musicchannel::make(demo.musicPath);   // once the window exists
//     GLuint texture = musicchannel::textureAt(music, musicMs);    // each frame, before drawing
#pragma once

#include <string>

class MusicTexture;

namespace musicchannel {

// The texture of the music file's sound ("" or a file that cannot be read: silence); the caller
// owns it (release).
MusicTexture* make(const std::string& musicPath);
void release(MusicTexture* music);
// Brings the texture to the music position and returns its GL name; 0 for no texture.
unsigned textureAt(MusicTexture* music, unsigned musicMs);

const int width = 512; // MusicTexture::width and height
const int height = 2;

} // namespace musicchannel
