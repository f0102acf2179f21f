// Timeline: a demo's parts placed by music position, as one scene for the main loop. Each part
// is drawn only while the music is inside its span [start, end), with the time local to its own
// start; it is told when it enters (before its first frame in the span, also after a seek into
// it) and when it leaves (after its last frame, also on a seek out of it). Parts whose spans
// overlap are drawn in the order they were added, later ones over earlier ones. Past the end
// position set with endAt the timeline draws nothing and ends the run cleanly with its status
// (Core::endRun). The parts stay their creator's and must outlive the timeline; it reads the
// music through Core, so it needs the engine started (startEngine). One thread, like the loop.
//
// The spans, once:
//   - A span is [start, end): the frame at end belongs to the next part, not this one. The one
//     exception is the demo's last frame: a span that ends exactly at endAt's position draws
//     that frame too (progress 1), so "add(start, demoEnd, part)" with "endAt(demoEnd, ...)"
//     needs no "+ 1".
//   - An end of untilTheEnd (which is what -1 becomes) is open: the part stays until the
//     timeline ends, and its progress stays 0 (a span without length has no share to give).
//   - A span with end <= start is never drawn, and logged as an error.
//   - One part may be placed at several spans that do not overlap, a part that comes back: it
//     enters and leaves once for each. A span overlapping one the part already has is refused
//     with an error line, since the part would be entered twice without leaving.
//   - add during drawAt (from a part's enter, draw or leave) is deferred: the part is placed
//     once the frame's drawing is done and takes part from the next frame on. endAt from there
//     takes effect at the next frame too.
//
//     class Title : public Part {
//         void enter() override { alpha = 0; }
//         void draw(const PartTime& time) override { ...time.seconds since 8 s... }
//     };
//     Timeline* timeline = new Timeline();   // never freed, like every scene
//     timeline->add(0, 8000, &intro);
//     timeline->add(8000, 16000, &title);
//     timeline->add(0, 16000, &vignette);    // over both, for the whole demo
//     timeline->endAt(16000, 0);             // the frame at 16 s is the last; then exit status 0
//     Core::getInstance()->getSceneHandler()->addScene(0, 16000, timeline);
#pragma once

#include "Scene.h"

#include <limits>
#include <vector>

// Where a part is on the music when it is drawn.
struct PartTime {
    unsigned musicMs; // the music position of this frame
    unsigned localMs; // musicMs minus the part's start
    float seconds;    // localMs in seconds
    float progress;   // localMs over the part's length: 0 at its start, towards 1 at its end
                      // (1 on the demo's last frame; 0 throughout an open span)
};

// One part of a demo. enter and leave do nothing unless a part needs them (reset state, start a
// counter); draw is every frame inside the span, with the GL state Scene.h describes.
class Part {
public:
    virtual ~Part() {}
    virtual void enter() {}
    virtual void draw(const PartTime& time) = 0;
    virtual void leave() {}
};

class Timeline : public Scene {
public:
    // An end that leaves the part on until the timeline ends; -1 as an unsigned is the same.
    static constexpr unsigned untilTheEnd = std::numeric_limits<unsigned>::max();

    // Places the part on [startMs, endMs); see the rules above for the last frame, an open end,
    // a span without length, a part placed twice and a call made while drawing.
    void add(unsigned startMs, unsigned endMs, Part* part);
    // The last music position drawn; a frame past it ends the run with exit status status.
    void endAt(unsigned lastMs, int status);

    // Every frame: the parts at the music's position (Core's music).
    void update() override;
    // The parts at musicMs: leaves, then enters, then draws. What update does; capture, tools
    // and tests call it with a position of their own.
    void drawAt(unsigned musicMs);

    // The parts inside their spans after the last drawAt, in the order added.
    std::vector<Part*> activeParts() const;

private:
    struct Placed {
        unsigned startMs;
        unsigned endMs;
        Part* part;
        bool active;
    };
    bool ended(unsigned musicMs) const { return hasEnd && musicMs > lastMs; }
    bool inside(const Placed& placed, unsigned musicMs) const;
    bool overlapsAPlacing(unsigned startMs, unsigned endMs, const Part* part) const;

    std::vector<Placed> parts;
    // Placed while drawAt runs: they join parts when it is done.
    std::vector<Placed> arriving;
    bool drawing = false;
    bool hasEnd = false;
    unsigned lastMs = 0;
    int endStatus = 0;
};
