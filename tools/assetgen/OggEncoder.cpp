/*
 * Writes a stereo float buffer as an Ogg Vorbis file through libvorbis and libogg. write sets up a
 * variable-bit-rate encoder and puts the three header packets on pages of their own. It then feeds
 * the audio in chunks of ChunkFrames frames. After each chunk, drain turns finished blocks into
 * packets and writePages writes out each full page. A zero-frame write marks the end, and a final
 * forced flush writes the last partial page.
 */
#include "OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int StreamSerial = 0x54495256; // "TIRV"
constexpr size_t ChunkFrames = 1024;

// With flush set, ogg_stream_flush forces out pages that are not yet full, so the headers and the
// stream's tail reach the file; otherwise ogg_stream_pageout hands over only full pages and the
// rest waits in the stream. A short fwrite of either header or body stops at once with false.
bool writePages(ogg_stream_state& stream, FILE* file, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, size_t(page.header_len), file) != size_t(page.header_len) ||
            std::fwrite(page.body, 1, size_t(page.body_len), file) != size_t(page.body_len))
            return false;
    }
    return true;
}

// Hands every finished packet to the Ogg stream and writes the full pages out.
bool drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, FILE* file) {
    ogg_packet packet;
    // One chunk can leave several blocks ready, and the inner loop takes every packet the bitrate
    // manager holds for each block before asking for the next block.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            if (!writePages(stream, file, false))
                return false;
        }
    }
    return true;
}

} // namespace

bool OggEncoder::write(const std::string& path, const StereoBuffer& audio, int sampleRate,
                       float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Two channels are fixed here, matching the left and right copies below; any non-zero result
    // means the settings were refused and nothing has been opened yet.
    if (vorbis_encode_init_vbr(&info, 2, sampleRate, quality) != 0) {
        std::fprintf(stderr, "%s: libvorbisenc refused the encoder settings\n", path.c_str());
        vorbis_info_clear(&info);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "TIRV");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, StreamSerial);

    ogg_packet identification, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    // The headers get pages of their own, so audio starts on a fresh page.
    bool ok = writePages(stream, file, true);

    // The loop stops as soon as a drain fails; with no frames at all it is skipped and only the
    // end marker is written. For example, 2500 frames go in as chunks of 1024, 1024 and 452.
    for (size_t start = 0; ok && start < audio.frames(); start += ChunkFrames) {
        size_t count = std::min(ChunkFrames, audio.frames() - start);
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        for (size_t i = 0; i < count; ++i) {
            buffer[0][i] = audio.left[start + i];
            buffer[1][i] = audio.right[start + i];
        }
        vorbis_analysis_wrote(&dsp, int(count));
        ok = drain(dsp, block, stream, file);
    }
    if (ok) {
        // Writing zero frames releases the encoder's last buffered blocks to the drain that
        // follows.
        vorbis_analysis_wrote(&dsp, 0); // end of stream
        ok = drain(dsp, block, stream, file) && writePages(stream, file, true);
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The file is closed whether or not encoding worked, and a failed close also counts as
    // failure, since buffered bytes may not have reached the disk.
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "%s: could not write the Ogg stream\n", path.c_str());
        return false;
    }
    return true;
}
