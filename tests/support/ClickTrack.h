// ClickTrack: the music file the sync test and benchmark play: short clicks on the left channel
// only, at SinkListener::clickTrack's positions, Ogg Vorbis at 44100 Hz. Where each click lands
// after encoding is read back by decoding the file with the sound layer itself (offline mode),
// so the stream time of each click is what the player plays, to the sample.
#pragma once

#include <string>
#include <vector>

namespace clicktrack {

// Writes the file; false when it cannot be written.
bool write(const std::string& path, double seconds);

// The onset of each click (frames from the start) as the sound layer decodes the file; empty
// when it cannot be opened.
std::vector<long> decodedClicks(const std::string& path, double seconds);

} // namespace clicktrack
