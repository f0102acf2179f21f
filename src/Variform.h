// Variform: a render-to-texture pass. What a scene draws between begin and end lands in a
// width x height region at the lower left of the framebuffer; end copies it into a texture and
// stretches that over the viewport begin found, with nearest filtering, so a small pass shows the
// frame in blocks of whole pixels. Its creator owns it; needs the GL context. A pass size is
// clamped to 1 up to the size the pass was made with (the screen, as a rule): a size of 0 or
// less would be a GL error, a larger one would copy from outside the framebuffer.
#pragma once

#include <GL/gl.h>

class Variform {
public:
    // Creates the pass texture as transparent black and leaves it bound.
    Variform(int width, int height);
    // Frees the buffer and deletes the pass texture.
    ~Variform();

    Variform(const Variform&) = delete;
    Variform& operator=(const Variform&) = delete;

    // Stores the new size, then begins the pass as begin() does.
    void begin(int width, int height);
    // Saves the current viewport and makes the pass region the viewport.
    void begin();
    // Copies the pass region into the texture, restores the saved viewport, clears the whole
    // colour buffer and draws the texture over the viewport with the current colour and enables.
    // Leaves the model-view matrix the identity, model-view current and the pass texture bound.
    void end();
    // Stores the new size, clamped as above; the texture follows at the next end.
    void setNewRes(int width, int height);

    GLuint getTexture() const { return texture; }

private:
    unsigned int* data;
    GLuint texture;
    GLint savedViewport[4];
    int width;
    int height;
    int madeWidth;
    int madeHeight;
};
