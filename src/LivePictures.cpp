/*
 * Keeps one texture and one FileWatch per path, at the same index as the path. The constructor
 * loads each texture through its watch's first check, and poll reloads a texture from the bytes
 * its watch handed over. A file over PNGImage::maxFileBytes is reported by refuseForSize and not
 * read. A file missing or unreadable at the start still gets an empty Texture, so the three
 * vectors stay in step.
 */
#include "LivePictures.h"

#include "Debug.h"
#include "PNGImage.h"
#include "Texture.h"

namespace {

// Rounds up to whole MiB: 1 byte gives 1 and 1,048,577 bytes give 2, so a small refused size never
// prints as 0.
uintmax_t mebibytesFor(uintmax_t bytes) {
    return (bytes + (uintmax_t(1) << 20) - 1) >> 20;
}

// The words PNGImage uses for a file it refuses to read.
void refuseForSize(const FileWatch& watch) {
    rzError() << "PNG: Refused " << watch.path() << ": a file of " << mebibytesFor(watch.size())
              << " MiB, more than the " << mebibytesFor(PNGImage::maxFileBytes)
              << " MiB a picture file may take" << endl;
}

} // namespace

LivePictures::LivePictures(const std::vector<std::string>& paths) : paths(paths) {
    for (const std::string& path : paths) {
        // The watch's bound is the PNG bound, so a larger file is never read; check reports
        // TooLarge once the file settles.
        watches.emplace_back(path, PNGImage::maxFileBytes);
        std::string bytes;
        // This first check is the load, and it may wait up to a second for a file still being
        // written.
        switch (watches.back().check(bytes)) {
        case FileWatch::Change::Taken:
            textures.push_back(new Texture(path.c_str(), bytes));
            break;
        case FileWatch::Change::TooLarge:
            refuseForSize(watches.back());
            // An empty texture keeps textures[i], watches[i] and paths[i] at the same index for
            // get and poll.
            textures.push_back(new Texture());
            break;
        case FileWatch::Change::None:
            rzError() << "Live pictures: " << path
                      << " cannot be read; the picture shows once the file can be" << endl;
            textures.push_back(new Texture());
            break;
        }
    }
}

LivePictures::~LivePictures() {
    for (Texture* texture : textures)
        delete texture;
}

Texture* LivePictures::get(size_t index) const {
    return index < textures.size() ? textures[index] : nullptr;
}

int LivePictures::poll() {
    int taken = 0;
    // One buffer serves every watch; check fills it only when it returns Taken.
    std::string bytes;
    for (size_t i = 0; i < textures.size(); ++i) {
        switch (watches[i].check(bytes)) {
        case FileWatch::Change::Taken:
            // A picture counts as taken only when reload succeeds; otherwise the old image stays.
            if (textures[i]->reload(paths[i].c_str(), bytes))
                ++taken;
            break;
        // TooLarge comes once for each settled oversize file, so this logs once and not every
        // frame.
        case FileWatch::Change::TooLarge:
            refuseForSize(watches[i]);
            rzError() << "Texture: keeping the last good image of " << paths[i] << endl;
            break;
        case FileWatch::Change::None:
            break;
        }
    }
    return taken;
}
