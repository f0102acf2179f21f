/*
 * Draws the demo's timeline as one scene. The constructor loads eleven pictures into textures and
 * makes a distortion grid. Each update clears the frame, reads the music position in milliseconds,
 * turns it into seconds and hands it to at most one of five draw methods, chosen by disjoint time
 * windows. The draw methods share one pattern: a full-screen picture drawn between setOrtho and
 * unsetOrtho with lolquad, often followed by the distortion grid over a bound texture. Clear
 * colour, blending and depth-test changes made in one window carry into later frames. The embedded
 * T mesh is drawn only through lolmodel.
 */
#include "TestScene.h"

#include "Core.h"
#include "DemoDefinition.h"
#include "Distort.h"
#include "Music.h"
#include "Texture.h"

#include <GL/gl.h>
#include <cstdlib>

// The block capital T: lying in the x-z plane, crossbar towards +z, extruded 0.2 along +y.
// Vertices 0-7 trace the outline at the bottom, 8-15 the same outline at the top in reverse
// order, 16-27 split the stem's long sides, 28 and 29 the crossbar's front edge. Each face record
// holds its three corners, the same three again, four unused -1 fields and a 0.
const unsigned t_number_vertices = 30;
// lolmodel indexes this array and t_normals with the same corner index, so the two arrays must
// keep the same length and the same order.
const float t_vertices[30][3] = {
    {0.282846f, 0.003051f, 0.341000f},   {-0.287154f, 0.003051f, 0.341000f},
    {-0.287154f, 0.003051f, 0.253000f},  {-0.051154f, 0.003051f, 0.253000f},
    {-0.051154f, 0.003051f, -0.341000f}, {0.046846f, 0.003051f, -0.341000f},
    {0.046846f, 0.003051f, 0.253000f},   {0.282846f, 0.003051f, 0.253000f},
    {0.282846f, 0.203051f, 0.253000f},   {0.046846f, 0.203051f, 0.253000f},
    {0.046846f, 0.203051f, -0.341000f},  {-0.051154f, 0.203051f, -0.341000f},
    {-0.051154f, 0.203051f, 0.253000f},  {-0.287154f, 0.203051f, 0.253000f},
    {-0.287154f, 0.203051f, 0.341000f},  {0.282846f, 0.203051f, 0.341000f},
    {0.046846f, 0.203051f, -0.044000f},  {0.046846f, 0.203051f, 0.104500f},
    {0.046846f, 0.203051f, -0.192500f},  {-0.051154f, 0.203051f, -0.044000f},
    {-0.051154f, 0.203051f, -0.192500f}, {-0.051154f, 0.203051f, 0.104500f},
    {-0.051154f, 0.003051f, -0.044000f}, {-0.051154f, 0.003051f, 0.104500f},
    {-0.051154f, 0.003051f, -0.192500f}, {0.046846f, 0.003051f, -0.044000f},
    {0.046846f, 0.003051f, -0.192500f},  {0.046846f, 0.003051f, 0.104500f},
    {-0.002154f, 0.203051f, 0.341000f},  {-0.002154f, 0.003051f, 0.341000f},
};
// One normal per vertex, shared by every triangle that uses that vertex, so lighting is averaged
// across the edges that meet there rather than flat per face.
const float t_normals[30][3] = {
    {-0.577349f, 0.577349f, -0.577349f}, {0.577349f, 0.577349f, -0.577349f},
    {0.577349f, 0.577349f, 0.577349f},   {0.577349f, 0.577349f, 0.577349f},
    {0.577349f, 0.577349f, 0.577349f},   {-0.577349f, 0.577349f, 0.577349f},
    {-0.577349f, 0.577349f, 0.577349f},  {-0.577349f, 0.577349f, 0.577349f},
    {-0.577349f, 0.577349f, 0.577349f},  {-0.577349f, 0.577349f, 0.577349f},
    {-0.577349f, 0.577349f, 0.577349f},  {0.577349f, 0.577349f, 0.577349f},
    {0.577349f, 0.577349f, 0.577349f},   {0.577349f, 0.577349f, 0.577349f},
    {0.577349f, 0.577349f, -0.577349f},  {-0.577349f, 0.577349f, -0.577349f},
    {-0.707083f, 0.707083f, 0.000000f},  {-0.707083f, 0.707083f, 0.000000f},
    {-0.707083f, 0.707083f, 0.000000f},  {0.707083f, 0.707083f, 0.000000f},
    {0.707083f, 0.707083f, 0.000000f},   {0.707083f, 0.707083f, 0.000000f},
    {0.707083f, 0.707083f, 0.000000f},   {0.707083f, 0.707083f, 0.000000f},
    {0.707083f, 0.707083f, 0.000000f},   {-0.707083f, 0.707083f, 0.000000f},
    {-0.707083f, 0.707083f, 0.000000f},  {-0.707083f, 0.707083f, 0.000000f},
    {0.000000f, 0.707083f, -0.707083f},  {0.000000f, 0.707083f, -0.707083f},
};
// lolmodel reads only the first three fields of each row and indexes both arrays with them
// unchecked, so every such index must stay below 30.
const int t_faces[56][11] = {
    {1, 29, 2, 1, 29, 2, -1, -1, -1, -1, 0},     {2, 0, 7, 2, 0, 7, -1, -1, -1, -1, 0},
    {3, 2, 7, 3, 2, 7, -1, -1, -1, -1, 0},       {4, 24, 6, 4, 24, 6, -1, -1, -1, -1, 0},
    {0, 2, 29, 0, 2, 29, -1, -1, -1, -1, 0},     {4, 26, 5, 4, 26, 5, -1, -1, -1, -1, 0},
    {4, 25, 26, 4, 25, 26, -1, -1, -1, -1, 0},   {4, 27, 25, 4, 27, 25, -1, -1, -1, -1, 0},
    {4, 6, 27, 4, 6, 27, -1, -1, -1, -1, 0},     {3, 7, 6, 3, 7, 6, -1, -1, -1, -1, 0},
    {6, 23, 3, 6, 23, 3, -1, -1, -1, -1, 0},     {6, 22, 23, 6, 22, 23, -1, -1, -1, -1, 0},
    {6, 24, 22, 6, 24, 22, -1, -1, -1, -1, 0},   {14, 13, 28, 14, 13, 28, -1, -1, -1, -1, 0},
    {13, 8, 15, 13, 8, 15, -1, -1, -1, -1, 0},   {12, 8, 13, 12, 8, 13, -1, -1, -1, -1, 0},
    {11, 9, 20, 11, 9, 20, -1, -1, -1, -1, 0},   {15, 28, 13, 15, 28, 13, -1, -1, -1, -1, 0},
    {11, 10, 18, 11, 10, 18, -1, -1, -1, -1, 0}, {11, 18, 16, 11, 18, 16, -1, -1, -1, -1, 0},
    {11, 16, 17, 11, 16, 17, -1, -1, -1, -1, 0}, {11, 17, 9, 11, 17, 9, -1, -1, -1, -1, 0},
    {12, 9, 8, 12, 9, 8, -1, -1, -1, -1, 0},     {9, 12, 21, 9, 12, 21, -1, -1, -1, -1, 0},
    {9, 21, 19, 9, 21, 19, -1, -1, -1, -1, 0},   {9, 19, 20, 9, 19, 20, -1, -1, -1, -1, 0},
    {5, 26, 18, 5, 26, 18, -1, -1, -1, -1, 0},   {5, 18, 10, 5, 18, 10, -1, -1, -1, -1, 0},
    {26, 25, 16, 26, 25, 16, -1, -1, -1, -1, 0}, {26, 16, 18, 26, 16, 18, -1, -1, -1, -1, 0},
    {25, 27, 17, 25, 27, 17, -1, -1, -1, -1, 0}, {25, 17, 16, 25, 17, 16, -1, -1, -1, -1, 0},
    {27, 6, 9, 27, 6, 9, -1, -1, -1, -1, 0},     {27, 9, 17, 27, 9, 17, -1, -1, -1, -1, 0},
    {3, 23, 21, 3, 23, 21, -1, -1, -1, -1, 0},   {3, 21, 12, 3, 21, 12, -1, -1, -1, -1, 0},
    {23, 22, 19, 23, 22, 19, -1, -1, -1, -1, 0}, {23, 19, 21, 23, 19, 21, -1, -1, -1, -1, 0},
    {22, 24, 20, 22, 24, 20, -1, -1, -1, -1, 0}, {22, 20, 19, 22, 20, 19, -1, -1, -1, -1, 0},
    {24, 4, 11, 24, 4, 11, -1, -1, -1, -1, 0},   {24, 11, 20, 24, 11, 20, -1, -1, -1, -1, 0},
    {0, 29, 28, 0, 29, 28, -1, -1, -1, -1, 0},   {0, 28, 15, 0, 28, 15, -1, -1, -1, -1, 0},
    {29, 1, 14, 29, 1, 14, -1, -1, -1, -1, 0},   {29, 14, 28, 29, 14, 28, -1, -1, -1, -1, 0},
    {6, 7, 8, 6, 7, 8, -1, -1, -1, -1, 0},       {6, 8, 9, 6, 8, 9, -1, -1, -1, -1, 0},
    {2, 3, 12, 2, 3, 12, -1, -1, -1, -1, 0},     {2, 12, 13, 2, 12, 13, -1, -1, -1, -1, 0},
    {7, 0, 15, 7, 0, 15, -1, -1, -1, -1, 0},     {7, 15, 8, 7, 15, 8, -1, -1, -1, -1, 0},
    {1, 2, 13, 1, 2, 13, -1, -1, -1, -1, 0},     {1, 13, 14, 1, 13, 14, -1, -1, -1, -1, 0},
    {4, 5, 10, 4, 5, 10, -1, -1, -1, -1, 0},     {4, 10, 11, 4, 10, 11, -1, -1, -1, -1, 0},
};

