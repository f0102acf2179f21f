#include "Texture.h"

#include "Debug.h"
#include "PNGImage.h"

#include <cstdint>

namespace {

bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

// Uploads level 0 of the bound texture from a decoded image. Image rows are tightly packed and
// 16-bit samples are stored most significant byte first, so the pixel-store state is adjusted
// for the upload and put back as it was.
void upload(PNGImage& image) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (image.getSampleType() == GL_UNSIGNED_SHORT)
        glPixelStorei(GL_UNPACK_SWAP_BYTES, hostIsLittleEndian() ? GL_TRUE : GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, image.getType(), image.getWidth(), image.getHeight(), 0,
                 image.getType(), image.getSampleType(), image.getData());
    glPopClientAttrib();
}

// The longest side this context takes, or 0 (no limit known) when it reports none.
uint32_t largestTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? static_cast<uint32_t>(side) : 0;
}

} // namespace

Texture::Texture() {
    create();
}

Texture::Texture(const char* path) {
    rzDebug() << "Loading \"" << path << "\"" << endl;
    PNGImage image(path, largestTextureSide());
    create();
    take(image, path);
}

Texture::Texture(const char* name, const std::string& pngBytes) {
    rzDebug() << "Loading \"" << name << "\"" << endl;
    PNGImage image(name, pngBytes, largestTextureSide());
    create();
    take(image, name);
}

void Texture::create() {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    rzDebug() << "Bound texture to OpenGL id " << id << endl;

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Environment state, not part of the texture object: every construction sets it again.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A refused or failed picture uploads nothing: the name stays, without an image.
void Texture::take(PNGImage& image, const char* name) {
    if (image.getData() == nullptr)
        return;
    glBindTexture(GL_TEXTURE_2D, id);
    upload(image);
    width = static_cast<int>(image.getWidth());
    height = static_cast<int>(image.getHeight());
#ifndef __EMSCRIPTEN__
    // WebGL has no texture level queries; there a refusal shows as the frame's GL error.
    GLint uploadedWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploadedWidth);
    if (uploadedWidth == 0)
        rzError() << "Texture: OpenGL refused " << name << " (" << image.getWidth() << "x"
                  << image.getHeight() << " pixels)" << endl;
#endif
    glBindTexture(GL_TEXTURE_2D, 0);
}

Texture::~Texture() {
    glDeleteTextures(1, &id);
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, id);
}

bool Texture::reload(const char* path) {
    rzDebug() << "Reloading \"" << path << "\"" << endl;
    PNGImage image(path, largestTextureSide());
    return retake(image, path);
}

bool Texture::reload(const char* name, const std::string& pngBytes) {
    rzDebug() << "Reloading \"" << name << "\"" << endl;
    PNGImage image(name, pngBytes, largestTextureSide());
    return retake(image, name);
}

bool Texture::retake(PNGImage& image, const char* name) {
    if (image.getData() == nullptr) {
        rzError() << "Texture: keeping the last good image of " << name << endl;
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    upload(image);
    glBindTexture(GL_TEXTURE_2D, 0);
    width = static_cast<int>(image.getWidth());
    height = static_cast<int>(image.getHeight());
    return true;
}
