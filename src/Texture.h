// Texture: an OpenGL 2D texture object made from one PNG file, uploaded once at construction
// (repeat wrapping, nearest filtering). Its creator owns it; construction and destruction need
// the window's GL context. A file that fails to load, or a picture larger than GL_MAX_TEXTURE_SIZE
// or PNGImage's memory bound (refused from its header, before decoding), is logged and leaves a
// texture without image: nothing is uploaded. An upload OpenGL does not take is logged too.
#pragma once

#include <GL/gl.h>

class Texture {
public:
    // Leaves texture 0 bound and the texture environment in GL_MODULATE.
    explicit Texture(const char* path);
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Binds this texture to GL_TEXTURE_2D and leaves it bound.
    void bind();

private:
    GLuint id;
};
