// TexturedQuad: a picture drawn as one textured quad, over the whole screen or in a rectangle,
// stretched to it or with the picture's shape kept: Fit shows all of it as large as it fits,
// centred, and leaves the rest of the rectangle as it was (bars); Fill covers the whole
// rectangle, centred, and crops what sticks out (through the texture coordinates, so nothing is
// drawn outside the rectangle). A texture without image (0 x 0) is stretched.
//
// Positions are in the units of the caller's projection, y up (pixels under
// projection::pushPixelOrtho); screen() sets up its own pixel projection and restores it. Each
// draws with the current colour (modulating the texture) and GL_TEXTURE_2D as the caller left it
// on; draw() and screen() bind the texture and leave it bound, square() and drawBound() use the
// bound one; nothing else is changed. Needs the GL context.
//
//     TexturedQuad::screen(picture, Aspect::Fit);          // the whole picture, bars at the sides
//     projection::pushPixelOrtho(640, 480);
//     TexturedQuad::draw(picture, {20, 20, 200, 150}, Aspect::Fill);   // cropped to fill the box
//     projection::pop();
//     projection::pushUnitOrtho();
//     tile.bind();
//     TexturedQuad::square(1.0f, 4.0f);                    // -1..1, the tile repeated 4 x 4
//     projection::pop();
#pragma once

class Texture;

enum class Aspect { Stretch, Fit, Fill };

// A rectangle by its lower-left corner and its size.
struct QuadRect {
    float x;
    float y;
    float width;
    float height;
};

class TexturedQuad {
public:
    // Where a picture of pictureWidth x pictureHeight goes in box, and which part of it
    // (in texture coordinates, 0..1) shows there.
    struct Placement {
        QuadRect where;
        QuadRect texture;
    };
    static Placement place(const QuadRect& box, float pictureWidth, float pictureHeight,
                           Aspect aspect);

    // The picture in box.
    static void draw(Texture& picture, const QuadRect& box, Aspect aspect = Aspect::Stretch);
    // The picture over the whole screen (Core's demo size).
    static void screen(Texture& picture, Aspect aspect = Aspect::Stretch);

    // The bound texture over where, with the texture coordinates of texture.
    static void drawBound(const QuadRect& where, const QuadRect& texture = {0, 0, 1, 1});
    // The bound texture on the square -half..half (x and y) at z = 0, with texture coordinates
    // 0..repeat: under projection::pushUnitOrtho, half 1 covers the screen; a repeating texture
    // tiles repeat times across.
    static void square(float half, float repeat = 1.0f);
};
