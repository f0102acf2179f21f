/*
 * Draws text as one textured quad per character, each mapped to its cell in the 16 x 4 atlas. A
 * character is folded, looked up in the charset to get a cell index, and that index is split into
 * column and row texture coordinates.
 */
#include "Bitmapfont.h"

#include "Texture.h"

#include <GL/gl.h>
#include <cctype>

namespace {
const int lastCell = 63;
const char upperAsciiCharset[] = " !\"#$%&'()*+,-./0123456789:;<=>?"
                                 "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
static_assert(sizeof(upperAsciiCharset) == 65, "64 cells and the terminating NUL");
} // namespace

const char* Bitmapfont::upperAscii() {
    return upperAsciiCharset;
}

Bitmapfont::Bitmapfont(const char* path, const char* charset, int charWidth, int charHeight)
    : texture(new Texture(path)), charset(charset), charWidth(charWidth), charHeight(charHeight) {}

Bitmapfont::~Bitmapfont() {
    delete texture;
}

char Bitmapfont::foldCharacter(char c) {
    // toupper takes an unsigned char value: Latin-1 bytes are negative as plain char.
    unsigned char folded = static_cast<unsigned char>(toupper(static_cast<unsigned char>(c)));
    // Whatever toupper did, three Latin-1 lower-case bytes are mapped to their upper-case forms
    // here.
    if (folded == 0xE6)
        folded = 0xC6;
    else if (folded == 0xF8)
        folded = 0xD8;
    else if (folded == 0xE5)
        folded = 0xC5;
    return static_cast<char>(folded);
}

int Bitmapfont::cellIndex(const char* charset, char c) {
    // Needed because the loop stops at the charset's terminator, which would otherwise give the
    // set's length.
    if (c == '\0')
        return 0;
    int n = 0;
    for (const char* p = charset; *p != '\0' && *p != c; ++p) {
        if (n < lastCell)
            ++n;
    }
    return n;
}

void Bitmapfont::getCharacterPosition(char c, float* s, float* t) {
    float column = static_cast<float>(cellIndex(charset, foldCharacter(c)));
    float row = 0.0f;
    // Sixteen cells per row: in upperAscii 'A' is cell 33, so column 1, row 2, giving s = 0.0625
    // and t = 0.5.
    while (column > 15.0f) {
        column -= 16.0f;
        row += 1.0f;
    }
    *s = column / 16.0f;
    *t = row / 4.0f;
}

void Bitmapfont::drawCharacter(SDL_Surface* surface, int x, int y, char c) {
    (void)surface;
    texture->bind();
    float s, t;
    getCharacterPosition(c, &s, &t);
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    // One cell spans 1/16 of the atlas across and 1/4 up. t grows with y, so the cell's bottom
    // edge meets the quad's bottom.
    glTexCoord2f(s + 0.0625f, t);
    glVertex2i(x + charWidth, y);
    glTexCoord2f(s, t);
    glVertex2i(x, y);
    glTexCoord2f(s, t + 0.25f);
    glVertex2i(x, y + charHeight);
    glTexCoord2f(s + 0.0625f, t + 0.25f);
    glVertex2i(x + charWidth, y + charHeight);
    glEnd();
}

void Bitmapfont::drawString(SDL_Surface* surface, int x, int y, std::string text) {
    int penX = x;
    int penY = y;
    for (char c : text) {
        if (c == '\n') {
            penX = x;
            penY += charHeight;
            continue;
        }
        drawCharacter(surface, penX, penY, c);
        penX += charWidth;
    }
}

// Counts the characters since the last newline: "AB\nCDE" has a longest line of 3, so the width is
// 3 times charWidth.
int Bitmapfont::textWidth(const std::string& text) const {
    size_t longest = 0;
    size_t line = 0;
    for (char c : text) {
        line = c == '\n' ? 0 : line + 1;
        longest = line > longest ? line : longest;
    }
    return static_cast<int>(longest) * charWidth;
}
