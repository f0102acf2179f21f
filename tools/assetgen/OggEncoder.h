// Encodes a stereo float buffer as an Ogg Vorbis file with libvorbisenc (variable bit rate).
// The stream's serial number is fixed and no date goes into the comments, so the same samples
// give the same file. Reports a failure by returning false after printing the reason.
#pragma once

#include "Synth.h"

#include <string>

class OggEncoder {
public:
    static bool write(const std::string& path, const StereoBuffer& audio, int sampleRate,
                      float quality = 0.3f);
};
