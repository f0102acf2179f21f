/*
 * Builds the overlay's text as plain strings, then draws them in one immediate-mode pass. lines
 * composes the heading (music position, loop, wrapped refusal) and one line per track within a
 * line budget, cutting every line to a column budget. draw takes those lines with this screen's
 * budgets, sizes a dark panel to the longest, rebuilds the heading to find the refusal's lines for
 * a red band, then writes each line with the font.
 */
#include "TuningOverlay.h"

#include "Bitmapfont.h"
#include "Debug.h"
#include "Projection.h"
#include "SyncTracks.h"

#include <GL/gl.h>
#include <cstdio>

namespace {
const int glyphSize = 12;
const int margin = 8;
const int lineHeight = glyphSize + 4;

std::string seconds(unsigned ms) {
    char text[32];
    // Example: 12345 becomes 12.345, the milliseconds padded to three digits.
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    return text;
}

// The readout's lines above the tracks, and how many of them are the refusal (the last ones).
struct Heading {
    std::vector<std::string> lines;
    size_t refusalLines = 0;
};

// text in lines of at most columns characters, broken after a space where there is one.
std::vector<std::string> wrap(const std::string& text, size_t columns) {
    std::vector<std::string> wrapped;
    size_t from = 0;
    // Example: "ab cd ef" at 4 columns: the last space at or before index 4 is at 2, giving "ab ";
    // then "cd ", then "ef". A line keeps its trailing space; a stretch without a space is cut at
    // columns characters.
    while (from < text.size()) {
        size_t length = text.size() - from;
        if (length > columns) {
            const size_t space = text.rfind(' ', from + columns);
            length = space != std::string::npos && space > from ? space + 1 - from : columns;
        }
        wrapped.push_back(text.substr(from, length));
        from += length;
    }
    return wrapped;
}

Heading heading(const TuningReadout& readout, size_t columns) {
    Heading shown;
    std::string music = "MUSIC " + seconds(readout.musicMs) + " S";
    if (readout.framesPerSecond > 0) {
        char fps[32];
        std::snprintf(fps, sizeof fps, "  %.1f FPS", readout.framesPerSecond);
        music += fps;
    }
    shown.lines.push_back(music);
    const MusicLoop& loop = readout.loop;
    // The end shows as ? while the loop has a start but is not looping yet.
    if (loop.hasStart())
        shown.lines.push_back("LOOP " + seconds(loop.startMs()) + " - " +
                              (loop.looping() ? seconds(loop.endMs()) : std::string("?")) + " S");
    if (!readout.refusal.empty()) {
        const std::vector<std::string> refusal = wrap(readout.refusal, columns);
        shown.lines.insert(shown.lines.end(), refusal.begin(), refusal.end());
        // Recorded so draw can find the refusal, the last lines of the heading, and colour them.
        shown.refusalLines = refusal.size();
    }
    return shown;
}

// A filled rectangle in the current colour (immediate mode: the browser's GL emulation has no
// glRect).
void rectangle(int left, int bottom, int right, int top) {
    glBegin(GL_QUADS);
    glVertex2i(left, bottom);
    glVertex2i(right, bottom);
    glVertex2i(right, top);
    glVertex2i(left, top);
    glEnd();
}

std::string trackLine(const std::string& name, float value) {
    char text[96];
    std::snprintf(text, sizeof text, "%-14s %9.3f", name.c_str(), static_cast<double>(value));
    return text;
}
} // namespace

TuningOverlay::TuningOverlay(int screenWidth, int screenHeight)
    : font(new Bitmapfont("data/bitmapfont.png", Bitmapfont::upperAscii(), glyphSize, glyphSize)),
      screenWidth(screenWidth), screenHeight(screenHeight) {}

TuningOverlay::~TuningOverlay() {
    delete font;
}

void TuningOverlay::toggle() {
    visible = !visible;
    rzDebug() << "Tuning overlay " << (visible ? "on" : "off") << endl;
}