// Each Texture reads and uploads its picture at once, so this needs the window's GL context to be
// current. A picture that fails to load still yields a Texture without image, so the draw methods
// can bind every pointer without a check.
TestScene::TestScene() {
    // Load order differs from declaration order; the order files are opened in is kept.
    using namespace demodef;
    mormoraTexture = new Texture(picturePaths[Mormora]);
    tvTexture = new Texture(picturePaths[Television]);
    macgyverTexture = new Texture(picturePaths[Macgyver]);
    goldTexture = new Texture(picturePaths[Gold]);
    raftingTexture = new Texture(picturePaths[Rafting]);
    robot1Texture = new Texture(picturePaths[Robot1]);
    robot2Texture = new Texture(picturePaths[Robot2]);
    credzTexture = new Texture(picturePaths[Credz]);
    argTexture = new Texture(picturePaths[Arg]);
    tapeteTexture = new Texture(picturePaths[Tapete]);
    somvistTexture = new Texture(picturePaths[Somvist]);
    distort = new Distort();
}

void TestScene::update() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The position is in milliseconds: 6500 gives t = 6.5, which is outside both the television
    // and the emblem windows because of their strict bounds.
    unsigned position = Core::getInstance()->getMusic()->getTime();
    float t = static_cast<float>(position / 1000.0);
    glEnable(GL_BLEND);

    // Strict bounds on both sides: the exact boundary instants draw no window.
    if (t > 0 && t < 6.5f)
        drawTelevision(t);
    if (t > 6.5f && t < 11)
        drawFlyingEmblem(t);
    // The windows do not overlap, so no frame draws two effects; between 40 s and the end only the
    // clear shows.
    if (t > 11 && t < 16)
        drawRobots(t);
    if (t > 16 && t < 25)
        drawWallpaper(t);
    if (t > 25 && t < 40)
        drawCredits(t);

    // The timeline's end: the process ends here, before this frame is shown.
    if (t > demodef::endMs / 1000.0f)
        exit(1);
}

