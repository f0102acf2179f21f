// Bitmapfont: character folding and the cell search without GL; cell coordinates, the quads drawn
// (feedback), text widths, and glyph placement and orientation (read back) in a real window.
#include "Bitmapfont.h"
#include "PngWriter.h"
#include "Scene.h"
#include "TempDir.h"
#include "TestEngine.h"

#include <GL/gl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

// 26 letters, so 'A' is cell 0 and 'Z' cell 25.
char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// 70 distinct characters: positions 63 and beyond saturate.
std::string seventyCharacters() {
    std::string set;
    // Starts at '0' and takes 70 consecutive characters, ending at 'u', so '~' is outside the set.
    for (char c = '0'; set.size() < 70; ++c)
        set += c;
    return set;
}

// Cell colour of the fixture atlas; the green channel tells a cell's top half (255) from its
// bottom half (0).
int cellRed(int cell) {
    // Steps of 80 give cells 0, 1 and 2 the reds 0, 80 and 160, so a glyph taken from the wrong
    // cell shows up in the red channel.
    return (cell * 80) % 256;
}

// A 64 x 16 atlas of 4 x 4-texel cells laid out bottom-up like the font expects.
std::string writeFixtureAtlas(const TempDir& dir) {
    std::string path = dir.path("atlas.png");
    const int width = 64, height = 16, cellSize = 4;
    std::vector<png_byte> pixels(width * height * 4);
    // File row 0 is the picture's top, so the grid row is counted from the bottom. For example,
    // file row 15 at x 5 is row 0 from the bottom, cell 1, bottom half, so green is 0.
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        int pictureRowFromBottom = height - 1 - fileRow;
        int gridRow = pictureRowFromBottom / cellSize;
        bool topHalf = pictureRowFromBottom % cellSize >= cellSize / 2;
        for (int x = 0; x < width; ++x) {
            int cell = gridRow * 16 + x / cellSize;
            png_byte* p = &pixels[(fileRow * width + x) * 4];
            p[0] = static_cast<png_byte>(cellRed(cell));
            p[1] = topHalf ? 255 : 0;
            p[2] = 255;
            p[3] = 255;
        }
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(devkit::writePng(path, width, height, 4, pixels.data(), devkit::PngPreset::Fast));
    return path;
}

} // namespace

TEST(BitmapfontFolding, UpperCasesAsciiAndThreeLatin1Letters) {
    struct Case {
        char in, out;
    } cases[] = {{'a', 'A'},       {'z', 'Z'},       {'Q', 'Q'},       {'1', '1'},
                 {'{', '{'},       {'`', '`'},       {'\xE6', '\xC6'}, {'\xF8', '\xD8'},
                 {'\xE5', '\xC5'}, {'\xE9', '\xE9'}, {'\xC6', '\xC6'}, {'\xFF', '\xFF'}};
    // Only a-z and the bytes 0xE6, 0xF8 and 0xE5 move down by 32. Neighbours of the letter range
    // ('`', '{'), 0xE9, bytes already in upper case and 0xFF stay as they are.
    for (const Case& c : cases)
        EXPECT_EQ(Bitmapfont::foldCharacter(c.in), c.out) << "byte " << (c.in & 0xFF);
}

TEST(BitmapfontCells, FirstOccurrenceSaturatedAt63) {
    std::string seventy = seventyCharacters();
    std::string sixtyThree = seventy.substr(0, 63);
    std::string sixtyTwo = seventy.substr(0, 62);
    struct Case {
        const char* set;
        char c;
        int cell;
    } cases[] = {
        {letters, 'A', 0},
        {letters, 'Q', 16},
        {letters, 'Z', 25},
        {letters, '\0', 0},
        {letters, '1', 26},
        {"ABCB", 'B', 1},
        {"", 'A', 0},
        {"", '\0', 0},
        {seventy.c_str(), seventy[62], 62},
        {seventy.c_str(), seventy[63], 63},
        {seventy.c_str(), seventy[69], 63},
        {seventy.c_str(), '~', 63},
        {sixtyThree.c_str(), '~', 63},
        {sixtyTwo.c_str(), '~', 62},
    };
    // Per these cases, a repeated character takes its first position, and a character not in the
    // set maps to the set's length (26 for '1'), capped at 63. '\0' gives 0, as does any character
    // in an empty set.
    for (const Case& c : cases)
        EXPECT_EQ(Bitmapfont::cellIndex(c.set, c.c), c.cell)
            << "set \"" << c.set << "\" char " << int(c.c);
}

