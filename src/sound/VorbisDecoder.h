// VorbisDecoder: one Ogg Vorbis file opened with libvorbisfile and read as stereo float frames
// (mono is spread to both sides, more channels are mixed down). The file is decoded piece by
// piece as it is read, never held whole. Owned by the stream that plays it; open() returns false
// for a missing, empty, non-Vorbis or audio-less file, and a damaged stream just ends early.
// One thread at a time: the owner guards it with the audio lock.
//
// A chained file's links may differ in rate and channel count. Frames are counted across the
// whole chain (frame 0 is the first of link 0, the first of link 1 follows the last of link 0,
// as libvorbisfile counts them); each link keeps its own rate, and times in milliseconds add up
// link by link, so the position is right in every link.
//
// Header values are checked before any arithmetic and before the library decodes: open()
// refuses, with one log line saying why, a link whose rate lies outside 1000..384000 Hz, whose
// channel count lies outside 1..255, whose length is negative, a chain longer than 2^31 - 1 ms,
// a link whose decoder cannot be set up from its headers (libvorbis 1.3.7 would go on with the
// codebooks of the failed set-up and divide by zero in its residue decode), and a page layout
// the library's seek cannot handle (see OggPageScan). A file that multiplexes other streams with
// its Vorbis one (Skeleton, Theora, a second track) plays its first Vorbis stream: the library is
// shown that stream alone (see OggTrackView), when that stream passes these checks; otherwise the
// file is judged whole, as before.
#pragma once

#include "OggTrackView.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class VorbisDecoder {
public:
    // Rates outside this range are no music anyone has made; those at 2^31 and above do not
    // even fit an int.
    static const long minRate = 1000;
    static const long maxRate = 384000;

    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    bool open(const char* path);

    int getRate() const { return links.empty() ? 0 : links.front().rate; } // of link 0
    int getChannels() const { return links.empty() ? 0 : links.front().channels; }
    int getLinkCount() const { return static_cast<int>(links.size()); }
    int64_t getTotalFrames() const { return totalFrames; }
    double getLengthMs() const { return lengthMs; } // exact, never negative
    long getFileBytes() const { return fileBytes; }

    // The link that frame lies in (the last link for frames at or past the end), its rate, and
    // the frame where the next link starts (the total at the last link).
    int linkAt(int64_t frame) const;
    int rateOf(int link) const { return links[link].rate; }
    int64_t linkEndFrame(int link) const;
    int64_t linkStartFrame(int link) const { return links[link].firstFrame; }

    // Chain frame (fractional for positions between frames) to milliseconds and back, each
    // link at its own rate; both clamp to the chain.
    double framesToMs(double frame) const;
    int64_t msToFrame(double ms) const;

    // Up to maxFrames interleaved stereo frames into out, all from one link (its index goes to
    // link); 0 at the end of the stream or when the stream is damaged beyond what skipping a
    // hole can mend.
    int read(float* out, int maxFrames, int& link);

    // Sample-exact. False when the decoder cannot get there. (No crosslap: libvorbisfile's
    // ov_pcm_seek_lap copies a negative size on some damaged streams; the stream fades instead.)
    bool seek(int64_t frame);

private:
    struct Link {
        int rate;
        int channels;
        int64_t firstFrame;
        int64_t frames;
        double startMs;
    };

    // Opens the file as libvorbisfile is to see it (its first Vorbis stream alone, or whole);
    // false, with a problem to report if there is one, when it cannot play it.
    bool openThrough(const char* path, bool leaveOutOthers, std::string& problem);
    void close();
    bool readLinks(std::string& problem);
    bool decodersCanStart(std::string& problem);
    void mixToStereo(float** pcm, int frames, int sourceChannels, float* out) const;

    std::unique_ptr<OggTrackView> view; // what file reads from; outlives it (see the destructor)
    OggVorbis_File file{};
    bool opened = false;
    std::vector<Link> links;
    int64_t totalFrames = 0;
    double lengthMs = 0.0;
    long fileBytes = 0;
};
