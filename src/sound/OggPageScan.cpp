/*
 * Checks a file, as libvorbisfile was shown it through the view, against the link layout the
 * library recorded when it opened. One OggPages pass reads the view in order, and each intact page
 * goes to the link whose byte range holds it. Within a link's audio range, from its data offset to
 * the next link's offset, every page must carry the link's serial number, and the first two intact
 * pages must begin at the data offset and follow each other with no gap. The first fault ends the
 * scan with a message. Any link with audio bytes but no intact page fails at the end.
 */
#include "OggPageScan.h"

#include "OggPages.h"
#include "OggTrackView.h"

#include <vector>

namespace {

// Per-link record of the first two audio pages, which are the only ones whose placement is
// checked.
struct LinkPages {
    int found = 0;           // intact pages seen in the link's audio range
    ogg_int64_t nextAt = -1; // where the second page must start
};

} // namespace

bool OggPageScan::linksAreWellFormed(OggTrackView& view, const OggVorbis_File& file,
                                     std::string& problem) {
    const int links = file.links;
    if (links < 1 || file.offsets == nullptr || file.dataoffsets == nullptr ||
        file.serialnos == nullptr) {
        problem = "has no link layout";
        return false;
    }
    // Every link first expects its first audio page exactly at its data offset.
    std::vector<LinkPages> pages(links);
    for (int link = 0; link < links; ++link)
        pages[link].nextAt = file.dataoffsets[link];

    // The offsets are the view's, as the library was shown it; messages name the file's.
    int64_t readAt = 0;
    // This keeps its own read offset and uses readAt, so the view's position, which belongs to
    // libvorbisfile, is left unchanged.
    OggPages walk([&view, &readAt](char* into, size_t bytes) {
        size_t got = view.readAt(readAt, into, bytes);
        readAt += static_cast<int64_t>(got);
        return got;
    });
    OggPages::Stretch stretch;
    int link = 0;
    while (walk.next(stretch)) {
        if (!stretch.intact)
            continue;
        ogg_int64_t at = stretch.at;
        // Pages come in file order, so the link only ever moves forward. offsets holds one more
        // entry than there are links, the end of the last one.
        while (link < links - 1 && at >= file.offsets[link + 1])
            ++link;
        if (at < file.dataoffsets[link] || at >= file.offsets[link + 1])
            continue; // header pages, or past the last link
        if (ogg_page_serialno(&stretch.page) != file.serialnos[link]) {
            problem = "has a page of another stream at byte " +
                      std::to_string(view.fileOffset(at)) + ", inside link " + std::to_string(link);
            return false;
        }
        LinkPages& seen = pages[link];
        // Pages after the second are counted but their placement is not checked.
        if (++seen.found <= 2) {
            if (at != seen.nextAt) {
                problem = "has damaged audio pages at byte " +
                          std::to_string(view.fileOffset(seen.nextAt)) + ", the start of link " +
                          std::to_string(link);
                return false;
            }
            seen.nextAt = at + stretch.bytes;
        }
    }
    for (int index = 0; index < links; ++index) {
        // A link whose audio range is empty is exempt.
        if (pages[index].found == 0 && file.dataoffsets[index] < file.offsets[index + 1]) {
            problem = "has no intact audio page in link " + std::to_string(index);
            return false;
        }
    }
    return true;
}
