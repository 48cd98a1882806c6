// The rasteriser benchmark's reference: Mesa's software renderer through
// OSMesa, one thread (its worker threads off), fixed-function GL. The host
// GPU's own GL functions (glClear, glGetError, ...) are linked into the
// benchmark program under the same names and would take the place of
// Mesa's, so every GL call goes through the entry points
// OSMesaGetProcAddress gives.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>

#include "RasterBenchScene.h"

namespace rasterbench {

namespace {

// Mesa's GL entry point of the name, typed as gl.h declares it; the
// problem list names it when Mesa has none.
template <class Function>
Function Entry(const char* name, std::string& problem)
{
    auto* entry = reinterpret_cast<Function>(OSMesaGetProcAddress(name));
    // A missing function is still returned as null, so the caller has to look at the problem list
    // before calling anything. Two missing names read as "glClear, glFinish".
    if (entry == nullptr)
        problem += std::string(problem.empty() ? "" : ", ") + name;
    return entry;
}

// The GL functions the scenes use, Mesa's own.
struct MesaGl {
    // Has to stay the first member: members are initialised in the order of declaration, and each
    // pointer's initialiser below may append to this string.
    std::string missing;
    // decltype only reads the type from gl.h's declaration and does not use the function, so the
    // pointer gets its value from OSMesaGetProcAddress alone.
    decltype(&::glViewport) Viewport = Entry<decltype(&::glViewport)>("glViewport", missing);
    decltype(&::glGenTextures) GenTextures = Entry<decltype(&::glGenTextures)>("glGenTextures", missing);
    decltype(&::glBindTexture) BindTexture = Entry<decltype(&::glBindTexture)>("glBindTexture", missing);
    decltype(&::glTexParameteri) TexParameteri = Entry<decltype(&::glTexParameteri)>("glTexParameteri", missing);
    decltype(&::glTexImage2D) TexImage2D = Entry<decltype(&::glTexImage2D)>("glTexImage2D", missing);
    decltype(&::glTexEnvi) TexEnvi = Entry<decltype(&::glTexEnvi)>("glTexEnvi", missing);
    decltype(&::glEnableClientState) EnableClientState =
        Entry<decltype(&::glEnableClientState)>("glEnableClientState", missing);
    decltype(&::glDisableClientState) DisableClientState =
        Entry<decltype(&::glDisableClientState)>("glDisableClientState", missing);
    decltype(&::glClearColor) ClearColor = Entry<decltype(&::glClearColor)>("glClearColor", missing);
    decltype(&::glClearDepth) ClearDepth = Entry<decltype(&::glClearDepth)>("glClearDepth", missing);
    decltype(&::glClear) Clear = Entry<decltype(&::glClear)>("glClear", missing);
    decltype(&::glEnable) Enable = Entry<decltype(&::glEnable)>("glEnable", missing);
    decltype(&::glDisable) Disable = Entry<decltype(&::glDisable)>("glDisable", missing);
    decltype(&::glBlendFunc) BlendFunc = Entry<decltype(&::glBlendFunc)>("glBlendFunc", missing);
    decltype(&::glDepthFunc) DepthFunc = Entry<decltype(&::glDepthFunc)>("glDepthFunc", missing);
    decltype(&::glMatrixMode) MatrixMode = Entry<decltype(&::glMatrixMode)>("glMatrixMode", missing);
    decltype(&::glLoadIdentity) LoadIdentity = Entry<decltype(&::glLoadIdentity)>("glLoadIdentity", missing);
    decltype(&::glTranslatef) Translatef = Entry<decltype(&::glTranslatef)>("glTranslatef", missing);
    decltype(&::glScalef) Scalef = Entry<decltype(&::glScalef)>("glScalef", missing);
    decltype(&::glVertexPointer) VertexPointer = Entry<decltype(&::glVertexPointer)>("glVertexPointer", missing);
    decltype(&::glColorPointer) ColorPointer = Entry<decltype(&::glColorPointer)>("glColorPointer", missing);
    decltype(&::glTexCoordPointer) TexCoordPointer =
        Entry<decltype(&::glTexCoordPointer)>("glTexCoordPointer", missing);
    decltype(&::glDrawElements) DrawElements = Entry<decltype(&::glDrawElements)>("glDrawElements", missing);
    decltype(&::glFinish) Finish = Entry<decltype(&::glFinish)>("glFinish", missing);
    decltype(&::glGetError) GetError = Entry<decltype(&::glGetError)>("glGetError", missing);
};

struct MesaRenderer {
    // OSMesa draws straight into this memory once the context is current, so the vector must not
    // be resized or moved afterwards.
    std::vector<uint8_t> color = std::vector<uint8_t>(kWidth * kHeight * 4);
    MesaGl gl;
    std::string problem;
    OSMesaContext context = nullptr;
    GLuint texture = 0;

