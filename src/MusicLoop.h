// MusicLoop: an A-B loop over the music while a demo is tuned: a start and an end set at music
// positions, and where the music must go to stay between them. While both are set, music at or
// past the end goes back to the start (a seek past the end too); music before the start plays
// on into the loop. Holds no music itself: LiveTuning asks it once a frame and seeks. A value
// type; one thread.
//
//     MusicLoop loop;
//     loop.setStart(3000);
//     loop.setEnd(5000);
//     if (loop.wraps(musicMs)) music->seek(loop.startMs());
#pragma once

class MusicLoop {
public:
    // The start at ms; an end at or before it is dropped (the loop waits for a new end).
    void setStart(unsigned ms);
    // The end at ms, after the start (0 when none was set). Returns false and changes nothing
    // for an end at or before the start.
    bool setEnd(unsigned ms);
    void clear();

    bool hasStart() const { return started; }
    // Both ends set: the music is kept between them.
    bool looping() const { return ended; }
    unsigned startMs() const { return start; }
    unsigned endMs() const { return end; }
    // Whether music at musicMs must go back to the start.
    bool wraps(unsigned musicMs) const { return ended && musicMs >= end; }

private:
    unsigned start = 0;
    unsigned end = 0;
    bool started = false;
    bool ended = false;
};
