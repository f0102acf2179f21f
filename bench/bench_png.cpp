// PNG decoding speed and the memory a texture load needs.
//  1. Decode time of PNGImage against libpng's simplified reader (png_image_*) on the same two
//     generated files, median of several runs each, printed as a ratio (goal: <= 1.05).
//  2. Peak memory while a Texture loads the larger file, against the pixel buffer plus libpng's
//     working set. Heap bytes are counted by wrapping malloc and friends in this program (every
//     library's allocations, Mesa's included, pass through them); VmHWM, reset through
//     /proc/self/clear_refs, gives the resident-set view of the same load.
#include "PNGImage.h"
#include "PngWriter.h"
#include "Texture.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

// ---- heap accounting ----------------------------------------------------------------------
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* counted(void* p) {
    if (p != nullptr) {
        const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
        long long peak = peakBytes.load();
        while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}
void uncount(void* p) {
    if (p != nullptr)
        liveBytes -= static_cast<long long>(malloc_usable_size(p));
}
} // namespace

extern "C" {
void* malloc(size_t size) {
    return counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}
void* realloc(void* p, size_t size) {
    uncount(p);
    void* q = __libc_realloc(p, size);
    if (q == nullptr && size != 0) { // the old block is still there
        counted(p);
        return nullptr;
    }
    return counted(q);
}
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

// ---- test pictures ------------------------------------------------------------------------
// Smooth gradients with a little noise: compresses like a photograph-ish texture, not like a
// flat fill or white noise.
void writePicture(const std::string& path, int width, int height, int channels) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<png_byte> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            png_byte* p = &pixels[(size_t(y) * width + x) * channels];
            const int base[4] = {x * 255 / width, y * 255 / height,
                                 (x + y) * 255 / (width + height), 255 - (x ^ y) % 64};
            for (int c = 0; c < channels; ++c)
                p[c] = png_byte(std::clamp(base[c] + noise(random), 0, 255));
        }
    }
    // Written without gAMA or sRGB (the simplified writer would add sRGB): both readers then
    // return the stored samples and do the same work.
    std::string error;
    if (!devkit::writePng(path, width, height, channels, pixels.data(), devkit::PngPreset::Small,
                          devkit::RowOrder::TopFirst, &error)) {
        std::printf("could not write %s\n", error.c_str());
        std::exit(1);
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timePngImage(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    PNGImage image(path.c_str());
    const double ms = millisecondsSince(start);
    if (image.getData() == nullptr)
        std::printf("PNGImage failed on %s\n", path.c_str());
    return ms;
}

double timeSimplified(const std::string& path, int channels) {
    const auto start = std::chrono::steady_clock::now();
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, path.c_str());
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Zero-filled like PNGImage's buffer, so both pay for the same allocation.
    png_bytep pixels = static_cast<png_bytep>(calloc(1, PNG_IMAGE_SIZE(image)));
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr))
        std::printf("simplified reader failed on %s: %s\n", path.c_str(), image.message);
    free(pixels);
    return millisecondsSince(start);
}

long long procStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field) + 1);
    return -1;
}

void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mebibytes(long long bytes) {
    return bytes / (1024.0 * 1024.0);
}

} // namespace

int main() {
    struct Case {
        std::string path;
        int width, height, channels;
    };
    const Case cases[] = {{"/tmp/tirv-bench-rgba-1024.png", 1024, 1024, 4},
                          {"/tmp/tirv-bench-rgb-2048.png", 2048, 2048, 3}};
    const int runs = 7;

    std::printf("Decode time, median of %d runs (PNGImage / libpng simplified API):\n", runs);
    for (const Case& c : cases) {
        writePicture(c.path, c.width, c.height, c.channels);
        std::vector<double> ours;
        std::vector<double> reference;
        timePngImage(c.path); // warm the file cache
        for (int i = 0; i < runs; ++i) {
            ours.push_back(timePngImage(c.path));
            reference.push_back(timeSimplified(c.path, c.channels));
        }
        std::printf("  %4dx%-4d %s: PNGImage %7.2f ms, png_image %7.2f ms, ratio %.3f (goal <= "
                    "1.05)\n",
                    c.width, c.height, c.channels == 4 ? "RGBA" : "RGB ", median(ours),
                    median(reference), median(ours) / median(reference));
    }

    // Peak memory. First the decoder alone: its peak above the buffer is libpng's working set.
    const Case& big = cases[1];
    const long long bufferBytes = (long long)big.width * big.height * big.channels;
    long long before = liveBytes;
    peakBytes = before;
    { PNGImage image(big.path.c_str()); }
    const long long decodePeak = peakBytes - before;
    const long long libpngWorkingSet = decodePeak - bufferBytes;

    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(64, 64, 0, SDL_OPENGL) == nullptr) {
        std::printf("no OpenGL window (%s): texture memory not measured\n", SDL_GetError());
        return 0;
    }
    before = liveBytes;
    peakBytes = before;
    resetPeakResident();
    const long long residentBefore = procStatusKiB("VmRSS:");
    Texture* texture = new Texture(big.path.c_str());
    const long long texturePeak = peakBytes - before;
    const long long textureKept = liveBytes - before;
    const long long residentPeak = procStatusKiB("VmHWM:");
    delete texture;
    SDL_Quit();

    std::printf("Memory for a Texture of %dx%d RGB (%s):\n", big.width, big.height,
                big.path.c_str());
    std::printf("  pixel buffer                          %8.2f MiB\n", mebibytes(bufferBytes));
    std::printf("  libpng working set (decode peak - buffer) %6.2f MiB\n",
                mebibytes(libpngWorkingSet));
    std::printf("  decode alone, heap peak               %8.2f MiB\n", mebibytes(decodePeak));
    std::printf("  texture load, heap peak               %8.2f MiB\n", mebibytes(texturePeak));
    std::printf("    of which kept as the texture's storage %6.2f MiB\n", mebibytes(textureKept));
    std::printf("    transient (peak - kept)             %8.2f MiB = %.3f x (buffer + libpng)\n",
                mebibytes(texturePeak - textureKept),
                double(texturePeak - textureKept) / double(decodePeak));
    std::printf("  texture load, VmHWM - VmRSS before    %8.2f MiB\n",
                (residentPeak - residentBefore) / 1024.0);
    return 0;
}
