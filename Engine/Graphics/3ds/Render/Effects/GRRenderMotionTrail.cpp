/*
 * Turns a trail's chain of live frames into one triangle strip in the device scratch and draws it.
 * Render gathers the draw record with BuildParams, has GetMotionTrailBuffers build the strip or
 * reuse the one made this engine frame, and then sets the constants, texture and combiners for
 * this trail and camera. The strip is stored in the trail whose frames are drawn, so copies and
 * their source share it. Begin must come before the Render calls and End after them, since End
 * undoes the depth, culling, texture and colour scale state.
 */
#include "Engine/Graphics/3ds/Render/Effects/GRRenderMotionTrail.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GREffectPass.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "Engine/Resources/RZTexture.h"
#include "nngx.h"

using namespace GRPassState;

namespace {

constexpr uint32_t kTrailAttributes = 3;
// From the lowest nibble up: 4 floats, 4 floats and 4 bytes, 16 + 16 + 4 = 36 bytes, the stride of
// GRMotionTrailVtx3DS.
constexpr uint32_t kTrailFormats =
    GREffectPass::kFormat4Floats | GREffectPass::kFormat4Floats << 4 | GREffectPass::kFormat4Bytes << 8;
// Vertex data follows the indices at this alignment.
constexpr uint32_t kTrailVertexAlign = 16;
constexpr float kAlphaScale = 255.0f;
constexpr float kHalf = 0.5f;

uint32_t TrailFrameNumber()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

// The trail whose frames are drawn: the source of a copy.
const GRMotionTrail* DrawnTrail(const GRMotionTrail* trail)
{
    const GRMotionTrailBC* source = trail->GetSource();
    if ((trail->GetFlags() & GRMotionTrailBC::kFlagCopy) && source != nullptr)
        return static_cast<const GRMotionTrail*>(source);
    return trail;
}

// Both vertices sit on the same point and differ only in position w (0 or 1) and the corner code.
// The width is not in them: it goes up as halfWidth in the constant row at kParamsRow.
void RibbonVertices(GRMotionTrailVtx3DS* out, const BUVector3& point, const BUVector3& next, float u, uint8_t section,
                    uint8_t alpha)
{
    out[0] = {{point.x, point.y, point.z, 0.0f},
              {next.x, next.y, next.z, u},
              section,
              alpha,
              GRRenderMotionTrail::kCornerFirst,
              0};
    out[1] = {{point.x, point.y, point.z, 1.0f},
              {next.x, next.y, next.z, u},
              section,
              alpha,
              GRRenderMotionTrail::kCornerSecond,
              0};
}

// Cross-section coordinates from running sums of squared distances between
// consecutive points.
void CrossSectionVertices(GRMotionTrailVtx3DS* out, const BUVector3* points, uint32_t count, float* sums, float u,
                          uint8_t section, uint8_t alpha)
{
    BU_ASSERT(count >= 1 && count <= GRTrailSystem::kMaxPoints, "a cross-section of one to the most points");
    sums[0] = 0.0f;
    for (uint32_t j = 1; j < count; ++j)
        sums[j] = sums[j - 1] + (points[j] - points[j - 1]).LengthSq();
    const float total = sums[count - 1];
    for (uint32_t j = 0; j < count; ++j) {
        // Points at 0, 1 and 3 on a line give sums 0, 1 and 5, so across is 0, 0.2 and 1. When the
        // points coincide the total is 0 and the coordinates stay 0 instead of dividing by it.
        const float across = j == 0 || total <= 0.0f ? 0.0f : sums[j] / total;
        out[j] = {
            {points[j].x, points[j].y, points[j].z, across}, {0.0f, 0.0f, 0.0f, u}, section, alpha, 0, uint8_t(j)};
    }
}

} // namespace

// Stops at the first frame that is not live, the same test GenerateVtxBuffer walks by, so the
// count matches the vertices that get written.
uint32_t GRRenderMotionTrail::CountChain(const GRMotionTrailFrame* first)
{
    uint32_t n = 0;
    for (const GRMotionTrailFrame* f = first; f != nullptr && f->IsLive(); f = f->older)
        ++n;
    return n;
}

uint32_t GRRenderMotionTrail::VerticesPerFrame(uint32_t points)
{
    return std::max(points, GRTrailSystem::kMinVerticesPerFrame);
}

// Each of the frames - 1 rows takes 2p indices and each join between rows takes 2 more. With p = 2
// and 3 frames that is 2 * 3 * 2 - 2 = 10; fewer than two frames make no strip.
uint32_t GRRenderMotionTrail::IndexCount(uint32_t p, uint32_t frames)
{
    return frames > 1 ? 2 * (p + 1) * (frames - 1) - 2 : 0;
}

