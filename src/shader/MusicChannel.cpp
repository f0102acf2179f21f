/*
 * Thin wrappers that create and delete a MusicTexture and, each frame, bring it to the music
 * position and return its GL name, or 0 when there is no texture.
 */
#include "MusicChannel.h"

#include "MusicTexture.h"

namespace musicchannel {

MusicTexture* make(const std::string& musicPath) {
    return new MusicTexture(musicPath);
}

void release(MusicTexture* music) {
    delete music;
}

unsigned textureAt(MusicTexture* music, unsigned musicMs) {
    if (music == nullptr)
        return 0;
    music->update(musicMs);
    return music->textureId();
}

} // namespace musicchannel