// The television picture fills the screen in the orthographic view, and the distortion grid is
// then drawn in perspective with the mormora texture bound.
void TestScene::drawTelevision(float t) {
    setOrtho();
    tvTexture->bind();
    lolquad(0);
    unsetOrtho();

    // The one-unit grid at distance 0.9 overfills the perspective view.
    glLoadIdentity();
    glTranslatef(0, 0, -0.9f);
    mormoraTexture->bind();
    distort->distortTex(0.1f, t, 1);
    // Leaves texture 0 bound; the other windows leave their last texture bound.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TestScene::drawFlyingEmblem(float t) {
    macgyverTexture->bind();
    setOrtho();
    lolquad(0);
    unsetOrtho();

    // The emblem approaches at 10 units a second and passes the eye just before 10 s.
    glLoadIdentity();
    glTranslatef(0, 0, -100);
    goldTexture->bind();
    // The quad's eye-space depth is z - 100. At 6.5 s it sits 35 units in front of the eye, and at
    // 10 s it reaches the eye plane (z = 0).
    float z = 10 * t;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1.5f, -1, z);
    glTexCoord2f(0, 1);
    glVertex3f(-1.5f, 1, z);
    glTexCoord2f(1, 1);
    glVertex3f(1.5f, 1, z);
    glTexCoord2f(1, 0);
    glVertex3f(1.5f, -1, z);
    glEnd();

    // As in the television window, the distortion grid is drawn last, over the background and the
    // emblem.
    glLoadIdentity();
    glTranslatef(0, 0, -0.9f);
    mormoraTexture->bind();
    distort->distortTex(0.1f, t, 1);
}

