#include "MusicChannel.h"

#include "Debug.h"

// The music texture is not in this build yet: the channel stays black.
namespace musicchannel {

MusicTexture* make(const std::string& musicPath) {
    rzWarning() << "The music channel is not built in: it stays black (" << musicPath << ")"
                << endl;
    return nullptr;
}

void release(MusicTexture*) {}

unsigned textureAt(MusicTexture*, unsigned) {
    return 0;
}

} // namespace musicchannel
