// The movie renderer: puts a movie slot's decoded frame on screen as a
// full-screen quad (drawn into each output after the cameras), or into the
// movie's target texture (drawn before the cameras record), and builds
// the quad each movie is drawn with. It keeps no state.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRScreens.h"

class MVMovie;

class GRRenderMovie {
public:
    // Four (x, y, u, v) float vertices, then the strip's 8-bit indices.
    struct QuadVertex {
        float x, y, u, v;
    };
    static constexpr uint32_t kQuadVertices = 4;
    static constexpr uint32_t kQuadBufSize = 68;
    static constexpr uint32_t kQuadIndexOffset = 64;
    static constexpr uint16_t kEntryMovie = 11;

    static void Init() {}
    static void Release() {}

    // A movie's quad in device memory, for a width x height picture on the
    // screen (fitted to its aspect) or into a texture; null without memory.
    // The last two arguments are not used.
    static void* AllocAndInitQuadBuf(unsigned width, unsigned height, Screens_e screen, unsigned, unsigned);
    static void FreeQuadBuf(void* quad);
    // The quad's vertices as AllocAndInitQuadBuf lays them out.
    static void ComputeQuad(unsigned width, unsigned height, Screens_e screen, QuadVertex (&vertices)[kQuadVertices]);
    // The active command buffer's vertex arrays for a quad buffer.
    static void SetupQuadBufArray(unsigned char* quad);
    // Draws a movie over the current output when it plays full screen on
    // that screen.
    static void RenderMovieFullScreen(MVMovie* movie, Screens_e screen);
    // Draws a movie's frame into its target texture.
    static void RenderMovieTexture(MVMovie* movie);
};

static_assert(sizeof(GRRenderMovie::QuadVertex) * GRRenderMovie::kQuadVertices == GRRenderMovie::kQuadIndexOffset);
