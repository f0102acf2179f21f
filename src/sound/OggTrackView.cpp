/*
 * Builds a byte view of a music file that hides some pages and serves it to libvorbisfile through
 * stdio-like callbacks. At open, findOthers walks every page once, groups the pages into links by
 * their beginning-of-stream pages, and lists the byte ranges of the streams that sit beside each
 * link's first Vorbis stream. leaveOut then turns the complement of those ranges into an ordered
 * table that maps view offsets to file offsets. read, readAt, seek and tell all work in view
 * offsets through that table, and the stream position changes only through read and seek.
 */
#include "OggTrackView.h"

#include "OggPages.h"
#include "OpenFile.h"

#include <algorithm>
#include <cstring>

namespace {

// One intact page as walked, with the index of the link group it belongs to.
struct PageSeen {
    int64_t at;
    long bytes;
    int serial;
    size_t group;
};

// The streams one link declares with its first pages, and the Vorbis one of them it plays.
struct Group {
    std::vector<int> declared;
    bool haveVorbis = false;
    int vorbis = 0;
    // Set by the first page with a positive granule position; a beginning-of-stream page after
    // that opens a new group.
    bool audioStarted = false;
};

// A Vorbis identification header packet begins with the byte 1 followed by "vorbis", and a
// stream's first page starts with that packet.
bool startsVorbis(const ogg_page& page) {
    static const char identification[] = "\x01vorbis";
    return page.body_len >= 7 && std::memcmp(page.body, identification, 7) == 0;
}

// This returns whole items, as fread does, and a size of 0 reads nothing.
size_t readFrom(void* into, size_t size, size_t count, void* view) {
    if (size == 0)
        return 0;
    return static_cast<OggTrackView*>(view)->read(into, size * count) / size;
}

int seekIn(void* view, ogg_int64_t offset, int whence) {
    return static_cast<OggTrackView*>(view)->seek(offset, whence);
}

long tellIn(void* view) {
    return static_cast<long>(static_cast<OggTrackView*>(view)->tell());
}

} // namespace

OggTrackView::~OggTrackView() {
    if (handle != nullptr)
        std::fclose(handle);
}

ov_callbacks OggTrackView::callbacks() {
    // There is no close callback: the library leaves the handle alone, and the destructor closes
    // it.
    return {readFrom, seekIn, nullptr, tellIn};
}

bool OggTrackView::open(const char* path, bool leaveOutOthers) {
    // The file size sets the end of the last range shown; open returns false if the file cannot be
    // opened or measured.
    handle = openFile(path, "rb");
    if (handle == nullptr || fseeko(handle, 0, SEEK_END) != 0)
        return false;
    fileSize = ftello(handle);
    std::rewind(handle);
    std::vector<std::pair<int64_t, int64_t>> dropped;
    if (leaveOutOthers)
        findOthers(dropped);
    // This runs even when nothing is left out, so the view becomes one range covering the whole
    // file.
    leaveOut(dropped);
    return std::fseek(handle, 0, SEEK_SET) == 0;
}

void OggTrackView::findOthers(std::vector<std::pair<int64_t, int64_t>>& dropped) {
    // Each link begins with the first pages of all its streams; a first page after audio has
    // begun starts the next link of a chain.
    std::vector<Group> groups(1);
    std::vector<PageSeen> pages;
    OggPages walk([this](char* into, size_t bytes) { return std::fread(into, 1, bytes, handle); });
    OggPages::Stretch stretch;
    while (walk.next(stretch)) {
        if (!stretch.intact)
            continue;
        int serial = ogg_page_serialno(&stretch.page);
        if (ogg_page_bos(&stretch.page)) {
            if (groups.back().audioStarted)
                groups.emplace_back();
            Group& group = groups.back();
            group.declared.push_back(serial);
            if (!group.haveVorbis && startsVorbis(stretch.page)) {
                group.haveVorbis = true;
                group.vorbis = serial;
            }
        } else if (ogg_page_granulepos(&stretch.page) > 0) {
            groups.back().audioStarted = true;
        }
        pages.push_back({stretch.at, stretch.bytes, serial, groups.size() - 1});
    }
    // Left out: the pages of a stream its link declares beside the Vorbis one it plays. A page of
    // a stream its link never declared is damage: then the file is shown whole, as it is, and
    // the checks that follow judge it.
    for (const PageSeen& page : pages) {
        const Group& group = groups[page.group];
        bool declared = std::find(group.declared.begin(), group.declared.end(), page.serial) !=
                        group.declared.end();
        if (!declared) {
            // A single undeclared page throws away every range found, including those from earlier
            // links, so the view becomes the whole file.
            dropped.clear();
            break;
        }
        // A link that declares no Vorbis stream keeps all of its pages.
        if (group.haveVorbis && page.serial != group.vorbis)
            dropped.emplace_back(page.at, page.at + page.bytes);
    }
}

void OggTrackView::leaveOut(std::vector<std::pair<int64_t, int64_t>>& dropped) {
    // This counts the dropped pages before the sentinel is added. The sentinel, an empty gap at
    // the file's end, makes the loop emit the last range.
    leftOut = static_cast<int>(dropped.size());
    ranges.clear();
    int64_t from = 0;
    viewSize = 0;
    dropped.emplace_back(fileSize, fileSize);
    // For example, in a 1000-byte file with gaps (100,150) and (300,320), the ranges are
    // {0,0,100}, {150,100,150} and {320,250,680}, and viewSize is 930.
    for (const auto& gap : dropped) {
        if (gap.first > from) {
            ranges.push_back({from, viewSize, gap.first - from});
            viewSize += gap.first - from;
        }
        from = std::max(from, gap.second);
    }
    position = 0;
}

// Using the ranges above, view offset 260 lies in the range at view offset 250 and maps to file
// offset 330.
int64_t OggTrackView::fileOffset(int64_t viewOffset) const {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), viewOffset,
                                  [](int64_t at, const Range& range) { return at < range.viewAt; });
    if (after == ranges.begin())
        return viewOffset;
    const Range& range = *(after - 1);
    return range.fileAt + (viewOffset - range.viewAt);
}

size_t OggTrackView::read(void* into, size_t bytes) {
    size_t got = readAt(position, into, bytes);
    position += static_cast<int64_t>(got);
    return got;
}

size_t OggTrackView::readAt(int64_t at, void* into, size_t bytes) {
    char* out = static_cast<char*>(into);
    size_t done = 0;
    while (done < bytes && at >= 0 && at < viewSize) {
        auto after = std::upper_bound(
            ranges.begin(), ranges.end(), at,
            [](int64_t offset, const Range& range) { return offset < range.viewAt; });
        // The first range always begins at view offset 0 and at lies inside the view, so the range
        // before after always exists.
        const Range& range = *(after - 1);
        int64_t inRange = at - range.viewAt;
        size_t wanted = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(bytes - done), range.bytes - inRange));
        // Each range may sit at a different place in the file, so every range read seeks the
        // handle first.
        if (fseeko(handle, range.fileAt + inRange, SEEK_SET) != 0)
            break;
        size_t got = std::fread(out + done, 1, wanted, handle);
        done += got;
        at += static_cast<int64_t>(got);
        if (got < wanted)
            break;
    }
    return done;
}

int OggTrackView::seek(int64_t offset, int whence) {
    // A position past the view's end is allowed; reads from there return 0, just as at the end of
    // a file.
    int64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? viewSize : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    if (base + offset < 0)
        return -1;
    position = base + offset;
    return 0;
}
