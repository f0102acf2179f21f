// TitlePart: the tiny demo's picture over the whole screen with its shape kept (bars at the
// sides) and "TIRV TINY" centred over it at the height of the track "title.y" (pixels from the
// bottom). Needs the GL context; owns its picture and font.
#pragma once

#include "Bitmapfont.h"
#include "Texture.h"
#include "Timeline.h"

#include <string>

class SyncFile;

class TitlePart : public Part {
public:
    TitlePart(const SyncFile& sync, const std::string& picturePath);

    void draw(const PartTime& time) override;

private:
    const SyncFile& sync;
    Texture picture;
    Bitmapfont font;
};