void TestScene::drawRobots(float t) {
    // The clear colour set here only takes effect at the next frame's glClear in update, so the
    // first robot frame still clears with the colour left by earlier frames.
    glClearColor(1, 1, 1, 0);
    setOrtho();
    // A new frame every quarter second.
    int quarter = static_cast<int>(4 * t);
    if (quarter % 2 != 0)
        robot1Texture->bind();
    else
        robot2Texture->bind();
    lolquad(0);
    unsetOrtho();
}

void TestScene::drawWallpaper(float t) {
    glClearColor(0, 0, 0, 0);
    setOrtho();
    tapeteTexture->bind();
    // Doubles the distortion grid inside the orthographic view; the glScalef by 0.5 below restores
    // scale 1 (2 x 0.5) for the arg quad.
    glScalef(2, 2, 2);
    distort->distortTex(0.1f, t, 0);
    argTexture->bind();
    glScalef(0.5f, 0.5f, 0.5f);
    lolquad(0);
    unsetOrtho();
}

void TestScene::drawCredits(float t) {
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Clears again within the frame with opaque black, so this window's background does not depend
    // on the clear colour earlier windows left. Depth testing stays disabled after this window.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    setOrtho();
    credzTexture->bind();
    lolquad(0);
    credzTexture->bind();
    lolquad(0);
    glScalef(2, 2, 2);
    distort->distortTex(0.1f, t, 0);
    unsetOrtho();

    glLoadIdentity();
    // In perspective again: lolquad's 2-unit square sits 6 units away, moved 1.5 down.
    glTranslatef(0, -1.5f, -6);
    somvistTexture->bind();
    lolquad(0);
}

// Texture coordinate (0,0) falls on the (-edge,-edge) corner and (1,1) on (+edge,+edge); grow 0
// gives a 2 x 2 square, grow 0.5 gives corners at +-1.5. The corners run clockwise as seen from
// +z.
void TestScene::lolquad(float grow) {
    float edge = 1 + grow;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-edge, -edge, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-edge, edge, 0);
    glTexCoord2f(1, 1);
    glVertex3f(edge, edge, 0);
    glTexCoord2f(1, 0);
    glVertex3f(edge, -edge, 0);
    glEnd();
}

// Each corner sets its normal before its vertex, because glVertex takes the normal that is current
// when it is called.
void TestScene::lolmodel() {
    glBegin(GL_TRIANGLES);
    // Each row decays to a pointer to its 11 ints; all 56 rows become triangles in the one
    // primitive.
    for (const int* face : t_faces) {
        for (int corner = 0; corner < 3; ++corner) {
            glNormal3fv(t_normals[face[corner]]);
            glVertex3fv(t_vertices[face[corner]]);
        }
    }
    glEnd();
}
