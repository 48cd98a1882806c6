/*
 * Draws each web as one indexed mesh that the web generates for the camera at draw time. Render
 * checks the size with Counts, takes one scratch block for indices and vertices, lets
 * GenerateVertices fill it, and draws with the web's colour as the stage 0 constant. Begin sets
 * the state the webs share; End resets culling, blending, the texture unit and the second combiner
 * stage that bloom uses.
 */
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"

#include <algorithm>

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/Effects/GREffectPass.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZTexture.h"
#include "nngx.h"

using namespace GRPassState;

namespace {

constexpr uint32_t kWebAttributes = 2;
constexpr uint32_t kWebFormats = GREffectPass::kFormat3Floats | GREffectPass::kFormat2Floats << 4;
constexpr uint32_t kMinIndices = 3;
// Indices per ring and point, and per point.
constexpr uint32_t kRingIndices = 2, kPointIndices = 4;
constexpr uint32_t kWebVertexAlign = 16;

} // namespace

// With 5 sides and 10 samples a web needs 50 vertices and (2 * 5 + 4) * 10 = 140 indices. Both
// products are formed in 64 bits, so a large sample count cannot wrap before it is compared. The
// outputs are written even when the result is false.
bool GRRenderWeb::Counts(unsigned int points, uint8_t lod, uint32_t& indexCount, uint32_t& capacity)
{
    // A level past the table uses its last entry.
    const uint32_t sides = GRWebBC::suiWebLOD[std::min<unsigned>(lod, GRWebBC::kLODs - 1)];
    const uint64_t vertices = uint64_t(points) * sides;
    const uint64_t indices = (kRingIndices * uint64_t(sides) + kPointIndices) * points;
    indexCount = uint32_t(std::min<uint64_t>(indices, kMaxCount + 1));
    capacity = uint32_t(std::min<uint64_t>(vertices, kMaxVertices));
    // A count past 16 bits would wrap: such a web is not drawn.
    return indices >= kMinIndices && vertices < kMaxCount && indices <= kMaxCount;
}

void GRRenderWeb::Begin(GRCamera* camera)
{
    GREffectPass::SetCull(GREffectPass::kCullOpposite);
    SetBlend(kFactorSrcAlpha, kFactorOneMinusSrcAlpha, kFactorSrcAlpha, kFactorOneMinusSrcAlpha);
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), kEntryWebs);
    GREffectPass::SetVertexLayout(kWebAttributes, kWebFormats, uint8_t(sizeof(WebVertex)));
    GREffectPass::SetViews(camera, nullptr);
}

void GRRenderWeb::Render(const GRWebBC* web, GRCamera* camera, float)
{
    if (web->muiFlags & GRWebBC::kFlagHidden)
        return;
    uint32_t indexCount = 0, capacity = 0;
    if (!Counts(web->GetSampleCount(), web->GetCurrentLOD(), indexCount, capacity))
        return;
    // 140 indices take 280 bytes, rounded up to 288 so the vertices start on a 16-byte step.
    const uint32_t indexBytes =
        (indexCount * uint32_t(sizeof(uint16_t)) + kWebVertexAlign - 1) & ~(kWebVertexAlign - 1);
    const uint32_t vertexBytes = capacity * uint32_t(sizeof(WebVertex));
    auto* block =
        static_cast<uint8_t*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(indexBytes + vertexBytes));
    if (block == nullptr)
        return;
    auto* indices = reinterpret_cast<uint16_t*>(block);
    auto* vertices = reinterpret_cast<WebVertex*>(block + indexBytes);
    // Counts has kept both values within 16 bits, so these casts lose nothing.
    unsigned short vertexCount = static_cast<unsigned short>(capacity);
    unsigned short written = static_cast<unsigned short>(indexCount);
    web->GenerateVertices(camera, vertexCount, vertices, written, indices);
    nngxUpdateBuffer(block, GLsizei(indexBytes + vertexBytes));
    GREffectPass::SetIndexBuffer(indices, true, written);
    GREffectPass::SetVertexBuffer(vertices, kWebAttributes, kWebFormats, uint8_t(sizeof(WebVertex)));
    const GRTexture* texture = nullptr;
    if (RZResource* resource = web->GetTexture(); resource != nullptr && resource->IsResLoaded(false))
        texture = static_cast<RZTexture*>(resource)->GetTexture(false);
    gpGraphicsMgrPtr->GetRenderer().SetTexture(texture, 0, CM_UV_ADDRESS_WRAP);
    // The swap reverses the colour's bytes, 0x11223344 to 0x44332211, into the order the combiner
    // constant takes.
    SetupCombiners(texture != nullptr, __builtin_bswap32(web->GetColourWord()));
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderWeb::SetupCombiners(bool textured, unsigned int colour)
{
    SetupCombiners(textured, colour, gpGraphicsMgrPtr->IsBloom());
}

void GRRenderWeb::SetupCombiners(bool textured, unsigned int colour, bool bloom)
{
    Stage stage;
    stage.constant = colour;
    stage.rgbSources[0] = stage.alphaSources[0] = kSrcConstant;
    if (textured) {
        stage.rgbSources[1] = stage.alphaSources[1] = kSrcTexture0;
        stage.rgbMode = stage.alphaMode = kModeModulate;
    }
    SetStage(0, stage);
    if (!bloom)
        return;
    // The frame is drawn at half intensity under bloom and doubled later.
    Stage half;
    // 0x80 of 255 is about 0.5, so stage 1 halves the colour from stage 0; the alpha settings of
    // the stage are left at their defaults.
    half.constant = kBloomHalf;
    half.rgbSources[0] = kSrcPrevious;
    half.rgbSources[1] = kSrcConstant;
    half.rgbMode = kModeModulate;
    SetStage(1, half);
}

void GRRenderWeb::End()
{
    GREffectPass::SetCull(GREffectPass::kCullDefault);
    GRRenderer::UnbindTexture(0);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
    // Stage 1 may still hold the halving from a bloom frame; without this reset it would darken
    // later passes.
    SetStage(1, Stage{});
}
