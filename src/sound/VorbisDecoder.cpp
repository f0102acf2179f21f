#include "VorbisDecoder.h"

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
    if (opened)
        ov_clear(&file);
}

bool VorbisDecoder::open(const char* path) {
    FILE* handle = std::fopen(path, "rb");
    if (handle == nullptr)
        return false;
    if (std::fseek(handle, 0, SEEK_END) != 0) {
        std::fclose(handle);
        return false;
    }
    fileBytes = std::ftell(handle);
    std::rewind(handle);
    // On success the decoder owns the handle and closes it in ov_clear; on failure it is ours.
    if (ov_open_callbacks(handle, &file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(handle);
        return false;
    }
    opened = true;
    vorbis_info* info = ov_info(&file, 0);
    totalFrames = ov_pcm_total(&file, -1);
    if (info == nullptr || info->rate <= 0 || info->channels <= 0 || totalFrames <= 0)
        return false;
    rate = static_cast<int>(info->rate);
    channels = info->channels;
    return true;
}

int VorbisDecoder::read(float* out, int maxFrames) {
    int holes = 0;
    while (maxFrames > 0) {
        float** pcm = nullptr;
        int link = 0;
        long frames = ov_read_float(&file, &pcm, maxFrames, &link);
        if (frames > 0) {
            vorbis_info* info = ov_info(&file, link);
            mixToStereo(pcm, static_cast<int>(frames), info ? info->channels : channels, out);
            return static_cast<int>(frames);
        }
        if (frames != OV_HOLE || ++holes > maxHolesInARow)
            return 0;
    }
    return 0;
}

bool VorbisDecoder::seek(int64_t frame, bool lap) {
    if (lap && ov_pcm_seek_lap(&file, frame) == 0)
        return true;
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
