// OggTrackView: a music file as libvorbisfile is shown it: the file with the pages of every
// other stream multiplexed beside its first Vorbis stream left out (a Skeleton index, a Theora
// video, a second Vorbis track), so that the library, whose seek cannot take foreign pages inside
// a link (see OggPageScan), only ever sees one stream per link. Everything else (damaged bytes)
// is shown as it is, so a file of one stream reads exactly as the file itself; a file holding a
// page of a stream its link never declared is damaged, and is shown whole for the checks to
// judge. A chained file is looked at link by link.
// Owned by VorbisDecoder, which hands callbacks() and the view to ov_open_callbacks; read by one
// thread at a time. open() fails only when the file cannot be read.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <vector>

class OggTrackView {
public:
    OggTrackView() = default;
    ~OggTrackView();
    OggTrackView(const OggTrackView&) = delete;
    OggTrackView& operator=(const OggTrackView&) = delete;

    // With leaveOutOthers false the view is the whole file.
    bool open(const char* path, bool leaveOutOthers);

    // For ov_open_callbacks, with this view as the data source (it is not closed by the library).
    static ov_callbacks callbacks();

    int64_t fileBytes() const { return fileSize; }
    int64_t bytes() const { return viewSize; }
    // Pages of other streams left out.
    int pagesLeftOut() const { return leftOut; }
    // Where a byte of the view lies in the file, for messages that name a place in it.
    int64_t fileOffset(int64_t viewOffset) const;

    // Like fread from the current position of the view; advances it.
    size_t read(void* into, size_t bytes);
    // The same from offset at, leaving the position (libvorbisfile's) where it is.
    size_t readAt(int64_t at, void* into, size_t bytes);
    // Like fseek within the view (SEEK_SET, SEEK_CUR, SEEK_END); 0 on success.
    int seek(int64_t offset, int whence);
    int64_t tell() const { return position; }

private:
    struct Range {
        int64_t fileAt;
        int64_t viewAt;
        int64_t bytes;
    };
    // The pages of the streams each link declares beside its first Vorbis one, as byte ranges.
    void findOthers(std::vector<std::pair<int64_t, int64_t>>& dropped);
    void leaveOut(std::vector<std::pair<int64_t, int64_t>>& dropped);

    FILE* handle = nullptr;
    int64_t fileSize = 0;
    int64_t viewSize = 0;
    int64_t position = 0;
    int leftOut = 0;
    std::vector<Range> ranges; // the file's bytes shown, in order
};
