/*
 * Turns a music file into mono frames on demand by driving its own VorbisDecoder forward through a
 * single growing buffer. read is the entry point: it clips the wanted range to what the file can
 * give, decodes on from the buffer's end when the range lies just ahead, and otherwise restarts
 * the decoder at the range with a seek. forgetBefore moves the buffer's front mark forward and
 * only later erases the dropped frames. readableEnd only shrinks after open, when a seek fails or
 * the stream breaks off, so later reads past that point return silence without touching the
 * decoder.
 */
#include "MusicSamples.h"

#include "Debug.h"

#include <algorithm>
#include <cmath>

namespace {

// Decoding this many frames on is cheaper than a seek, which decodes a packet or two after a
// bisection over the file.
const int64_t longestSkip = 8192;
// Frames asked of the decoder per read; stereo holds twice this, one left and one right value per
// frame.
const int chunkFrames = 4096;

} // namespace

bool MusicSamples::open(const std::string& musicPath) {
    path = musicPath;
    if (path.empty())
        return false;
    opened = decoder.open(path.c_str());
    if (!opened) {
        rzWarning() << "Music channel: cannot read " << path << "; it stays silent" << endl;
        return false;
    }
    // Reads are clipped to this; it drops to where the stream really ended if decoding breaks off
    // early.
    readableEnd = decoder.getTotalFrames();
    // Each link's start in milliseconds, in link order, so that frameAt can binary-search them.
    for (int link = 0; link < decoder.getLinkCount(); ++link)
        linkStartMs.push_back(decoder.framesToMs(double(decoder.linkStartFrame(link))));
    stereo.resize(2 * chunkFrames);
    return true;
}

int64_t MusicSamples::frameAt(double ms) const {
    if (!opened)
        return 0;
    // Past the length the count runs on from the total frames. For example, 500 ms past the end at
    // 44100 Hz gives total + 22050, a frame that reads as silence.
    if (ms >= decoder.getLengthMs()) {
        int last = decoder.getLinkCount() - 1;
        return decoder.getTotalFrames() +
               framesIn(ms - decoder.getLengthMs(), decoder.rateOf(last));
    }
    // The last link that starts at or before ms and holds frames.
    auto after = std::upper_bound(linkStartMs.begin(), linkStartMs.end(), ms);
    // upper_bound finds the first link starting after ms, so the one before it is the link holding
    // ms; a time before every start falls to link 0.
    int link = after == linkStartMs.begin() ? 0 : static_cast<int>(after - linkStartMs.begin()) - 1;
    // A link whose start and end frame are equal holds no frames, so the search steps back to the
    // nearest earlier link that has some.
    while (link > 0 && decoder.linkEndFrame(link) == decoder.linkStartFrame(link))
        --link;
    int64_t frame =
        decoder.linkStartFrame(link) + framesIn(ms - linkStartMs[link], decoder.rateOf(link));
    // framesIn floors, so 1000.5 ms into a 44100 Hz link gives frame 44122. The clamp keeps the
    // result within the file's frames.
    return std::clamp<int64_t>(frame, 0, decoder.getTotalFrames());
}

int64_t MusicSamples::framesIn(double ms, int rate) {
    return static_cast<int64_t>(std::floor(ms * rate / 1000.0));
}

int MusicSamples::rateAt(int64_t frame) const {
    if (!opened)
        return 0;
    // Negative frames are clamped to 0 and so take the first link's rate.
    return decoder.rateOf(decoder.linkAt(std::max<int64_t>(frame, 0)));
}

void MusicSamples::read(int64_t first, int count, float* out) {
    // The whole output is zeroed first, so any part the file cannot supply stays silent.
    std::fill(out, out + count, 0.0f);
    if (!opened)
        return;
    int64_t from = std::max<int64_t>(first, 0);
    // For example, first = -100 and count = 512 read frames 0 to 412 into out[100..512), and
    // out[0..100) stays zero.
    int64_t to = std::min(first + count, readableEnd);
    if (from >= to)
        return;
    // A range up to longestSkip frames past the buffer's end is reached by decoding on; a range
    // before the buffer, or further ahead, costs a seek.
    if (from < bufferFirst || from > bufferEnd() + longestSkip)
        restartAt(from);
    decodeUpTo(to);
    to = std::min(to, bufferEnd()); // the stream may have broken off
    if (from >= to)
        return;
    // Frames before kept are dropped ones still in the vector, so frame bufferFirst sits at index
    // kept.
    const float* source = buffer.data() + kept + (from - bufferFirst);
    std::copy(source, source + (to - from), out + (from - first));
}

void MusicSamples::forgetBefore(int64_t frame) {
    if (frame <= bufferFirst)
        return;
    // A mark past the buffer's end drops only what is held, leaving the buffer empty at its end;
    // the next read before that point then seeks.
    int64_t drop = std::min(frame, bufferEnd()) - bufferFirst;
    kept += static_cast<size_t>(drop);
    bufferFirst += drop;
    // Moved down once the dropped front outweighs what is kept: linear cost overall.
    if (kept > buffer.size() / 2) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kept));
        kept = 0;
    }
}

void MusicSamples::restartAt(int64_t frame) {
    buffer.clear();
    kept = 0;
    bufferFirst = frame;
    ++seeks;
    // The buffer is emptied before the seek, so on either outcome it starts empty at frame.
    if (decoder.seek(frame))
        return;
    // Nothing from here on can be reached: the rest reads as silence (a seek back may still work).
    if (!breakLogged)
        rzWarning() << "Music channel: cannot seek " << path << " to "
                    << static_cast<long>(decoder.framesToMs(static_cast<double>(frame)))
                    << " ms; silence from there" << endl;
    breakLogged = true;
    // Only reads at or past frame become silence; a later read before frame may still restart the
    // decoder successfully.
    readableEnd = std::min(readableEnd, frame);
}

void MusicSamples::decodeUpTo(int64_t frame) {
    // This stops at readableEnd even when frame lies beyond it, so a range near the end never asks
    // the decoder for more.
    while (bufferEnd() < frame && bufferEnd() < readableEnd) {
        int link = 0;
        int frames = decoder.read(stereo.data(), chunkFrames, link);
        // A read returning zero or less before readableEnd means the stream ended early. The end
        // is moved to what was actually decoded, and the loop's second condition keeps this from
        // repeating.
        if (frames <= 0) {
            if (!breakLogged)
                rzWarning() << "Music channel: " << path << " breaks off at "
                            << static_cast<long>(decoder.framesToMs(double(bufferEnd())))
                            << " ms; silence from there" << endl;
            breakLogged = true;
            readableEnd = bufferEnd();
            return;
        }
        // Each stereo frame becomes the mean of its two channels.
        for (int i = 0; i < frames; ++i)
            buffer.push_back(0.5f * (stereo[2 * i] + stereo[2 * i + 1]));
    }
}
