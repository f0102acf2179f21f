// tirv-assetgen: writes every picture and the music of the demo into the directory given as
// the only argument (the repository's data/ is made with `tirv-assetgen data`).
// The output is the same, byte for byte, on every run. Exit status: 0 written (or --help),
// 1 a file could not be written, 2 bad command line (nothing written).
#include "Canvas.h"
#include "FontAtlases.h"
#include "OggEncoder.h"
#include "Pictures.h"
#include "PngWriter.h"
#include "Song.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

struct PictureFile {
    const char* name;
    std::function<Canvas()> draw;
    bool alpha; // RGBA when the picture has see-through parts, else RGB
};

bool writePicture(const std::string& directory, const PictureFile& picture) {
    Canvas canvas = picture.draw();
    std::string path = directory + "/" + picture.name;
    bool written =
        picture.alpha
            ? PngWriter::write(path, canvas.getWidth(), canvas.getHeight(), 4, canvas.toRgba8())
            : PngWriter::write(path, canvas.getWidth(), canvas.getHeight(), 3, canvas.toRgb8());
    if (written)
        std::printf("wrote %s (%dx%d %s)\n", path.c_str(), canvas.getWidth(), canvas.getHeight(),
                    picture.alpha ? "RGBA" : "RGB");
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: tirv-assetgen OUTPUT-DIRECTORY\n"
        "Writes every picture, font atlas and the music of the TIRV demo into\n"
        "the directory (the repository's data/ is made with\n"
        "`tirv-assetgen data`). The same bytes on every run.\n";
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
    const PictureFile pictures[] = {
        {"mormora_di_har_pikk.png", pictures::staticNoise, true},
        {"tv.png", pictures::television, false},
        {"macgyver1.png", pictures::hero, false},
        {"quofel_gold_640_3.png", pictures::goldEmblem, true},
        {"somvist.png", pictures::eyeBadge, true},
        {"rafting_yo_mofos_get_down_aight.png", pictures::raft, false},
        {"robot1.png", [] { return pictures::robot(true); }, false},
        {"robot2.png", [] { return pictures::robot(false); }, false},
        {"credz.png", pictures::credits, true},
        {"arg.png", pictures::angryFace, true},
        {"tapete01.png", pictures::wallpaper, false},
        {"font.png", fontatlases::scrollerFont, true},
        {"bitmapfont.png", fontatlases::bitmapFont, true},
    };
    for (const PictureFile& picture : pictures)
        if (!writePicture(directory, picture))
            return 1;

    const std::string musicPath = directory + "/ogg.ogg.ogg.ogg";
    StereoBuffer music = song::render();
    if (!OggEncoder::write(musicPath, music, song::SampleRate))
        return 1;
    std::printf("wrote %s (%.2f s)\n", musicPath.c_str(),
                double(music.left.size()) / song::SampleRate);
    return 0;
}
