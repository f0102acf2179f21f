/*
 * Feeds a byte source to libogg's sync layer in 64 KiB reads and hands back each stretch it marks,
 * tracking file offsets itself. The sync layer does not report where a page begins, so offset adds
 * up the lengths of all stretches returned so far.
 */
#include "OggPages.h"

namespace {
const long readSize = 65536;
} // namespace

OggPages::OggPages(Read read) : read(std::move(read)) {
    ogg_sync_init(&sync);
}

OggPages::~OggPages() {
    ogg_sync_clear(&sync);
}

bool OggPages::next(Stretch& stretch) {
    for (;;) {
        // The result is 0 when more bytes are needed, positive for the length of a whole page, and
        // negative for the count of bytes skipped as not a page.
        long result = ogg_sync_pageseek(&sync, &stretch.page);
        if (result == 0) {
            char* buffer = ogg_sync_buffer(&sync, readSize);
            size_t got = buffer != nullptr ? read(buffer, readSize) : 0;
            if (got == 0)
                return false; // a page cut off at the end counts as nothing
            ogg_sync_wrote(&sync, static_cast<long>(got));
            continue;
        }
        stretch.at = offset;
        stretch.intact = result > 0;
        // A skipped stretch carries its length as a positive number too, so offset stays exact
        // across damage.
        stretch.bytes = result > 0 ? result : -result;
        offset += stretch.bytes;
        return true;
    }
}