// The atlas path does not exist; positions are computed from the set and the grid alone. The grid
// is 16 columns (s steps of 0.0625) by 4 rows (t steps of 0.25). 'Z' is cell 25: column 9 gives s
// 0.5625, row 1 gives t 0.25. 0xE6 folds to 0xC6, the fourth character, giving s 0.1875.
TEST(Bitmapfont, CharacterPositionsFoldAndUseABottomUpGrid) {
    testengine::start();
    std::string seventy = seventyCharacters();
    char latin1[] = "ABC\xC6\xD8\xC5\xE9\xC9";
    Bitmapfont letterFont("data/missing-atlas.png", letters, 8, 16);
    Bitmapfont latinFont("data/missing-atlas.png", latin1, 8, 16);
    Bitmapfont longFont("data/missing-atlas.png", &seventy[0], 8, 16);
    struct Case {
        Bitmapfont* font;
        char c;
        float s, t;
    } cases[] = {
        {&letterFont, 'A', 0, 0},
        {&letterFont, 'a', 0, 0},
        {&letterFont, 'Q', 0, 0.25f},
        {&letterFont, 'Z', 0.5625f, 0.25f},
        {&letterFont, '\0', 0, 0},
        {&letterFont, '!', 0.625f, 0.25f},
        {&latinFont, '\xE6', 0.1875f, 0},
        {&latinFont, '\xF8', 0.25f, 0},
        {&latinFont, '\xE5', 0.3125f, 0},
        {&latinFont, '\xE9', 0.375f, 0},
        {&latinFont, '\xC9', 0.4375f, 0},
        {&longFont, '~', 0.9375f, 0.75f},
        {&longFont, seventy[47], 0.9375f, 0.5f},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes an output the call never writes fail the check.
        float s = -1, t = -1;
        c.font->getCharacterPosition(c.c, &s, &t);
        EXPECT_FLOAT_EQ(s, c.s) << "char " << (c.c & 0xFF);
        EXPECT_FLOAT_EQ(t, c.t) << "char " << (c.c & 0xFF);
    }
}

