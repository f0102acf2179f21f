// VorbisDecoder: one Ogg Vorbis file opened with libvorbisfile and read as stereo float frames
// (mono is spread to both sides, more channels are mixed down). The file is decoded piece by
// piece as it is read, never held whole. Owned by the stream that plays it; open() returns false
// for a missing, empty, non-Vorbis or audio-less file, and a damaged stream just ends early.
// One thread at a time: the owner guards it with the audio lock.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

class VorbisDecoder {
public:
    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    bool open(const char* path);

    int getRate() const { return rate; }
    int getChannels() const { return channels; }
    int64_t getTotalFrames() const { return totalFrames; }
    long getFileBytes() const { return fileBytes; }

    // Up to maxFrames interleaved stereo frames into out; 0 at the end of the stream or when
    // the stream is damaged beyond what skipping a hole can mend.
    int read(float* out, int maxFrames);

    // Sample-exact; crosslaps with what would have been decoded next when lap is set, so a jump
    // within sounding audio does not click. False when the decoder cannot get there.
    bool seek(int64_t frame, bool lap);

private:
    void mixToStereo(float** pcm, int frames, int sourceChannels, float* out) const;

    OggVorbis_File file{};
    bool opened = false;
    int rate = 0;
    int channels = 0;
    int64_t totalFrames = 0;
    long fileBytes = 0;
};