    MesaRenderer()
    {
        // Set before the context is created, because the driver reads it while starting up; 0
        // keeps the rasterising in the calling thread, whose CPU time is what gets measured.
        setenv("LP_NUM_THREADS", "0", 1);
        // Leaves before the first call through gl, since a missing entry is a null pointer.
        if (!gl.missing.empty()) {
            problem = "Mesa lacks " + gl.missing;
            return;
        }
        // 24 bits of depth, no stencil, no accumulation buffer, and no context to share objects
        // with.
        context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        // The context becomes current for the calling thread only, so the scenes must be drawn
        // from the thread that first called Mesa().
        if (context == nullptr || !OSMesaMakeCurrent(context, color.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
            problem = "no OSMesa context";
            return;
        }
        gl.Viewport(0, 0, kWidth, kHeight);
        gl.ClearColor(0, 0, 0, 0);
        gl.ClearDepth(1);
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        // Needed for more than the look: GL's default minifying filter expects mipmaps, and with
        // only level 0 uploaded the texture would count as incomplete.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // As the host GPU's texture parameters say (wrap 0: clamp to the edge).
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      TheScene().texture.data());
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // Vertex and colour arrays stay on for all three scenes; only the texture coordinate array
        // is switched by each scene.
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        // Our window depth is -z; GL's is (z + 1) / 2: z becomes -2z - 1 so
        // that both store the same depth.
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // The later call applies to the vertex first, so z is scaled and then moved: z = -0.25
        // becomes 0.5, then -0.5, and the window depth is (-0.5 + 1) / 2 = 0.25. Swapping the two
        // calls would give -2z + 2.
        gl.Translatef(0, 0, -1);
        gl.Scalef(1, 1, -2);
        // GL keeps an error until it is read, so one query here covers all the calls above.
        if (gl.GetError() != GL_NO_ERROR)
            problem = "Mesa refused the set-up";
    }

    // The scenes share one context and may run in any order, so each one sets every switch that
    // another may have left different.
    void Hud()
    {
        const Scene& s = TheScene();
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Disable(GL_DEPTH_TEST);
        gl.Enable(GL_TEXTURE_2D);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Only x and y are given, so GL takes z as 0. The pointer refers to the scene's own
        // memory, which is read when the draw call runs.
        gl.VertexPointer(2, GL_FLOAT, sizeof(HudVertex), &s.hud[0].x);
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(HudVertex), s.hud[0].color);
        gl.TexCoordPointer(2, GL_FLOAT, sizeof(HudVertex), &s.hud[0].u);
        gl.DrawElements(GL_TRIANGLES, GLsizei(s.hudIndices.size()), GL_UNSIGNED_SHORT, s.hudIndices.data());
        // Waits until the drawing is done; without it the timing could leave out work and the
        // colour buffer could be read too early.
        gl.Finish();
    }

    void Mesh()
    {
        const Scene& s = TheScene();
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Enable(GL_DEPTH_TEST);
        // Less-or-equal lets a later triangle win over an earlier one at the same depth.
        gl.DepthFunc(GL_LEQUAL);
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_BLEND);
        // If left on, the draw would still fetch texture coordinates through the pointer an
        // earlier scene had set, with that scene's stride.
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &s.mesh[0].x);
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(MeshVertex), s.mesh[0].color);
        gl.DrawElements(GL_TRIANGLES, GLsizei(s.meshIndices.size()), GL_UNSIGNED_SHORT, s.meshIndices.data());
        gl.Finish();
    }

    void General()
    {
        const Scene& s = TheScene();
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.Enable(GL_TEXTURE_2D);
        // The blending left on by Hud() would otherwise mix these triangles with what lies behind
        // them.
        gl.Disable(GL_BLEND);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, sizeof(GeneralVertex), &s.general[0].x);
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GeneralVertex), s.general[0].color);
        gl.TexCoordPointer(2, GL_FLOAT, sizeof(GeneralVertex), &s.general[0].u);
        gl.DrawElements(GL_TRIANGLES, GLsizei(s.generalIndices.size()), GL_UNSIGNED_SHORT, s.generalIndices.data());
        gl.Finish();
    }
};

MesaRenderer& Mesa()
{
    // Built on the first call and kept until the program ends, so the set-up cost falls on
    // whichever caller comes first.
    static MesaRenderer mesa;
    return mesa;
}

} // namespace

void MesaHud()
{
    // After a failed set-up nothing is drawn and no error is raised here; callers learn of it from
    // MesaProblem().
    if (Mesa().problem.empty())
        Mesa().Hud();
}

void MesaMesh()
{
    if (Mesa().problem.empty())
        Mesa().Mesh();
}

void MesaGeneral()
{
    if (Mesa().problem.empty())
        Mesa().General();
}

// The reference is to the live colour buffer, which the next scene overwrites, so a caller that
// needs the picture for longer must copy it. After a failed set-up the result is an empty vector,
// not a blank picture.
const std::vector<uint8_t>& MesaPicture()
{
    static const std::vector<uint8_t> kNone;
    return Mesa().problem.empty() ? Mesa().color : kNone;
}

// Also starts the renderer if nothing has yet; an empty result means that the set-up went through.
const std::string& MesaProblem()
{
    return Mesa().problem;
}

} // namespace rasterbench
