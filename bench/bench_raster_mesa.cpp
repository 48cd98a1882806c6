// The rasteriser benchmark's reference: Mesa's software renderer through
// OSMesa, one thread (its worker threads off), fixed-function GL.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>

#include "RasterBenchScene.h"

namespace rasterbench {

namespace {

struct MesaRenderer {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> color = std::vector<uint8_t>(kWidth * kHeight * 4);
    GLuint texture = 0;

    MesaRenderer()
    {
        setenv("LP_NUM_THREADS", "0", 1);
        context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        OSMesaMakeCurrent(context, color.data(), GL_UNSIGNED_BYTE, kWidth, kHeight);
        glViewport(0, 0, kWidth, kHeight);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     TheScene().texture.data());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
    }

    void Hud()
    {
        const Scene& s = TheScene();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(HudVertex), &s.hud[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(HudVertex), s.hud[0].color);
        glTexCoordPointer(2, GL_FLOAT, sizeof(HudVertex), &s.hud[0].u);
        glDrawElements(GL_TRIANGLES, GLsizei(s.hudIndices.size()), GL_UNSIGNED_SHORT, s.hudIndices.data());
        glFinish();
    }

    void Mesh()
    {
        const Scene& s = TheScene();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Our depth is -z; GL's is (z + 1) / 2: flip z to keep the same order.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(1, 1, -1);
        glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &s.mesh[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(MeshVertex), s.mesh[0].color);
        glDrawElements(GL_TRIANGLES, GLsizei(s.meshIndices.size()), GL_UNSIGNED_SHORT, s.meshIndices.data());
        glFinish();
    }
};

MesaRenderer& Mesa()
{
    static MesaRenderer mesa;
    return mesa;
}

} // namespace

void MesaHud()
{
    Mesa().Hud();
}

void MesaMesh()
{
    Mesa().Mesh();
}

} // namespace rasterbench
