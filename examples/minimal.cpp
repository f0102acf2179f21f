// The smallest demo on the TIRV engine: one scene that turns a picture in time with the music.
// Set up the engine, subclass Scene, add it to the timeline, run, shut down. Run it from the
// repository root (it reads data/): build/tirv-example. Escape or closing the window quits.
#include "Core.h"
#include "EngineSetup.h"
#include "Music.h"
#include "Scene.h"
#include "Scenehandler.h"
#include "Texture.h"

#include <GL/gl.h>
#include <cstdlib>

class SpinningPicture : public Scene {
public:
    // Loads a texture, so it is made after startEngine has opened the window.
    SpinningPicture() : picture("data/tv.png") {}

    // Every frame. The time comes from the music, not the timer: the music is what the viewer
    // hears, and the seek and pause keys move it. update finds the perspective projection,
    // texturing on and model-view current (see Scene.h), and whatever its last frame left.
    void update() override {
        float seconds = Core::getInstance()->getMusic()->getTime() / 1000.0f;
        glLoadIdentity();
        glTranslatef(0, 0, -3);
        glRotatef(45 * seconds, 0, 0, 1);
        picture.bind();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (const float* corner : corners) {
            glTexCoord2f(corner[0], corner[1]);
            glVertex2f(2 * corner[0] - 1, 2 * corner[1] - 1);
        }
        glEnd();
    }

private:
    Texture picture;
};

int main(int, char**) {
    EngineSetup setup; // 640x480, 16 bits, windowed, live music
    setup.caption = "TIRV example";
    setup.musicPath = "data/ogg.ogg.ogg.ogg";
    startEngine(setup);

    // Never freed, like the demo's scenes: it lives until the process ends.
    static SpinningPicture* scene = new SpinningPicture();
    Core::getInstance()->getSceneHandler()->addScene(0, 60000, scene);

    int status = Core::getInstance()->run(); // until Escape or the window closes: 0
    Core::getInstance()->deinit();
    // exit rather than return: in the browser, main's return reaches nobody once its loop has
    // yielded to the page, while exit ends the program there too (and is a return here).
    exit(status);
}
