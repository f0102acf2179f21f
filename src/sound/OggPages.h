// OggPages: walks a byte source the way libogg's sync layer finds its pages (checksum and all):
// each stretch is either an intact page or bytes that are none (damage, garbage), with its
// offset, in file order. Used at open by the sound layer's checks of a music file (OggTrackView,
// OggPageScan), on one thread; the source is read once, start to end.
//
//   OggPages pages([&](char* into, size_t bytes) { return std::fread(into, 1, bytes, f); });
//   OggPages::Stretch stretch;
//   while (pages.next(stretch))
//       if (stretch.intact) ... ogg_page_serialno(&stretch.page) ...
#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class OggPages {
public:
    // Fills into with up to bytes more of the source; 0 at its end.
    using Read = std::function<size_t(char* into, size_t bytes)>;

    struct Stretch {
        int64_t at = 0; // offset of its first byte in the source
        long bytes = 0; // its length
        bool intact = false;
        ogg_page page{}; // when intact; points into the walker's buffer until the next call
    };

    explicit OggPages(Read read);
    ~OggPages();
    OggPages(const OggPages&) = delete;
    OggPages& operator=(const OggPages&) = delete;

    // The next stretch; false at the end of the source.
    bool next(Stretch& stretch);

private:
    Read read;
    ogg_sync_state sync;
    int64_t offset = 0; // source offset of the first byte the sync layer still holds
};
