#include "VorbisDecoder.h"

#include "Debug.h"
#include "OggPageScan.h"
#include "OggTrackView.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A damaged stream may report many holes in a row; past this many it is given up.
const int maxHolesInARow = 64;

struct Weights {
    float left;
    float right;
};

// The side each channel goes to, in Vorbis channel order. L/R front, C centre, l/r surround,
// c rear centre, E low-frequency effects (dropped: it adds mostly rumble when folded down).
const char* channelRoles(int count) {
    switch (count) {
    case 2:
        return "LR";
    case 3:
        return "LCR";
    case 4:
        return "LRlr";
    case 5:
        return "LCRlr";
    case 6:
        return "LCRlrE";
    case 7:
        return "LCRlrcE";
    case 8:
        return "LCRlrlrE";
    default:
        return nullptr;
    }
}

Weights roleWeights(char role) {
    const float half = 0.7071f;
    switch (role) {
    case 'L':
        return {1.0f, 0.0f};
    case 'R':
        return {0.0f, 1.0f};
    case 'C':
        return {half, half};
    case 'l':
        return {half, 0.0f};
    case 'r':
        return {0.0f, half};
    case 'c':
        return {0.5f, 0.5f};
    default:
        return {0.0f, 0.0f};
    }
}

Weights channelWeights(int channel, int count) {
    if (count == 1)
        return {1.0f, 1.0f};
    const char* roles = channelRoles(count);
    if (roles != nullptr)
        return roleWeights(roles[channel]);
    // An unknown layout: alternate sides.
    return channel % 2 == 0 ? Weights{1.0f, 0.0f} : Weights{0.0f, 1.0f};
}

} // namespace

VorbisDecoder::~VorbisDecoder() {
    close();
}

void VorbisDecoder::close() {
    if (opened)
        ov_clear(&file);
    opened = false;
    file = OggVorbis_File{};
    view.reset();
    links.clear();
}

bool VorbisDecoder::open(const char* path) {
    std::string problem;
    // A file that multiplexes other streams plays its first Vorbis stream, if that stream alone
    // passes every check; otherwise the file is judged whole, as the library would read it.
    if (openThrough(path, true, problem)) {
        if (view->pagesLeftOut() > 0)
            rzDebug() << "Playing the first Vorbis stream of " << path << " ("
                      << view->pagesLeftOut() << " pages of other streams left out)" << endl;
        return true;
    }
    if (view != nullptr && view->pagesLeftOut() > 0) {
        problem.clear();
        if (openThrough(path, false, problem))
            return true;
    }
    if (!problem.empty())
        rzWarning() << "Refusing " << path << ": it " << problem << endl;
    close();
    return false;
}

bool VorbisDecoder::openThrough(const char* path, bool leaveOutOthers, std::string& problem) {
    close();
    view = std::make_unique<OggTrackView>();
    if (!view->open(path, leaveOutOthers)) {
        view.reset();
        return false;
    }
    fileBytes = static_cast<long>(std::min<int64_t>(view->fileBytes(), LONG_MAX));
    if (ov_open_callbacks(view.get(), &file, nullptr, 0, OggTrackView::callbacks()) != 0)
        return false;
    opened = true;
    if (!readLinks(problem) || !decodersCanStart(problem) ||
        !OggPageScan::linksAreWellFormed(*view, file, problem)) {
        links.clear();
        return false;
    }
    return true;
}

bool VorbisDecoder::readLinks(std::string& problem) {
    long count = ov_streams(&file);
    links.clear();
    totalFrames = 0;
    lengthMs = 0.0;
    for (long index = 0; index < count; ++index) {
        const std::string name = "link " + std::to_string(index);
        vorbis_info* info = ov_info(&file, static_cast<int>(index));
        ogg_int64_t frames = ov_pcm_total(&file, static_cast<int>(index));
        if (info == nullptr) {
            problem = "has no headers for " + name;
            return false;
        }
        if (info->rate < minRate || info->rate > maxRate) {
            problem = "claims a rate of " + std::to_string(info->rate) + " Hz in " + name +
                      " (playable: " + std::to_string(minRate) + " to " + std::to_string(maxRate) +
                      " Hz)";
            return false;
        }
        if (info->channels < 1 || info->channels > 255) {
            problem = "claims " + std::to_string(info->channels) + " channels in " + name;
            return false;
        }
        if (frames < 0) {
            problem = "claims a negative length in " + name;
            return false;
        }
        double ms = static_cast<double>(frames) * 1000.0 / static_cast<double>(info->rate);
        if (lengthMs + ms > static_cast<double>(INT32_MAX)) {
            problem = "claims to last longer than 2^31 ms (in " + name + ")";
            return false;
        }
        links.push_back({static_cast<int>(info->rate), info->channels, totalFrames,
                         static_cast<int64_t>(frames), lengthMs});
        totalFrames += frames;
        lengthMs += ms;
    }
    if (totalFrames <= 0) {
        problem = "holds no audio";
        return false;
    }
    return true;
}

