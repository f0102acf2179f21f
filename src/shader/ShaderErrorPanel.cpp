/*
 * Draws error lines in the bitmap font on a dark quad, either as a band at the bottom of the frame
 * or filling the whole frame. layout maps characters onto the font's set and wraps the lines. draw
 * takes every size from the current viewport, cuts the list to what fits, and wraps its GL changes
 * in glPushAttrib and the pixel projection so the caller's state comes back.
 */
#include "ShaderErrorPanel.h"

#include "Bitmapfont.h"
#include "Projection.h"

#include <GL/gl.h>
#include <algorithm>

namespace {

const int baseGlyph = 12;
const int baseWidth = 640;

char drawable(char c) {
    switch (c) {
    case '{':
        return '(';
    case '}':
        return ')';
    case '`':
        return '\'';
    case '|':
        return '!';
    case '~':
        return '-';
    case '\t':
        return ' ';
    default:
        // Bytes outside printable ASCII, each byte of UTF-8 included, become '?' whether char is
        // signed or not.
        return (c >= ' ' && c < 127) ? c : '?';
    }
}

} // namespace

ShaderErrorPanel::ShaderErrorPanel()
    : font(new Bitmapfont("data/bitmapfont.png", Bitmapfont::upperAscii(), baseGlyph, baseGlyph)) {}

ShaderErrorPanel::~ShaderErrorPanel() {
    delete font;
}

std::vector<std::string> ShaderErrorPanel::layout(const std::vector<std::string>& lines,
                                                  int columns) {
    // A floor of 8 columns keeps the continuation step, columns - 2, positive. Example: 10 columns
    // and a 25-character line give a piece of 10, then "  " plus 8 characters, then "  " plus the
    // last 7.
    columns = std::max(columns, 8);
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        std::string text;
        for (char c : line)
            text += drawable(c);
        shown.push_back(text.substr(0, static_cast<size_t>(columns)));
        for (size_t at = static_cast<size_t>(columns); at < text.size();
             at += static_cast<size_t>(columns - 2))
            shown.push_back("  " + text.substr(at, static_cast<size_t>(columns - 2)));
    }
    return shown;
}

void ShaderErrorPanel::drawOver(const std::vector<std::string>& lines) {
    draw(lines, false);
}

void ShaderErrorPanel::drawScreen(const std::vector<std::string>& lines) {
    draw(lines, true);
}

void ShaderErrorPanel::draw(const std::vector<std::string>& lines, bool wholeFrame) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    // Laid out on a screen of whole 12-pixel glyphs, scaled up on frames wider than 640 pixels.
    const int scale = std::max(1, viewport[2] / baseWidth);
    const int width = viewport[2] / scale, height = viewport[3] / scale;
    const int glyph = baseGlyph;
    const int lineHeight = glyph + glyph / 3;
    const int margin = glyph;
    std::vector<std::string> shown = layout(lines, (width - 2 * margin) / glyph);
    // Example: a 1920x1080 viewport gives scale 3, a 640x360 layout, 51 columns and 16-pixel
    // lines. The band then holds 180/16 = 11 lines and the whole screen (360-24)/16 = 21.
    const int room = std::max(1, (wholeFrame ? height - 2 * margin : height / 2) / lineHeight);
    if (static_cast<int>(shown.size()) > room) {
        // One row goes to the marker, so hidden counts every line that is cut. Example: 30 lines
        // in a room of 11 keep 10 and end in "...20 MORE".
        const size_t hidden = shown.size() - static_cast<size_t>(room - 1);
        shown.resize(static_cast<size_t>(room - 1));
        shown.push_back("...");
        shown.back() += std::to_string(hidden) + " MORE";
    }
    // The band is as tall as the kept lines plus one margin above and one below; the error screen
    // covers the full height.
    const int top = wholeFrame ? height : 2 * margin + static_cast<int>(shown.size()) * lineHeight;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    projection::pushPixelOrtho(width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Over the picture the band lets it show through a little; the error screen is solid.
    glDisable(GL_TEXTURE_2D);
    if (wholeFrame)
        glColor4f(0.25f, 0.0f, 0.0f, 1.0f);
    else
        glColor4f(0.15f, 0.0f, 0.0f, 0.8f);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(width, 0);
    glVertex2i(width, top);
    glVertex2i(0, top);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    // The first line sits one margin and one line below the top, and each line after it is
    // lineHeight lower in y.
    int y = top - margin - lineHeight;
    for (const std::string& line : shown) {
        font->drawString(margin, y, line);
        y -= lineHeight;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
    glPopAttrib();
}
