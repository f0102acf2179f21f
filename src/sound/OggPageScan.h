// OggPageScan: reads every page of an Ogg file the way libogg's sync layer finds them (checksum
// and all) and checks that each chained link's audio pages have the plain layout that
// libvorbisfile's seek can bisect safely. libogg 1.3.5 / libvorbisfile 1.3.7 crash inside
// ov_pcm_seek (a negative-size memmove in ogg_stream_pagein, fed a page whose header and body
// belong to different reads) when a link's audio range holds pages of another logical stream,
// or when its first two audio pages are not intact and back to back. Such a file is refused
// before the library is asked to seek in it. A hole further on (a damaged page in the middle) or
// a cut-off end is left to the library, which skips it. (The streams a link declares beside its
// Vorbis one never reach the library: OggTrackView leaves them out; this check is for what is
// left.)
// Used by VorbisDecoder at open, on the main thread; reads the view as the library was shown it.
#pragma once

#include <vorbis/vorbisfile.h>

#include <string>

class OggTrackView;

class OggPageScan {
public:
    // True when every link of the file opened through view has the layout above; otherwise
    // false, with what was found (and where in the file) in problem.
    static bool linksAreWellFormed(OggTrackView& view, const OggVorbis_File& file,
                                   std::string& problem);
};
