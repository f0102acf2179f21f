/*
 * Encodes a generated signal to an Ogg Vorbis file. The chainable setters only store settings and
 * the generator. writeFrames() builds a fresh Encoder, writes the three header packets on pages of
 * their own, then feeds the generator's samples in 1024-frame blocks. After each block it drains
 * finished packets into pages and the file. At the end it marks the end of the stream and flushes
 * what remains. Encoder's destructor tears the libvorbis state down on every return path.
 */
#include "OggWriter.h"

#include "OpenFile.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A page is written as its header bytes followed by its body; a short write of either fails it.
bool writePage(FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, file) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, file) == size_t(page.body_len);
}

// The libvorbis/libogg state of one encoding run, torn down in reverse order.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // These flags record which parts were initialised, so after an early return the destructor
    // clears only those.
    bool dspReady = false;
    bool streamReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        if (streamReady)
            ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// Moves every finished packet into pages and the pages into the file.
bool drain(Encoder& encoder, FILE* file) {
    ogg_packet packet;
    ogg_page page;
    // The work runs in three stages. Analysis hands out blocks, bitrate management turns them into
    // packets, and the stream packs packets into pages. pageout returns a page only once one is
    // full, so data may wait for a later call or the final flush.
    while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
        vorbis_analysis(&encoder.block, nullptr);
        vorbis_bitrate_addblock(&encoder.block);
        while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) == 1) {
            ogg_stream_packetin(&encoder.stream, &packet);
            while (ogg_stream_pageout(&encoder.stream, &page) != 0) {
                if (!writePage(file, page))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

OggWriter::OggWriter(int rate, int channels) : rate(rate), channels(channels) {
    tone(440.0);
}

OggWriter& OggWriter::tone(double hz, float amplitude) {
    // Example: 440 Hz at 44100 Hz advances about 0.0627 radians a frame. The channel argument is
    // ignored, so every channel carries the same tone.
    double radiansPerFrame = 2.0 * M_PI * hz / rate;
    generator = [radiansPerFrame, amplitude](long frame, int) {
        return amplitude * static_cast<float>(std::sin(radiansPerFrame * frame));
    };
    return *this;
}

OggWriter& OggWriter::signal(Signal value) {
    generator = std::move(value);
    return *this;
}

OggWriter& OggWriter::silence() {
    generator = [](long, int) { return 0.0f; };
    return *this;
}

OggWriter& OggWriter::noise(float amplitude) {
    generator = [amplitude](long frame, int channel) {
        // The hash uses only the frame and the channel, so the same frames give the same noise on
        // every run. Its low 16 bits map 0 to -1 and 65535 to 1 before scaling.
        uint32_t hash = static_cast<uint32_t>(frame) * 2654435761u + channel * 40503u;
        hash ^= hash >> 15;
        hash *= 2246822519u;
        hash ^= hash >> 13;
        return amplitude * ((hash & 0xffff) / 32767.5f - 1.0f);
    };
    return *this;
}

OggWriter& OggWriter::quality(float value) {
    vbrQuality = value;
    return *this;
}

OggWriter& OggWriter::serial(int value) {
    streamSerial = value;
    return *this;
}

OggWriter& OggWriter::comment(const std::string& tag, const std::string& value) {
    commentTag = tag;
    commentValue = value;
    return *this;
}

bool OggWriter::write(const std::string& path, double seconds) const {
    // Rounded to whole frames: 45.0 s at 44100 Hz is 1984500 frames.
    return writeFrames(path, std::lround(seconds * rate));
}

bool OggWriter::writeFrames(const std::string& path, long totalFrames) const {
    Encoder encoder;
    // The encoder state is local to each call, so one OggWriter can write several files.
    if (vorbis_encode_init_vbr(&encoder.info, channels, rate, vbrQuality) != 0)
        return false;
    vorbis_comment_add_tag(&encoder.comment, commentTag.c_str(), commentValue.c_str());
    if (vorbis_analysis_init(&encoder.dsp, &encoder.info) != 0)
        return false;
    vorbis_block_init(&encoder.dsp, &encoder.block);
    encoder.dspReady = true;
    ogg_stream_init(&encoder.stream, streamSerial);
    encoder.streamReady = true;

    // The file is created only once the encoder is set up, so an encoder failure leaves no file
    // behind.
    FILE* file = openFile(path, "wb");
    if (file == nullptr)
        return false;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments,
                              &codebooks);
    ogg_stream_packetin(&encoder.stream, &identification);
    ogg_stream_packetin(&encoder.stream, &comments);
    ogg_stream_packetin(&encoder.stream, &codebooks);
    bool ok = true;
    ogg_page page;
    // The headers get pages of their own, so audio starts on a fresh page.
    while (ok && ogg_stream_flush(&encoder.stream, &page) != 0)
        ok = writePage(file, page);

    // The encoder's output depends on how its input is handed over: one size always.
    const long blockFrames = 1024;
    // The last block is shorter: 2500 frames go in as 1024, 1024 and 452.
    for (long done = 0; ok && done < totalFrames; done += blockFrames) {
        long frames = std::min(blockFrames, totalFrames - done);
        // The buffer is planar, one array per channel, hence the channel-outer loop.
        float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(frames));
        for (int channel = 0; channel < channels; ++channel) {
            for (long i = 0; i < frames; ++i)
                buffer[channel][i] = generator(done + i, channel);
        }
        vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(frames));
        ok = drain(encoder, file);
    }
    // Writing zero frames marks the end of the stream, so the encoder releases its last blocks to
    // the drain below.
    vorbis_analysis_wrote(&encoder.dsp, 0);
    ok = ok && drain(encoder, file);
    // This flush forces out the final, partly filled page.
    while (ok && ogg_stream_flush(&encoder.stream, &page) != 0)
        ok = writePage(file, page);
    // fclose runs even after a failed write, and either failure makes the result false.
    return std::fclose(file) == 0 && ok;
}
