#include "LivePictures.h"

#include "Texture.h"

LivePictures::LivePictures(const std::vector<std::string>& paths) : paths(paths) {
    for (const std::string& path : paths) {
        textures.push_back(new Texture(path.c_str()));
        watches.emplace_back(path);
        // What was just loaded is the contents to compare later edits with.
        std::string contents;
        watches.back().poll(contents);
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
    std::string contents;
    for (size_t i = 0; i < textures.size(); ++i)
        if (watches[i].poll(contents) && textures[i]->reload(paths[i].c_str()))
            ++taken;
    return taken;
}