TEST(Bitmapfont, DrawsOneQuadPerCharacterOtherThanNewline) {
    testengine::start();
    Bitmapfont font("data/missing-atlas.png", letters, 8, 16);
    struct Case {
        std::string text;
        int quads;
    } cases[] = {{"", 0}, {"\n", 0}, {"A\n", 1}, {"AB\nC", 3}, {"\r\t", 2}, {"A\n\nB", 2}};
    for (const Case& c : cases) {
        std::vector<GLfloat> feedback(4096);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The ortho volume is wide enough that no quad drawn from (10, 20) is clipped out of the
        // feedback.
        glOrtho(-1000, 1000, -1000, 1000, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        font.drawString(nullptr, 10, 20, c.text);
        // Leaving feedback mode returns the number of values written. In GL_2D each vertex is an
        // x, y pair, hence the stride of 2 + 2 x count.
        int values = glRenderMode(GL_RENDER);
        // Each quad comes back as two triangles of (token, count, 3 x (x, y)).
        int triangles = 0;
        for (int i = 0; i < values; i += 2 + 2 * static_cast<int>(feedback[i + 1])) {
            ASSERT_EQ(feedback[i], GL_POLYGON_TOKEN);
            ASSERT_EQ(feedback[i + 1], 3);
            ++triangles;
        }
        EXPECT_EQ(triangles, 2 * c.quads) << "text \"" << c.text << "\"";
    }
}

// The width drawString covers: the longest line, every character (spaces, characters outside the
// set) one cell wide, newlines none.
TEST(Bitmapfont, TextWidthIsTheLongestLineInCells) {
    testengine::start();
    Bitmapfont font("data/missing-atlas.png", letters, 8, 16);
    const struct {
        std::string text;
        int width;
    } cases[] = {{"", 0},         {"A", 8},    {"TIRV NEXT", 72}, {"AB\nCDE", 24},
                 {"ABCD\nE", 32}, {"\n\n", 0}, {"A\n", 8},        {"?~", 16}};
    for (const auto& c : cases)
        EXPECT_EQ(font.textWidth(c.text), c.width) << "text \"" << c.text << "\"";
    Bitmapfont large("data/missing-atlas.png", letters, 48, 48);
    // 9 x 48 = 432, and (640 - 432) / 2 = 104.
    EXPECT_EQ(large.textWidth("TIRV NEXT"), 432) << "centred on 640: from x 104";
}

TEST(Bitmapfont, GlyphsStandUprightAtThePenPositions) {
    testengine::start();
    TempDir dir("font");
    std::string atlas = writeFixtureAtlas(dir);
    char set[] = "ABC";
    Bitmapfont font(atlas.c_str(), set, 8, 16);

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // A red current colour would zero the texels' green and blue if drawString tinted by it, so
    // the expected colours below show the glyphs are drawn untinted.
    glColor3f(1, 0, 0);
    Scene scene;
    scene.set640x480();
    font.drawString(nullptr, 10, 20, "AB\nC");
    scene.unsetOrtho();

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "colour left white";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0) << "atlas left bound";

    struct Glyph {
        int x, y, cell;
    } glyphs[] = {{10, 20, 0}, {18, 20, 1}, {10, 36, 2}};
    const int areaWidth = 40, areaHeight = 64;
    std::vector<uint8_t> pixels = testengine::readPixels(0, 0, areaWidth, areaHeight);
    int mismatches = 0;
    for (int y = 0; y < areaHeight; ++y) {
        for (int x = 0; x < areaWidth; ++x) {
            int red = 0, green = 0, blue = 0;
            for (const Glyph& g : glyphs) {
                if (x >= g.x && x < g.x + 8 && y >= g.y && y < g.y + 16) {
                    red = cellRed(g.cell);
                    green = y >= g.y + 8 ? 255 : 0;
                    blue = 255;
                }
            }
            const uint8_t* p = &pixels[(y * areaWidth + x) * 4];
            bool matches = std::abs(p[0] - red) <= 8 && std::abs(p[1] - green) <= 8 &&
                           std::abs(p[2] - blue) <= 8;
            // Every mismatch is counted, but only the first five are reported, which keeps the log
            // short.
            if (!matches && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << ","
                              << int(p[1]) << "," << int(p[2]) << ", expected " << red << ","
                              << green << "," << blue;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The charset of data/bitmapfont.png: cell n holds ASCII 32 + n, letters folded to upper case.
TEST(Bitmapfont, UpperAsciiIsTheLayoutOfTheShippedAtlas) {
    const char* charset = Bitmapfont::upperAscii();
    // Sixty-four characters, ASCII 32 to 95, so '\\' and '_' are the last cells and there are no
    // lower-case letters; 'q' must be folded to find 'Q' at cell 49.
    EXPECT_EQ(std::string(charset).size(), 64u);
    for (char c : {' ', '!', '0', 'A', 'Z', '\\', '_'})
        EXPECT_EQ(Bitmapfont::cellIndex(charset, c), c - 32) << c;
    EXPECT_EQ(Bitmapfont::cellIndex(charset, Bitmapfont::foldCharacter('q')), 'Q' - 32);
}