void GRRenderMotionTrail::WriteIndices(uint16_t* indices, uint32_t p, uint32_t frames)
{
    // Strip indices are 16 bits.
    BU_ASSERT(size_t(p) * frames <= 0x10000u, "every vertex of the strip is indexable");
    // h is the first vertex of the row's newer frame. With p = 2 and 3 frames the output is 0 2 1
    // 3, the join 3 2, then 2 4 3 5; the repeated indices form triangles without area, so the rows
    // stay one strip.
    uint32_t h = 0;
    for (uint32_t pair = 0; pair + 1 < frames; ++pair, h += p) {
        if (pair != 0) {
            *indices++ = uint16_t(h - 1 + p);
            *indices++ = uint16_t(h);
        }
        for (uint32_t k = 0; k < p; ++k) {
            *indices++ = uint16_t(h + k);
            *indices++ = uint16_t(h + k + p);
        }
    }
}

void GRRenderMotionTrail::GenerateVtxBuffer(GRMotionTrailVtx3DS* vertices, const GRMTVtxBufParams& params)
{
    const GRMotionTrail& trail = *params.trail;
    const uint32_t points = params.pointsPerFrame;
    const uint32_t p = VerticesPerFrame(points);
    BU_ASSERT(points >= 1 && points <= GRTrailSystem::kMaxPoints, "a trail samples one to the most points");
    // At most four points: their running sums stay on the stack.
    float sums[GRTrailSystem::kMaxPoints];
    // i counts frames from the newest, and frame i owns the p vertices from i * p on, the
    // numbering WriteIndices relies on.
    uint32_t i = 0;
    for (const GRMotionTrailFrame* f = params.first; f != nullptr && f->IsLive(); f = f->older, ++i) {
        // Life 0.5 of a lifetime of 2 gives d = 0.75; life past the lifetime gives 0, and so does
        // a lifetime of 0.
        const float d = params.lifetime > 0.0f ? std::max(0.0f, 1.0f - f->life / params.lifetime) : 0.0f;
        float factor = 1.0f;
        unsigned section = 0;
        trail.GetColorFactorAndSection(d, factor, section);
        const uint8_t alpha = uint8_t(std::clamp(factor, 0.0f, 1.0f) * kAlphaScale);
        // A stored u wins over one from the index, and without either flag u is d. From the index,
        // four frames give 0, 0.25, 0.5 and 0.75.
        const float u = params.uFromStored ? f->u : params.uFromIndex ? float(i) / params.frameCount : d;
        const BUVector3* at = trail.GetPos(f);
        GRMotionTrailVtx3DS* out = vertices + size_t(i) * p;
        if (points == 1) {
            // The last live frame has no older one to point to, so it names itself and next equals
            // its own point.
            const GRMotionTrailFrame* next = f->older != nullptr && f->older->IsLive() ? f->older : f;
            RibbonVertices(out, at[0], trail.GetPos(next)[0], u, uint8_t(section), alpha);
        } else {
            CrossSectionVertices(out, at, points, sums, u, uint8_t(section), alpha);
        }
    }
}

bool GRRenderMotionTrail::GetMotionTrailBuffers(GRMotionTrail* trail, const GRMTVtxBufParams& params)
{
    GRMotionTrailImp::Buffers& buffers = trail->GetBuffers();
    const uint32_t frame = TrailFrameNumber();
    if (buffers.engineFrame == frame)
        return buffers.frameCount > 1;
    buffers = GRMotionTrailImp::Buffers{};
    // Stamped before anything can fail, so a trail that is too short or gets no scratch is not
    // tried again until the frame number changes.
    buffers.engineFrame = frame;
    const uint32_t n = CountChain(params.first);
    if (n <= 1)
        return false;
    const uint32_t p = VerticesPerFrame(params.pointsPerFrame);
    const uint32_t indexCount = IndexCount(p, n);
    // Rounded up to 16 so the vertices start aligned within the block: 10 indices take 20 bytes
    // and reserve 32.
    const uint32_t indexBytes =
        (indexCount * uint32_t(sizeof(uint16_t)) + kTrailVertexAlign - 1) & ~(kTrailVertexAlign - 1);
    const uint32_t vertexBytes = uint32_t(sizeof(GRMotionTrailVtx3DS)) * p * n;
    auto* block =
        static_cast<uint8_t*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(indexBytes + vertexBytes));
    if (block == nullptr)
        return false;
    auto* indices = reinterpret_cast<uint16_t*>(block);
    auto* vertices = reinterpret_cast<GRMotionTrailVtx3DS*>(block + indexBytes);
    WriteIndices(indices, p, n);
    GenerateVtxBuffer(vertices, params);
    // The CPU wrote the block through its cache; this makes the data visible to the GPU, so it has
    // to follow both writes.
    nngxUpdateBuffer(block, GLsizei(indexBytes + vertexBytes));
    buffers.indices = indices;
    buffers.vertices = vertices;
    buffers.indexCount = indexCount;
    buffers.frameCount = n;
    return true;
}

