/*
 * Writes the click-track file and reads back where its clicks land. write marks clickFrames
 * samples from each of SinkListener::clickTrack's frames as loud and encodes them as left-channel
 * pulses of 0.9, with silence everywhere else. decodedClicks plays the file through an offline
 * SoundSystem at the same rate and finds the onsets in the left channel of the mix.
 */
#include "ClickTrack.h"

#include "OggWriter.h"
#include "SinkListener.h"
#include "SoundSystem.h"

#include <cstdint>

namespace clicktrack {

namespace {
const int rate = 44100;
const int clickFrames = 6;
const int onsetThreshold = 12000;
} // namespace

bool write(const std::string& path, double seconds) {
    // One flag per frame plus one, so a click at the last frame still has a slot; the loop bound
    // drops samples of a click that would run past the end.
    std::vector<bool> loud(static_cast<size_t>(seconds * rate) + 1, false);
    for (long frame : SinkListener::clickTrack(seconds)) {
        for (long i = frame; i < frame + clickFrames && i < static_cast<long>(loud.size()); ++i)
            loud[static_cast<size_t>(i)] = true;
    }
    return OggWriter(rate, 2)
        .quality(0.6f)
        .signal([loud](long frame, int channel) {
            bool click = channel == 0 && frame >= 0 && frame < static_cast<long>(loud.size()) &&
                         loud[static_cast<size_t>(frame)];
            return click ? 0.9f : 0.0f;
        })
        .write(path, seconds);
}

std::vector<long> decodedClicks(const std::string& path, double seconds) {
    SoundSystem offline;
    offline.initOffline(rate);
    SoundStream* stream = offline.openStream(path.c_str());
    if (stream == nullptr)
        return {};
    offline.play(stream);
    std::vector<int16_t> mixed(2 * static_cast<size_t>(seconds * rate));
    offline.mixOffline(mixed.data(), static_cast<int>(mixed.size() / 2));
    offline.closeStream(stream);
    // Channel 0 of the interleaved stereo mix, threshold 12000; rate / 40 is 1102 frames, about 25
    // ms.
    return SinkListener::onsets(mixed, 0, onsetThreshold, rate / 40);
}

} // namespace clicktrack
