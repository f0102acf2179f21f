// Texture: an OpenGL 2D texture object made from one PNG file, uploaded once at construction
// (repeat wrapping, nearest filtering). Its creator owns it; construction and destruction need
// the window's GL context. A file that fails to load, or a picture larger than GL_MAX_TEXTURE_SIZE
// or PNGImage's memory bound (refused from its header, before decoding), is logged and leaves a
// texture without image: nothing is uploaded. An upload OpenGL does not take is logged too.
// The picture comes from its path, or from the file's bytes already read (live pictures: one
// read serves the check that the file is whole and the decoder).
#pragma once

#include <GL/gl.h>
#include <string>

class PNGImage;

class Texture {
public:
    // Each leaves texture 0 bound and the texture environment in GL_MODULATE.
    explicit Texture(const char* path);
    // The PNG file's bytes; name stands for the file in messages.
    Texture(const char* name, const std::string& pngBytes);
    // A texture without image yet, for a picture that comes later through reload.
    Texture();
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Binds this texture to GL_TEXTURE_2D and leaves it bound.
    void bind();

    // Decodes the file again into the same texture object (live tuning: the picture was edited).
    // A file that does not decode, or is refused, keeps the image there was and returns false.
    // Leaves texture 0 bound.
    bool reload(const char* path);
    // The same from the file's bytes.
    bool reload(const char* name, const std::string& pngBytes);

    // The picture's size in pixels; 0 x 0 for a texture without image.
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    void create();
    void take(PNGImage& image, const char* name);
    bool retake(PNGImage& image, const char* name);

    GLuint id = 0;
    int width = 0;
    int height = 0;
};
