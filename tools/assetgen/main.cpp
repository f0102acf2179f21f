// tirv-assetgen: writes every picture and the music of the TIRV demo into the directory given as
// the only argument, and those of the next demo (examples/nextdemo) into its nextdemo/ folder
// (the repository's data/ is made with `tirv-assetgen data`).
// The output is the same, byte for byte, on every run. Exit status: 0 written (or --help),
// 1 a file could not be written, 2 bad command line (nothing written).
#include "Canvas.h"
#include "DemoDefinition.h"
#include "FontAtlases.h"
#include "NextDemoAssets.h"
#include "NextDemoPictures.h"
#include "NextDemoSong.h"
#include "OggWriter.h"
#include "Pictures.h"
#include "PngWriter.h"
#include "Song.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The file name of a demo path ("data/tv.png" -> "tv.png"): the generator writes into any folder.
std::string fileName(const char* demoPath) {
    const std::string path = demoPath;
    return path.substr(path.rfind('/') + 1);
}

// The path of a demo asset below data/ ("data/nextdemo/dawn.png" -> "nextdemo/dawn.png").
std::string belowData(const char* demoPath) {
    const std::string path = demoPath;
    const std::string prefix = "data/";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

struct PictureFile {
    std::string name;
    std::function<Canvas()> draw;
    bool alpha; // RGBA when the picture has see-through parts, else RGB
};

bool writePicture(const std::string& directory, const PictureFile& picture) {
    Canvas canvas = picture.draw();
    std::string path = directory + "/" + picture.name;
    const int channels = picture.alpha ? 4 : 3;
    const std::vector<uint8_t> pixels = picture.alpha ? canvas.toRgba8() : canvas.toRgb8();
    std::string error;
    // The committed data/ must be the same byte for byte on every run: the Small preset.
    const bool written =
        devkit::writePng(path, canvas.getWidth(), canvas.getHeight(), channels, pixels.data(),
                         devkit::PngPreset::Small, devkit::RowOrder::TopFirst, &error);
    if (!written)
        std::fprintf(stderr, "%s\n", error.c_str());
    else
        std::printf("wrote %s (%dx%d %s)\n", path.c_str(), canvas.getWidth(), canvas.getHeight(),
                    picture.alpha ? "RGBA" : "RGB");
    return written;
}

// A fixed serial and comment: the same samples give the same file.
bool writeMusic(const std::string& path, const StereoBuffer& music, int rate, int serial,
                const char* title) {
    const bool encoded =
        OggWriter(rate, 2)
            .quality(0.3f)
            .serial(serial)
            .comment("TITLE", title)
            .signal([&music](long frame, int channel) {
                return channel == 0 ? music.left[size_t(frame)] : music.right[size_t(frame)];
            })
            .writeFrames(path, long(music.frames()));
    if (!encoded) {
        std::fprintf(stderr, "%s: could not write the Ogg stream\n", path.c_str());
        return false;
    }
    std::printf("wrote %s (%.2f s)\n", path.c_str(), double(music.frames()) / rate);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: tirv-assetgen OUTPUT-DIRECTORY\n"
        "Writes every picture, font atlas and the music of the TIRV demo into\n"
        "the directory, and those of the next demo into its nextdemo/ folder\n"
        "(the repository's data/ is made with `tirv-assetgen data`).\n"
        "The same bytes on every run.\n";
    const std::string argument = argc > 1 ? argv[1] : "";
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // A directory name never starts with a dash here: such an argument is an unknown option.
    if (argc != 2 || argument.empty() || argument[0] == '-') {
        if (argc > 1 && argument[0] == '-')
            std::fprintf(stderr, "tirv-assetgen: unknown option '%s'\n", argv[1]);
        std::fprintf(stderr, "%sTry 'tirv-assetgen --help'.\n", usage);
        return 2;
    }
    const std::string directory = argument;
    using namespace demodef;
    const PictureFile pictures[] = {
        {fileName(picturePaths[Mormora]), pictures::staticNoise, true},
        {fileName(picturePaths[Television]), pictures::television, false},
        {fileName(picturePaths[Macgyver]), pictures::hero, false},
        {fileName(picturePaths[Gold]), pictures::goldEmblem, true},
        {fileName(picturePaths[Somvist]), pictures::eyeBadge, true},
        {fileName(picturePaths[Rafting]), pictures::raft, false},
        {fileName(picturePaths[Robot1]), [] { return pictures::robot(true); }, false},
        {fileName(picturePaths[Robot2]), [] { return pictures::robot(false); }, false},
        {fileName(picturePaths[Credz]), pictures::credits, true},
        {fileName(picturePaths[Arg]), pictures::angryFace, true},
        {fileName(picturePaths[Tapete]), pictures::wallpaper, false},
        {"font.png", fontatlases::scrollerFont, true},
        {"bitmapfont.png", fontatlases::bitmapFont, true},
    };
    for (const PictureFile& picture : pictures)
        if (!writePicture(directory, picture))
            return 1;

    const std::string musicPath = directory + "/" + fileName(demodef::musicPath);
    if (!writeMusic(musicPath, song::render(), song::SampleRate, 0x54495256, "TIRV"))
        return 1;

    // The next demo's, in a folder of its own.
    std::error_code made;
    std::filesystem::create_directories(directory + "/nextdemo", made);
    if (made) {
        std::fprintf(stderr, "%s/nextdemo: %s\n", directory.c_str(), made.message().c_str());
        return 1;
    }
    const PictureFile nextPictures[] = {
        {belowData(nextdemo::picturePaths[nextdemo::Dawn]), nextpictures::dawn, false},
        {belowData(nextdemo::picturePaths[nextdemo::Lattice]), nextpictures::lattice, true},
        {belowData(nextdemo::picturePaths[nextdemo::Night]), nextpictures::night, false},
    };
    for (const PictureFile& picture : nextPictures)
        if (!writePicture(directory, picture))
            return 1;
    // Serial "NEXT".
    if (!writeMusic(directory + "/" + belowData(nextdemo::musicPath), nextsong::render(),
                    nextsong::SampleRate, 0x4E455854, "TIRV Next"))
        return 1;
    return 0;
}