size_t TuningOverlay::maxLines() const {
    // Example: 480 pixels high gives (480 - 16) / 16 = 29 lines, and 640 wide gives (640 - 16) /
    // 12 = 52 columns; a screen too small gives 0.
    const int lines = (screenHeight - 2 * margin) / lineHeight;
    return lines > 0 ? static_cast<size_t>(lines) : 0;
}

size_t TuningOverlay::maxColumns() const {
    const int columns = (screenWidth - 2 * margin) / glyphSize;
    return columns > 0 ? static_cast<size_t>(columns) : 0;
}

std::vector<std::string> TuningOverlay::lines(const TuningReadout& readout,
                                              const SyncTracks& tracks, size_t maxLines,
                                              size_t maxColumns) {
    if (maxColumns == 0)
        return {};
    std::vector<std::string> shown = heading(readout, maxColumns).lines;
    // A heading at least as long as the budget leaves no room for tracks and is cut to it.
    if (shown.size() >= maxLines) {
        shown.resize(maxLines);
        return shown;
    }
    const size_t room = maxLines - shown.size();
    // Only the tracks that fit are looked at: names(limit) walks no further.
    const bool allFit = tracks.size() <= room;
    // Room is at least 1 here; when the tracks do not all fit, one line is kept for the count.
    // Example: room 8 and 20 tracks list 7 and add "+13 MORE TRACKS".
    const size_t listed = allFit ? tracks.size() : room - 1;
    for (const std::string& name : tracks.names(listed))
        shown.push_back(trackLine(name, tracks.value(name, readout.musicMs, 0.0f)));
    if (!allFit)
        shown.push_back("+" + std::to_string(tracks.size() - listed) + " MORE TRACKS");
    for (std::string& line : shown)
        if (line.size() > maxColumns)
            line.resize(maxColumns);
    return shown;
}

void TuningOverlay::draw(unsigned musicMs, const SyncTracks& tracks) {
    TuningReadout readout;
    readout.musicMs = musicMs;
    draw(readout, tracks);
}

void TuningOverlay::draw(const TuningReadout& readout, const SyncTracks& tracks) {
    if (!visible)
        return;
    const std::vector<std::string> shown = lines(readout, tracks, maxLines(), maxColumns());
    const Heading head = heading(readout, maxColumns());
    // The heading is built again to learn where the refusal lies; refusalEnd stops at the shown
    // lines, so a refusal cut off by the line budget gets no band, or one only over what shows.
    const size_t refusalFirst = head.lines.size() - head.refusalLines;
    const size_t refusalEnd = head.lines.size() < shown.size() ? head.lines.size() : shown.size();
    size_t longest = 0;
    for (const std::string& line : shown)
        longest = line.size() > longest ? line.size() : longest;
    // Example: a longest line of 24 characters makes the panel 16 + 288 = 304 pixels wide; 3 lines
    // on a 480-high screen put its bottom at 480 - 16 - 48 = 416.
    const int right = margin * 2 + static_cast<int>(longest) * glyphSize;
    const int bottom = screenHeight - margin * 2 - static_cast<int>(shown.size()) * lineHeight;
    // Line n's text sits at lineY(n); its band spans lineHeight from 2 pixels below it.
    auto lineY = [this](size_t n) {
        return screenHeight - margin - lineHeight * (static_cast<int>(n) + 1);
    };

    // The saved bits cover the enables, colour, blending and matrix mode changed below; the
    // texture binding is outside them, hence the explicit unbind at the end.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    projection::pushPixelOrtho(screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    // The panel: dark and see-through, so the picture under it still shows.
    glColor4f(0.0f, 0.0f, 0.0f, 0.7f);
    rectangle(0, bottom, right, screenHeight);
    // The refusal's band: red, so an edit the demo did not take is not missed.
    if (refusalFirst < refusalEnd) {
        glColor4f(0.7f, 0.0f, 0.0f, 0.85f);
        rectangle(0, lineY(refusalEnd - 1) - 2, right, lineY(refusalFirst) + lineHeight - 2);
    }
    glEnable(GL_TEXTURE_2D);
    for (size_t n = 0; n < shown.size(); ++n)
        font->drawString(margin, lineY(n), shown[n]);
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
    glPopAttrib();
}