// A copy takes its frames, type, lifetime and width from the source but keeps its own matrix and
// opacity. Returning false leaves params as it was.
bool GRRenderMotionTrail::BuildParams(const GRMotionTrail* trail, GRCamera* camera, float distance,
                                      GRMTVtxBufParams& params)
{
    const GRMotionTrail* drawn = DrawnTrail(trail);
    const RZMotionTrail* type = drawn->GetResource();
    const GRMotionTrailFrame* first = drawn->GetSystem().GetNewest();
    if (type == nullptr || first == nullptr)
        return false;
    const RZMotionTrail::Values& values = type->GetValues();
    params.pointsPerFrame = drawn->GetSystem().GetPointCount();
    params.trail = drawn;
    params.type = type;
    params.first = first;
    params.ownMatrix = drawn != trail;
    params.matrix = trail->GetLastFrameMat();
    params.frameCount = float(drawn->GetSystem().GetFrames().GetLiveCount());
    params.lifetime = values.frameLife;
    params.opacity = trail->GetOpacity(type, camera, distance);
    params.halfWidth = values.width * kHalf;
    params.uFromStored = (values.flags & RZMotionTrail::kFlagUFromStored) != 0;
    params.uFromIndex = (values.flags & RZMotionTrail::kFlagUFromIndex) != 0;
    return true;
}

void GRRenderMotionTrail::SetupVtxShaderConstants(const GRMTVtxBufParams& params, GRCamera* camera)
{
    GRCmdBuffer& buffer = GRRenderState::Buffer();
    buffer.SetVShaderConstantF(kCurveRow, &params.type->GetValues().curveRows[0][0], RZMotionTrail::kCurveRows);
    const float row[4] = {params.opacity, params.halfWidth, float(params.pointsPerFrame), 0.0f};
    buffer.SetVShaderConstantF(kParamsRow, row, 1);
    GREffectPass::SetViews(camera, params.ownMatrix ? &params.matrix : nullptr);
}

void GRRenderMotionTrail::SetupCombiners(bool textured, bool additive)
{
    Stage stage;
    if (textured) {
        stage.rgbSources[0] = stage.alphaSources[0] = kSrcPrimary;
        stage.rgbSources[1] = stage.alphaSources[1] = kSrcTexture0;
        stage.rgbMode = stage.alphaMode = kModeModulate;
    } else {
        stage.rgbSources[0] = stage.alphaSources[0] = kSrcPrimary;
        stage.rgbSources[1] = stage.alphaSources[1] = kSrcConstant;
        stage.rgbMode = stage.alphaMode = kModeReplace;
    }
    // With bloom the frame is drawn at half intensity and doubled later.
    stage.rgbScale = gpGraphicsMgrPtr->IsBloom() ? kScaleX1 : kScaleX2;
    SetStage(0, stage);
    const uint8_t destination = additive ? kFactorOne : kFactorOneMinusSrcAlpha;
    SetBlend(kFactorSrcAlpha, destination, kFactorSrcAlpha, destination);
}

void GRRenderMotionTrail::Begin()
{
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), kEntryTrails);
    GREffectPass::SetVertexLayout(kTrailAttributes, kTrailFormats, uint8_t(sizeof(GRMotionTrailVtx3DS)));
    GRRenderState::Cache().SetZMode(true, kDepthLessEqual, false);
    GREffectPass::SetCull(GREffectPass::kCullNone);
}

void GRRenderMotionTrail::Render(const GRMotionTrail* trail, GRCamera* camera, float distance)
{
    GRMTVtxBufParams params;
    if (!BuildParams(trail, camera, distance, params))
        return;
    // The strip is kept in the trail whose frames are drawn, so storing it needs write access to a
    // trail that came in const.
    GRMotionTrail* drawn = const_cast<GRMotionTrail*>(params.trail);
    if (!GetMotionTrailBuffers(drawn, params))
        return;
    const GRMotionTrailImp::Buffers& buffers = drawn->GetBuffers();
    GREffectPass::SetIndexBuffer(buffers.indices, true, buffers.indexCount);
    GREffectPass::SetVertexBuffer(buffers.vertices, kTrailAttributes, kTrailFormats,
                                  uint8_t(sizeof(GRMotionTrailVtx3DS)));
    SetupVtxShaderConstants(params, camera);
    const GRTexture* texture = nullptr;
    if (RZResource* resource = params.type->GetTexture(); resource != nullptr && resource->IsResLoaded(false))
        texture = static_cast<RZTexture*>(resource)->GetTexture(false);
    gpGraphicsMgrPtr->GetRenderer().SetTexture(texture, 0, CM_UV_ADDRESS_CLAMP);
    SetupCombiners(texture != nullptr, (params.type->GetValues().flags & RZMotionTrail::kFlagAdditive) != 0);
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderMotionTrail::End()
{
    GRRenderState::Cache().SetZMode(true, kDepthLessEqual, true);
    GREffectPass::SetCull(GREffectPass::kCullDefault);
    GRRenderer::UnbindTexture(0);
    // Without bloom SetupCombiners left the scale at two, which would double the colours of a
    // later draw through stage 0.
    GREffectPass::SetStage0Scale(kScaleX1);
}
