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

std::vector<std::string> TuningOverlay::lines(unsigned musicMs, const SyncTracks& tracks) {
    char text[96];
    std::snprintf(text, sizeof text, "MUSIC %u.%03u S", musicMs / 1000, musicMs % 1000);
    std::vector<std::string> shown{text};
    for (const std::string& name : tracks.names()) {
        std::snprintf(text, sizeof text, "%-14s %9.3f", name.c_str(),
                      static_cast<double>(tracks.value(name, musicMs, 0.0f)));
        shown.push_back(text);
    }
    return shown;
}

void TuningOverlay::draw(unsigned musicMs, const SyncTracks& tracks) {
    if (!visible)
        return;
    const std::vector<std::string> shown = lines(musicMs, tracks);
    size_t longest = 0;
    for (const std::string& line : shown)
        longest = line.size() > longest ? line.size() : longest;
    const int right = margin * 2 + static_cast<int>(longest) * glyphSize;
    const int bottom = screenHeight - margin * 2 - static_cast<int>(shown.size()) * lineHeight;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    projection::pushPixelOrtho(screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The panel: dark and see-through, so the picture under it still shows.
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.7f);
    glBegin(GL_QUADS);
    glVertex2i(0, bottom);
    glVertex2i(right, bottom);
    glVertex2i(right, screenHeight);
    glVertex2i(0, screenHeight);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    int y = screenHeight - margin - lineHeight;
    for (const std::string& line : shown) {
        font->drawString(margin, y, line);
        y -= lineHeight;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
    glPopAttrib();
}
