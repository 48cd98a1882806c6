/*
 * Draws a decoded movie frame as a four-vertex strip, either straight over the current output or
 * into a texture by way of the device's colour target. AllocAndInitQuadBuf computes and stores the
 * quad ahead of the draws, which then only point the vertex arrays at it. Both draw paths check
 * the movie first, then run SetupMovieDraw, one DrawElements and RestoreDefaults in that order,
 * because the render state is shared with the other passes and has to be handed back.
 */
#include "Engine/Graphics/3ds/Render/Movie/GRRenderMovie.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Streaming/STIOBuffer.h"

namespace {

constexpr uint8_t kDepthAlways = 1, kDepthLessEqual = 5;
constexpr uint8_t kCullNone = 0, kCullDefault = 1;
constexpr uint32_t kDirtyCull = 0x8;
constexpr uint8_t kCombinerTexture0 = 3, kCombinerConstant = 14;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint8_t kColorMaskRGB = 7, kColorMaskRGBA = 15;
constexpr uint32_t kDirtyStage0Sources = 0x1;
constexpr uint32_t kQuadAlignment = 16;
// Rows of a tiled picture a block copy takes at a time.
constexpr uint32_t kBlockRows = 8;
// A quad fitted with 2 - k turns over from here on; 1 / k fits it exactly.
constexpr float kFitTurnOver = 2.0f;

float ScreenAspect(Screens_e screen)
{
    // Only the bottom screen has a length of its own; any other value takes the upper one.
    const uint32_t length = screen == SCREEN_BOTTOM ? GRGraphicsMgrImp::kLowerWidth : GRGraphicsMgrImp::kUpperWidth;
    return float(length) / float(GRGraphicsMgrImp::kScreenHeight);
}

// How far the picture reaches along its short axis, 1 being the screen's
// edge.
float FitExtent(float k, unsigned width, unsigned height)
{
    // k says how many times the two aspects differ and is at least 1. For k = 1.25 this gives 0.75
    // where the exact fit is 0.8, so the picture comes out slightly smaller. At k = 2 it would
    // reach 0 and beyond that go negative, which mirrors the quad, so 1 / k takes over there and
    // gives 0.5.
    if (k < kFitTurnOver)
        return 2.0f - k;
    std::fprintf(stderr, "GRRenderMovie: a %u x %u movie is fitted exactly: its aspect is far from the screen's\n",
                 width, height);
    return 1.0f / k;
}

GRCmdCache& Cache()
{
    return GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
}

// Depth off, no culling, the movie entry point, the quad and the frame
// with opaque alpha; everything a movie draw sets.
void SetupMovieDraw(const MVMovie* movie)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    GRCmdCache& c = Cache();
    c.SetZMode(false, kDepthAlways, false);
    c.Set(c.mCommon.cullMode, kCullNone, kDirtyCommon, kDirtyCull);
    GRCmdBufferMgr::BindShader(&renderer.GetUberShader(), GRRenderMovie::kEntryMovie);
    GRRenderMovie::SetupQuadBufArray(static_cast<unsigned char*>(movie->GetQuadBuf()));
    renderer.SetTexture(movie->GetMovieTexture(), 0, CM_UV_ADDRESS_CLAMP);
    GRRenderer::SetStage0Constant(c, kWhite);
    // The alpha sources are left alone, so RestoreDefaults has just this one source to switch
    // back.
    c.Set(c.mCombiner.stages[0].rgbSources[0], kCombinerTexture0, kDirtyCombiner, kDirtyStage0Sources);
}

// The state passes expect after a draw.
void RestoreDefaults()
{
    GRCmdCache& c = Cache();
    c.SetZMode(true, kDepthLessEqual, true);
    c.Set(c.mCommon.cullMode, kCullDefault, kDirtyCommon, kDirtyCull);
    c.Set(c.mCombiner.stages[0].rgbSources[0], kCombinerConstant, kDirtyCombiner, kDirtyStage0Sources);
    GRRenderer::UnbindTexture0();
}

// Whether the slot holds a playing movie whose frame can be drawn.
bool IsDrawable(const MVMovie* movie)
{
    // The draw code uses the quad and the texture unchecked, so an empty slot or a movie without
    // either has to stop here.
    if (movie == nullptr || movie->GetQuadBuf() == nullptr || movie->GetMovieTexture() == nullptr)
        return false;
    const uint32_t flags = movie->GetFlags();
    return (flags & MVMovieBC::kFlagPlaying) != 0 && (flags & MVMovieBC::kFlagEnding) == 0;
}

} // namespace

