// ShaderErrorPanel: a shader's compile errors on screen in the bitmap font (data/bitmapfont.png),
// as "FILE:LINE: message" lines: over the picture in a dark band at the bottom of the frame while
// the last good program runs, or as the whole frame (the error screen) when nothing compiled.
// Lines too long for the frame wrap; a band taller than half the frame ends in "...N MORE".
// Sizes follow the viewport it finds (12-pixel glyphs per 640 pixels of width). Owns its font;
// made with the window's GL context. Each draw is one pass that saves and restores what it
// changes (matrices, enables, blending, colour) and leaves texture 0 bound.
//
//     ShaderErrorPanel panel;
//     panel.drawOver({"tunnel.frag:12: error: `foo' undeclared"});
#pragma once

#include <string>
#include <vector>

class Bitmapfont;

class ShaderErrorPanel {
public:
    ShaderErrorPanel();
    ~ShaderErrorPanel();
    ShaderErrorPanel(const ShaderErrorPanel&) = delete;
    ShaderErrorPanel& operator=(const ShaderErrorPanel&) = delete;

    void drawOver(const std::vector<std::string>& lines);
    void drawScreen(const std::vector<std::string>& lines);

    // The lines as drawn: characters the font lacks made the nearest it has ('{' '(', '`' '\''),
    // each line cut into pieces of at most columns characters, the pieces after the first
    // indented by two spaces.
    static std::vector<std::string> layout(const std::vector<std::string>& lines, int columns);

private:
    // The lines on a dark panel: a band at the bottom of the frame, or the whole frame.
    void draw(const std::vector<std::string>& lines, bool wholeFrame);

    Bitmapfont* font;
};
