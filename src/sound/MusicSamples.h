// MusicSamples: a music file's decoded samples, mixed to mono, for any range of frames: what the
// music channel analyses. It decodes with a VorbisDecoder of its own (so a hostile file is
// refused or contained exactly as for the music that plays), apart from the stream being played:
// what it reads depends on the file alone, never on how far playback has decoded or where the
// output is. Frames are counted across a chained file as VorbisDecoder counts them. Frames before
// the start and past the end read as silence, and so does everything of a file that did not open.
//
// Reading on from the last range read decodes on; a range elsewhere seeks (sample-exact, so it
// reads the same samples as decoding up to it). Frames before forgetBefore's mark are dropped, so
// memory stays bounded whatever the music's length. A stream that breaks off early, or a seek the
// decoder cannot make, is logged once; from there on the file reads as silence.
// Owned by MusicAnalysis; one thread at a time.
#pragma once

#include "VorbisDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

class MusicSamples {
public:
    // False for "" (no music, not logged) and for a file the decoder refuses (logged).
    bool open(const std::string& path);
    bool isOpen() const { return opened; }

    // The frame heard at a music position. Past the end it runs on at the last link's rate, so
    // that a position past the end reads silence rather than the music's last frames.
    int64_t frameAt(double ms) const;
    // The music's length; 0 without music.
    double lengthMs() const { return opened ? decoder.getLengthMs() : 0.0; }
    // The sample rate at a frame: its link's (the last link's past the end); 0 without music.
    int rateAt(int64_t frame) const;

    // count mono frames from first on into out.
    void read(int64_t first, int count, float* out);
    // Frames before frame will not be read again soon.
    void forgetBefore(int64_t frame);

    // Decoded frames held (with the front not yet moved out), for tests.
    size_t bufferedFrames() const { return buffer.size(); }
    // How often the decoder was sent elsewhere, for tests and benchmarks.
    long seekCount() const { return seeks; }

private:
    int64_t bufferEnd() const { return bufferFirst + static_cast<int64_t>(buffer.size() - kept); }
    static int64_t framesIn(double ms, int rate);
    void restartAt(int64_t frame);
    // Decodes at least up to frame (or to where the stream ends).
    void decodeUpTo(int64_t frame);

    std::string path;
    VorbisDecoder decoder;
    bool opened = false;
    std::vector<double> linkStartMs;
    int64_t readableEnd = 0; // the claimed length, or where the stream broke off
    bool breakLogged = false;

    // Mono frames from bufferFirst on start at buffer[kept]; the front is dropped lazily.
    std::vector<float> buffer;
    size_t kept = 0;
    int64_t bufferFirst = 0;
    std::vector<float> stereo; // the decoder's output
    long seeks = 0;
};