bool VorbisDecoder::decodersCanStart(std::string& problem) {
    // libvorbisfile sets a link's decoder up only when it first decodes from it, and after a
    // failed set-up it retries with the half-built codebooks of the first try (some of them
    // zeroed): their dimension 0 is a division by zero in res1/res2_inverse. Setting each link
    // up once here, before the library does, sees the failure while it is still reported. A
    // successful set-up leaves complete codebooks, which the library then uses as it would its
    // own.
    for (size_t index = 0; index < links.size(); ++index) {
        vorbis_dsp_state dsp{};
        if (vorbis_synthesis_init(&dsp, ov_info(&file, static_cast<int>(index))) != 0) {
            problem = "has codebooks that cannot be set up in link " + std::to_string(index);
            return false;
        }
        vorbis_dsp_clear(&dsp);
    }
    return true;
}

int VorbisDecoder::linkAt(int64_t frame) const {
    // The last link whose first frame is at or before frame; empty links are passed over.
    auto after =
        std::upper_bound(links.begin(), links.end(), frame,
                         [](int64_t value, const Link& link) { return value < link.firstFrame; });
    int index = after == links.begin() ? 0 : static_cast<int>(after - links.begin()) - 1;
    while (index > 0 && links[index].frames == 0)
        --index;
    return index;
}

int64_t VorbisDecoder::linkEndFrame(int link) const {
    return links[link].firstFrame + links[link].frames;
}

double VorbisDecoder::framesToMs(double frame) const {
    if (links.empty())
        return 0.0;
    frame = std::clamp(frame, 0.0, static_cast<double>(totalFrames));
    const Link& link = links[linkAt(static_cast<int64_t>(frame))];
    double ms = link.startMs + (frame - static_cast<double>(link.firstFrame)) * 1000.0 / link.rate;
    return std::clamp(ms, 0.0, lengthMs);
}

int64_t VorbisDecoder::msToFrame(double ms) const {
    if (links.empty())
        return 0;
    ms = std::clamp(ms, 0.0, lengthMs);
    auto after =
        std::upper_bound(links.begin(), links.end(), ms,
                         [](double value, const Link& link) { return value < link.startMs; });
    size_t index = after == links.begin() ? 0 : static_cast<size_t>(after - links.begin()) - 1;
    while (index > 0 && links[index].frames == 0)
        --index;
    const Link& link = links[index];
    double offset = (ms - link.startMs) * link.rate / 1000.0;
    int64_t frame = link.firstFrame + static_cast<int64_t>(offset);
    return std::clamp<int64_t>(frame, 0, totalFrames);
}

int VorbisDecoder::read(float* out, int maxFrames, int& link) {
    int holes = 0;
    while (maxFrames > 0) {
        float** pcm = nullptr;
        int bitstream = 0;
        long frames = ov_read_float(&file, &pcm, maxFrames, &bitstream);
        if (frames > 0 && bitstream >= 0 && bitstream < getLinkCount()) {
            link = bitstream;
            mixToStereo(pcm, static_cast<int>(frames), links[bitstream].channels, out);
            return static_cast<int>(frames);
        }
        if (frames != OV_HOLE || ++holes > maxHolesInARow)
            return 0;
    }
    return 0;
}

bool VorbisDecoder::seek(int64_t frame) {
    return ov_pcm_seek(&file, frame) == 0;
}

void VorbisDecoder::mixToStereo(float** pcm, int frames, int sourceChannels, float* out) const {
    std::memset(out, 0, sizeof(float) * 2 * frames);
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (int channel = 0; channel < sourceChannels; ++channel) {
        Weights weights = channelWeights(channel, sourceChannels);
        leftSum += weights.left;
        rightSum += weights.right;
    }
    // Normalised so that full scale on every channel stays full scale, never clips.
    float leftScale = leftSum > 0.0f ? 1.0f / leftSum : 0.0f;
    float rightScale = rightSum > 0.0f ? 1.0f / rightSum : 0.0f;
    for (int channel = 0; channel < sourceChannels; ++channel) {
        Weights weights = channelWeights(channel, sourceChannels);
        float toLeft = weights.left * leftScale;
        float toRight = weights.right * rightScale;
        const float* samples = pcm[channel];
        for (int i = 0; i < frames; ++i) {
            out[2 * i] += samples[i] * toLeft;
            out[2 * i + 1] += samples[i] * toRight;
        }
    }
}
