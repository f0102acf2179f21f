// LivePictures: a demo's pictures as textures, loaded in the order given, each loaded again when
// its PNG file changes while the demo runs (poll, every frame), for tuning pictures by hand. A
// file is taken only whole and settled (FileWatch: about 100 ms after its last write), and the
// bytes its watch read are the bytes decoded: a picture is never read a second time, so never
// caught half-copied. A changed file that does not decode keeps the picture there was
// (Texture::reload logs it); so does one longer than PNGImage::maxFileBytes, which is not read.
// A file missing at the start gives a texture without image until the file appears. Owns the
// textures; made and polled with the window's GL context, on the loop's thread.
//
//     LivePictures pictures({"data/nextdemo/dawn.png", "data/nextdemo/grid.png"});
//     pictures.poll();                      // in update, before drawing
//     pictures.get(0)->bind();
#pragma once

#include "FileWatch.h"

#include <string>
#include <vector>

class Texture;

class LivePictures {
public:
    explicit LivePictures(const std::vector<std::string>& paths);
    ~LivePictures();
    LivePictures(const LivePictures&) = delete;
    LivePictures& operator=(const LivePictures&) = delete;

    // The picture at that place in the list given; null past its end.
    Texture* get(size_t index) const;
    size_t size() const { return textures.size(); }
    // Reloads every picture whose file changed; returns how many were taken.
    int poll();

private:
    std::vector<std::string> paths;
    std::vector<Texture*> textures;
    std::vector<FileWatch> watches;
};
