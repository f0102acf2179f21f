#include "SineScroller.h"

#include "Bitmapfont.h"
#include "Debug.h"
#include "Projection.h"
#include "Texture.h"

#include <GL/gl.h>
#include <cmath>

namespace {
const double pi = 3.141592653589793;
const int glyphAdvance = 32;
const int tableSize = 360;
// Cell n of the atlas draws character n. Searches stop at the first match and never pass cell 63,
// so the trailing spaces and the five characters after them are never reached by position.
const char scrollerCharset[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "\xC6\xD8\xC5"
                               "1234567890"
                               " "
                               ".,:;!?<>+-/_()[]=\""
                               "                  "
                               "^#@\\"
                               "\x0B"
                               " ";
static_assert(sizeof(scrollerCharset) == 83, "82 characters and the terminating NUL");
} // namespace

SineScroller::SineScroller(int centerY, int amplitude, int screenWidth, int charHeight,
                           int frequency, std::string text, const char* fontPath, int screenHeight)
    : screenHeight(screenHeight) {
    for (int i = 0; i < tableSize; ++i) {
        double angle = i * pi / (180.0 / frequency);
        sineTable[i] = centerY + static_cast<int>(std::trunc(std::sin(angle) * amplitude));
    }
    charset = scrollerCharset;
    this->text = text.c_str();
    font = new Texture(fontPath);
    // Narrower than one glyph would leave no whole slot and divide the strip width by zero.
    if (screenWidth < glyphAdvance) {
        rzError() << "SineScroller: screen width " << screenWidth << " raised to " << glyphAdvance
                  << endl;
        screenWidth = glyphAdvance;
    }
    this->screenWidth = screenWidth;
    this->charHeight = charHeight;
    charSize = glyphAdvance;
}

SineScroller::~SineScroller() {
    delete font;
}

void SineScroller::getCharPos(char c, float* s, float* t) {
    float column = static_cast<float>(Bitmapfont::cellIndex(charset, Bitmapfont::foldCharacter(c)));
    float row = 0.0f;
    while (column > 7.0f) {
        column -= 8.0f;
        row += 1.0f;
    }
    *s = column / 8.0f;
    *t = row / 8.0f;
}

int SineScroller::tableIndex(int column, int phase) {
    // Summed in 64 bits: any phase is allowed, and int would overflow near its ends.
    int index = static_cast<int>((static_cast<long long>(column) + phase) % tableSize);
    if (index < 0)
        index += tableSize;
    return index;
}

void SineScroller::drawScroller(int scrollX, int phase) {
    projection::pushPixelOrthoTopDown(screenWidth, screenHeight);

    font->bind();
    const int textLength = static_cast<int>(text.size());
    const int pairs = pairsPerStrip();
    const int slots = slotCount();
    const int halfHeight = charHeight / 2;
    for (int slot = 0; slot < slots; ++slot) {
        // Slots before the start of the text (a negative scroll) and past its end show spaces.
        const int position = scrollX / charSize + slot;
        const char c = position >= 0 && position < textLength ? text[position] : ' ';
        float s0, t0;
        getCharPos(c, &s0, &t0);
        // The same vertex pairs as a quad strip, as triangles: browsers' GL has no quad strips.
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < pairs; ++j) {
            int x = charSize * slot + j - scrollX % charSize;
            float s = s0 + static_cast<float>(j % charSize) / 256.0f;
            int centre = sineTable[tableIndex(x, phase)];
            glTexCoord2f(s, 0.875f - t0);
            glVertex2i(x, centre + halfHeight);
            glTexCoord2f(s, 1.0f - t0);
            glVertex2i(x, centre - halfHeight);
        }
        glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
}
