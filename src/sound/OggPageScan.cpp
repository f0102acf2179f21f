#include "OggPageScan.h"

#include <ogg/ogg.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const long readSize = 65536;

struct LinkPages {
    int found = 0;           // intact pages seen in the link's audio range
    ogg_int64_t nextAt = -1; // where the second page must start
};

struct FileCloser {
    void operator()(FILE* handle) const { std::fclose(handle); }
};

class SyncState {
public:
    SyncState() { ogg_sync_init(&state); }
    ~SyncState() { ogg_sync_clear(&state); }
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;
    ogg_sync_state* get() { return &state; }

private:
    ogg_sync_state state;
};

} // namespace

bool OggPageScan::linksAreWellFormed(const char* path, const OggVorbis_File& file,
                                     std::string& problem) {
    std::unique_ptr<FILE, FileCloser> handle(std::fopen(path, "rb"));
    if (!handle) {
        problem = "cannot be read a second time";
        return false;
    }
    const int links = file.links;
    if (links < 1 || file.offsets == nullptr || file.dataoffsets == nullptr ||
        file.serialnos == nullptr) {
        problem = "has no link layout";
        return false;
    }
    std::vector<LinkPages> pages(links);
    for (int link = 0; link < links; ++link)
        pages[link].nextAt = file.dataoffsets[link];

    SyncState sync;
    ogg_int64_t offset = 0; // file position of the first byte the sync layer still holds
    int link = 0;
    for (;;) {
        ogg_page page;
        long result = ogg_sync_pageseek(sync.get(), &page);
        if (result == 0) {
            char* buffer = ogg_sync_buffer(sync.get(), readSize);
            size_t got = buffer ? std::fread(buffer, 1, readSize, handle.get()) : 0;
            if (got == 0)
                break;
            ogg_sync_wrote(sync.get(), static_cast<long>(got));
            continue;
        }
        if (result < 0) { // bytes that are no intact page
            offset -= result;
            continue;
        }
        ogg_int64_t at = offset;
        offset += result;
        while (link < links - 1 && at >= file.offsets[link + 1])
            ++link;
        if (at < file.dataoffsets[link] || at >= file.offsets[link + 1])
            continue; // header pages, or past the last link
        if (ogg_page_serialno(&page) != file.serialnos[link]) {
            problem = "has a page of another stream at byte " + std::to_string(at) +
                      ", inside link " + std::to_string(link);
            return false;
        }
        LinkPages& seen = pages[link];
        if (++seen.found <= 2) {
            if (at != seen.nextAt) {
                problem = "has damaged audio pages at byte " + std::to_string(seen.nextAt) +
                          ", the start of link " + std::to_string(link);
                return false;
            }
            seen.nextAt = offset;
        }
    }
    for (int index = 0; index < links; ++index) {
        if (pages[index].found == 0 && file.dataoffsets[index] < file.offsets[index + 1]) {
            problem = "has no intact audio page in link " + std::to_string(index);
            return false;
        }
    }
    return true;
}
