/*
 * Places a picture's texture on a rectangle: place works out the rectangle to cover and the part
 * of the texture to show for each Aspect; draw binds the picture and emits it; screen does the
 * same over the whole demo resolution in a pixel projection; square draws a centred, optionally
 * tiled square.
 */
#include "TexturedQuad.h"

#include "Core.h"
#include "Projection.h"
#include "Texture.h"

#include <GL/gl.h>

TexturedQuad::Placement TexturedQuad::place(const QuadRect& box, float pictureWidth,
                                            float pictureHeight, Aspect aspect) {
    // A non-positive size on either side, or Stretch, keeps the whole box and the whole texture.
    Placement placement{box, {0, 0, 1, 1}};
    if (aspect == Aspect::Stretch || pictureWidth <= 0 || pictureHeight <= 0 || box.width <= 0 ||
        box.height <= 0)
        return placement;
    // Example: a 200 x 100 picture (shape 2) in a 100 x 100 box (shape 1) is wider. Fit gives
    // height 50 at box.y + 25; Fill shows texture width 0.5 starting at x 0.25.
    const float pictureShape = pictureWidth / pictureHeight;
    const float boxShape = box.width / box.height;
    const bool wider = pictureShape > boxShape;
    if (aspect == Aspect::Fit) {
        // The whole picture: as wide as the box when it is the wider one, else as high.
        QuadRect& where = placement.where;
        if (wider) {
            where.height = box.width / pictureShape;
            where.y = box.y + (box.height - where.height) / 2;
        } else {
            where.width = box.height * pictureShape;
            where.x = box.x + (box.width - where.width) / 2;
        }
        return placement;
    }
    // Fill: the box's shape cut from the middle of the picture.
    QuadRect& shown = placement.texture;
    if (wider) {
        shown.width = boxShape / pictureShape;
        shown.x = (1 - shown.width) / 2;
    } else {
        shown.height = pictureShape / boxShape;
        shown.y = (1 - shown.height) / 2;
    }
    return placement;
}

void TexturedQuad::draw(Texture& picture, const QuadRect& box, Aspect aspect) {
    const Placement placement = place(box, static_cast<float>(picture.getWidth()),
                                      static_cast<float>(picture.getHeight()), aspect);
    picture.bind();
    drawBound(placement.where, placement.texture);
}

void TexturedQuad::screen(Texture& picture, Aspect aspect) {
    Core* core = Core::getInstance();
    const int width = static_cast<int>(core->getDemoResX());
    const int height = static_cast<int>(core->getDemoResY());
    // Pixel units: the box starts at 0,0 and spans the demo resolution; the projection is popped
    // after the draw.
    projection::pushPixelOrtho(width, height);
    draw(picture, {0, 0, static_cast<float>(width), static_cast<float>(height)}, aspect);
    projection::pop();
}

void TexturedQuad::drawBound(const QuadRect& where, const QuadRect& texture) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const float* corner : corners) {
        glTexCoord2f(texture.x + corner[0] * texture.width, texture.y + corner[1] * texture.height);
        glVertex2f(where.x + corner[0] * where.width, where.y + corner[1] * where.height);
    }
    glEnd();
}

// A repeat above 1 tiles the picture, relying on the repeat wrapping that Texture::create sets.
void TexturedQuad::square(float half, float repeat) {
    drawBound({-half, -half, 2 * half, 2 * half}, {0, 0, repeat, repeat});
}