void GRRenderMovie::ComputeQuad(unsigned width, unsigned height, Screens_e screen,
                                QuadVertex (&vertices)[kQuadVertices])
{
    // The texture's sides are the next powers of two, so the picture fills only part of it: 400 x
    // 240 in 512 x 256 gives uMax = 0.78125 and vMin = 0.0625. The picture lies at the v = 1 end,
    // which is why v starts above 0.
    const float uMax = width != 0 ? float(width) / float(std::bit_ceil(width)) : 0.0f;
    const float vMin = height != 0 ? 1.0f - float(height) / float(std::bit_ceil(height)) : 1.0f;
    if (screen == SCREEN_INTO_TEXTURE) {
        vertices[0] = {1, 1, uMax, vMin};
        vertices[1] = {1, -1, uMax, 1};
        vertices[2] = {-1, 1, 0, vMin};
        vertices[3] = {-1, -1, 0, 1};
        return;
    }
    const float s = ScreenAspect(screen);
    // An unknown size takes the screen's own aspect, so neither side shrinks.
    const float a = width != 0 && height != 0 ? float(width) / float(height) : s;
    float x = 1.0f, y = 1.0f;
    // The quad is turned, with the picture's height along x, so a picture too wide for the screen
    // shrinks in x and a too narrow one in y. Equal aspects reach the else branch with k = 1 and
    // stay full size.
    if (a > s)
        x = FitExtent(a / s, width, height);
    else
        y = FitExtent(s / a, width, height);
    // A quarter turn against the texture case: u grows as y falls, and v grows with x.
    vertices[0] = {x, y, 0, 1};
    vertices[1] = {x, -y, uMax, 1};
    vertices[2] = {-x, y, 0, vMin};
    vertices[3] = {-x, -y, uMax, vMin};
}

void* GRRenderMovie::AllocAndInitQuadBuf(unsigned width, unsigned height, Screens_e screen, unsigned, unsigned)
{
    // Device memory, as the movie's frames (host memory for tools and tests
    // that run without the memory manager).
    auto* quad = static_cast<unsigned char*>(STIOBuffer::AllocBlock(kQuadBufSize, kQuadAlignment, MEMHEAP_DEVICE));
    if (quad == nullptr)
        return nullptr;
    QuadVertex vertices[kQuadVertices];
    ComputeQuad(width, height, screen, vertices);
    std::memcpy(quad, vertices, sizeof vertices);
    // The indices take bytes 64 to 67, right behind four vertices of 16 bytes, which makes up the
    // buffer's 68.
    for (uint8_t i = 0; i < kQuadVertices; ++i)
        quad[kQuadIndexOffset + i] = i;
    // The CPU has just written the block, so it must be updated for the GPU before a draw reads
    // it.
    nngxUpdateBuffer(quad, GLsizei(kQuadBufSize));
    return quad;
}

void GRRenderMovie::FreeQuadBuf(void* quad)
{
    STIOBuffer::FreeBlock(quad);
}

void GRRenderMovie::SetupQuadBufArray(unsigned char* quad)
{
    GRScreenQuad screenQuad;
    screenQuad.mpData = quad;
    screenQuad.muiVertexOffset = GRGpuOffset(quad);
    screenQuad.muiIndexOffset = screenQuad.muiVertexOffset + kQuadIndexOffset;
    GRRenderer::SetupQuadBufArray(screenQuad);
}

void GRRenderMovie::RenderMovieFullScreen(MVMovie* movie, Screens_e screen)
{
    // A movie with a target texture belongs to RenderMovieTexture and is skipped here even if its
    // display mode matches.
    if (!IsDrawable(movie) || movie->GetTargetTexture() != nullptr || Screens_e(movie->GetDisplayMode()) != screen)
        return;
    gpGraphicsMgrPtr->GetRenderer().ResetViewport(true);
    SetupMovieDraw(movie);
    GRCmdBufferMgr::DrawElements(true);
    RestoreDefaults();
}

void GRRenderMovie::RenderMovieTexture(MVMovie* movie)
{
    if (!IsDrawable(movie))
        return;
    GRTexture* target = movie->GetTargetTexture();
    if (target == nullptr || target->GetHeader().mucFlags != 0 || target->GetTextureData() == nullptr)
        return;
    const uint32_t width = target->GetHeader().muiWidth, height = target->GetHeader().muiHeight;
    GRDeviceMgr& device = gpGraphicsMgrPtr->GetDevice();
    const GRRenderTarget& colour = device.GetColorTarget();
    const uint32_t bytes = width * height * colour.mucBytesPerPixel;
    // The draw fills the first width x height pixels of the colour target,
    // and the texture takes them whole.
    if (width > GRDeviceMgr::kTargetWidth || height > GRDeviceMgr::kTargetHeight || bytes > target->GetDataSize())
        return;
    // An area of exactly the texture's size packs the rows without gaps, so the copy below needs
    // no skip between lines.
    device.SetTargetArea(width, height);
    SetupMovieDraw(movie);
    GRRenderer::SetColorMask(Cache(), kColorMaskRGBA);
    GRCmdBufferMgr::DrawElements(true);
    GRRenderer::SetColorMask(Cache(), kColorMaskRGB);
    RestoreDefaults();
    // The draw has to be closed off in the command list before the copy is queued, or the copy
    // could run before the frame is in the target.
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    nngxFlush3DCommand();
    // Eight pixel rows make one line: a width of 256 at 4 bytes a pixel gives 8192 bytes.
    const auto line = GLsizei(width * colour.mucBytesPerPixel * kBlockRows);
    nngxAddBlockImageCopyCommand(colour.mpData, line, 0, target->GetTextureData(), line, 0, GLsizei(bytes));
    // Later passes draw into the whole target, so the full area has to come back.
    device.SetTargetArea(GRDeviceMgr::kTargetWidth, GRDeviceMgr::kTargetHeight);
}
