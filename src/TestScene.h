// TestScene: the demo's one scene. Loads the demo's eleven pictures and a distortion grid at
// construction (needs the window's GL context) and draws, each frame, the effect whose time
// window holds the music position. Past 32 s of music it ends the process with status 1.
// Created by the entry point and never deleted; its textures live until the process ends.
#pragma once

#include "Scene.h"

class Distort;
class Texture;

// The embedded mesh, defined in TestScene.cpp and never written.
extern const unsigned t_number_vertices;
extern const float t_vertices[30][3];
extern const float t_normals[30][3];
extern const int t_faces[56][11];

class TestScene : public Scene {
public:
    TestScene();
    ~TestScene() override {}

    // Draws one frame of the timeline. Leaves blending enabled, and the clear colour as the
    // last window that set one left it.
    void update() override;

    // A textured square at z = 0 with corners at +-(1 + grow), drawn with the bound texture.
    void lolquad(float grow);
    // The embedded block-letter T, as one GL_TRIANGLES primitive with normals.
    void lolmodel();

private:
    void drawTelevision(float t);
    void drawFlyingEmblem(float t);
    void drawRobots(float t);
    void drawWallpaper(float t);
    void drawCredits(float t);

    Texture* mormoraTexture;
    Texture* tvTexture;
    Texture* macgyverTexture;
    Texture* goldTexture;
    Texture* somvistTexture;
    Texture* raftingTexture;
    Texture* robot1Texture;
    Texture* robot2Texture;
    Texture* credzTexture;
    Texture* argTexture;
    Texture* tapeteTexture;
    Distort* distort;
};
