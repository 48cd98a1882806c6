/*
 * Turns a window's 2D attribute into at most two indexed draws: the window's quad, then its
 * sprites as one triangle batch on top. Render settles textures, mask and mirrored coordinates and
 * passes them to RenderHUD2D and RenderSprites. Both take one block of frame memory, fill it with
 * vertices followed by indices, flush it, and set their state through the shared command cache
 * before DrawElements. The presence of a mask picks shader entry, stride, attribute count and
 * combiner setup, and these have to agree within a draw.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD2D.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDDraw.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/RZTexture.h"

using namespace GRRenderHUDDraw;

namespace {

constexpr unsigned kCorners = GRRenderHUD2D::kCorners;
// The window quad's corners in strip order.
// Corners of a sprite quad: two triangles.
constexpr uint16_t kSpriteIndices[GRRenderHUD2D::kIndicesPerSprite] = {0, 1, 3, 1, 2, 3};
constexpr uint32_t kAttributes = 3, kMaskedAttributes = 4;
// Same order as VertexWriter::Write lays out the fields. The mask coordinates come last, so the
// unmasked layout is simply the first three entries.
constexpr uint8_t kFormats[kMaskedAttributes] = {kFormatFloat2, kFormatBytes4, kFormatFloat2, kFormatFloat2};
constexpr uint8_t kCullNone = 0, kCullDefault = 1;
constexpr uint32_t kDirtyCull = 0x8;
constexpr unsigned kMaskStage = 1;
// 16-bit indices reach this many sprites.
constexpr unsigned kMaxSprites = 0x10000 / kCorners;

uint32_t StrideOf(bool mask)
{
    return mask ? GRRenderHUD2D::kMaskedStride : GRRenderHUD2D::kStride;
}

// Writes one vertex: position, colour bytes, coordinates, mask coordinates.
class VertexWriter {
public:
    // The block must hold StrideOf(mask) bytes for each vertex; the writer does no bounds check.
    explicit VertexWriter(uint8_t* at) : mpAt(at) {}

    void Write(BUVector2 position, const uint8_t (&colour)[4], BUVector2 uv, const BUVector2* maskUV)
    {
        Put(position);
        // The parameter is a reference to an array, so sizeof gives 4 bytes and not the size of a
        // pointer. A vertex is 8 + 4 + 8 = 20 bytes, or 28 with mask coordinates, which must match
        // kStride and kMaskedStride.
        std::memcpy(mpAt, colour, sizeof colour);
        mpAt += sizeof colour;
        Put(uv);
        if (maskUV != nullptr)
            Put(*maskUV);
    }

private:
    void Put(BUVector2 v)
    {
        const float pair[2] = {v.x, v.y};
        std::memcpy(mpAt, pair, sizeof pair);
        mpAt += sizeof pair;
    }

    uint8_t* mpAt;
};

void BindEntry(bool mask)
{
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(),
                               mask ? GRRenderHUD2D::kEntryMasked : GRRenderHUD2D::kEntryTextured);
    // The quad's positions are absolute. The masked entry adds the
    // translation too, so it is cleared for both: a text or resolve draw
    // before may have left one.
    const float zero[4] = {};
    GRCmdBufferMgr::mspActiveCmdBuffer->SetVShaderConstantF(GRRenderHUD2D::kTranslationConstant, zero, 1);
}

void BindTextures(const HUD2DWindow* attribute, GRTexture* texture, GRTexture* mask)
{
    // One addressing mode serves both units, so a wrapping attribute wraps its mask too.
    const CMStageUVAdrresses_e addressing =
        (attribute->GetOptions() & HUD2DWindow::kWrap) ? CM_UV_ADDRESS_WRAP : CM_UV_ADDRESS_CLAMP;
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    renderer.SetTexture(texture, 0, addressing);
    if (mask != nullptr)
        renderer.SetTexture(mask, 1, addressing);
}

// Stage 1's second alpha source and its alpha combine.
void SetMaskStage(uint8_t source, uint8_t mode)
{
    using namespace GRRenderState;
    GRCmdCache& c = GRRenderState::Cache();
    GRCombinerStage& s = c.mCombiner.stages[kMaskStage];
    // Only the alpha half of the stage is set. The dirty bits are those of stage 0 shifted by the
    // stage number.
    c.Set(s.alphaSources[0], GRPassState::kSrcPrevious, kDirtyCombiner, kCombSources0 << kMaskStage);
    c.Set(s.alphaSources[1], source, kDirtyCombiner, kCombSources0 << kMaskStage);
    c.Set(s.alphaMode, mode, kDirtyCombiner, kCombModes0 << kMaskStage);
}

// Units unbound and the mask stage passing alpha through again.
void RestoreTextures(bool mask)
{
    GRRenderer::UnbindTexture(0);
    GRRenderer::UnbindTexture(1);
    // Replace with the previous stage as source hands alpha on unchanged, so a later unmasked
    // draw, which sets up stage 0 only, is not multiplied by a mask.
    if (mask)
        SetMaskStage(GRPassState::kSrcPrevious, GRPassState::kModeReplace);
}

void ColourBytes(const BUVector4& colour, uint8_t (&out)[4])
{
    out[0] = GRRenderHUD::ColorByte(colour.x);
    out[1] = GRRenderHUD::ColorByte(colour.y);
    out[2] = GRRenderHUD::ColorByte(colour.z);
    out[3] = GRRenderHUD::ColorByte(colour.w);
}

// Corners run around the quad: 0 and 1 share one horizontal edge, 2 and 3 the other. Swapping u
// within each edge flips left and right, swapping v between the edges flips top and bottom. For v
// values 0, 0, 1, 1 the vertical flip gives 1, 1, 0, 0.
void Mirror(uint32_t flags, uint32_t uBit, uint32_t vBit, BUVector2 (&uv)[kCorners])
{
    if (flags & uBit) {
        std::swap(uv[0].x, uv[1].x);
        std::swap(uv[2].x, uv[3].x);
    }
    if (flags & vBit) {
        std::swap(uv[0].y, uv[2].y);
        std::swap(uv[1].y, uv[3].y);
    }
}

bool IsDrawn(const HUDSpriteRecord& sprite)
{
    // kDrawn is compared whole: a sprite with only some of its bits set is not drawn.
    return (sprite.uiFlags & HUDSpriteRecord::kDrawn) == HUDSpriteRecord::kDrawn;
}

// The GPU texture of a loaded resource; null otherwise.
GRTexture* LoadedTexture(RZTexture* resource)
{
    return resource != nullptr && resource->IsResLoaded(false) ? resource->GetTexture(false) : nullptr;
}

} // namespace

// Uses the same IsDrawn test as GenerateSpriteVtxAndIdxBuf. The two must stay in step, because
// this count sizes the block that the other one fills.
unsigned GRRenderHUD2D::CountDrawnSprites(const HUD2DWindow* attribute)
{
    const HUD2DWindow::RowEntry* rows = attribute->GetRows();
    if (rows == nullptr)
        return 0;
    unsigned count = 0;
    for (uint32_t r = 0; r < attribute->GetSpriteRows(); ++r)
        for (uint32_t i = 0; i < rows[r].uiCount; ++i)
            count += IsDrawn(rows[r].pFirst[i]) ? 1 : 0;
    return count;
}

void GRRenderHUD2D::Render(HUD2DWindow* attribute)
{
    BU_ASSERT(attribute->GetWindow() != nullptr, "2D attribute without a window");
    GRTexture* texture = nullptr;
    // A texture that is set but not loaded leaves texture null without returning, so the quad is
    // skipped while the sprites may still be drawn.
    if (RZTexture* resource = attribute->GetTexture())
        texture = LoadedTexture(resource);
    else if (attribute->GetSpriteTexture() == nullptr || attribute->GetSpriteCount() == 0)
        return;
    // Mirror works in place, so it gets a copy and the attribute's own coordinates stay as they
    // are.
    BUVector2 uv[kCorners];
    std::memcpy(uv, attribute->GetCoords(), sizeof uv);
    GRTexture* mask = nullptr;
    // The whole mask texture, used when an ancestor supplies a mask without coordinates.
    BUVector2 maskUV[kCorners] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GetMaskTexCoords(attribute->GetMask(), &mask, attribute, maskUV);

    const uint32_t options = attribute->GetOptions();
    Mirror(options, HUD2DWindow::kFlipH, HUD2DWindow::kFlipV, uv);
    Mirror(options, HUD2DWindow::kMaskFlipH, HUD2DWindow::kMaskFlipV, maskUV);
    // The quad goes first: HUD draws pass the depth test always, so submission order alone puts
    // the sprites on top.
    if (texture != nullptr)
        RenderHUD2D(attribute, texture, mask, uv, mask != nullptr ? maskUV : nullptr);
    if (GRTexture* sprites = LoadedTexture(attribute->GetSpriteTexture()))
        RenderSprites(attribute, sprites, mask, maskUV);
}

// The attribute's own mask wins. Without one, and if the owner's flags ask for it, the nearest
// ancestor with a mask texture supplies it. When nothing is found maskUV keeps the caller's
// values.
void GRRenderHUD2D::GetMaskTexCoords(RZTexture* mask, GRTexture** maskOut, HUD2DWindow* attribute,
                                     BUVector2 maskUV[kCorners])
{
    *maskOut = nullptr;
    if (mask != nullptr) {
        *maskOut = LoadedTexture(mask);
        std::memcpy(maskUV, attribute->GetMaskCoord(), sizeof(BUVector2) * kCorners);
        // An own mask that is not loaded yet also ends here, with a null texture: the attribute is
        // drawn unmasked and no ancestor is asked.
        return;
    }
    HUDWindow* owner = attribute->GetWindow();
    if (!(owner->GetFlags() & HUDWindowBC::kFlagMaskFromAncestor))
        return;
    HUDWindow* ancestor = owner->GetParent();
    // The search starts at the parent, not the owner, and the level limit ends it even if the
    // parent chain does not.
    for (unsigned level = 0; ancestor != nullptr && level < HUDWindowBC::kMaxDepth; ++level) {
        if (GRTexture* found = ancestor->GetMaskTexture()) {
            *maskOut = found;
            if (const float* coords = ancestor->GetMaskCoord())
                for (unsigned i = 0; i < kCorners; ++i)
                    maskUV[i] = BUVector2(coords[2 * i], coords[2 * i + 1]);
            return;
        }
        ancestor = ancestor->GetParent();
    }
}

void GRRenderHUD2D::RenderHUD2D(HUD2DWindow* attribute, GRTexture* texture, GRTexture* mask, BUVector2 uv[kCorners],
                                BUVector2 maskUV[kCorners])
{
    const bool masked = mask != nullptr && maskUV != nullptr;
    BindEntry(masked);
    const uint32_t stride = StrideOf(masked);
    // Four vertices, then four one-byte indices: 80 + 4 = 84 bytes unmasked, 112 + 4 = 116 masked.
    const uint32_t vertexBytes = kCorners * stride, bytes = vertexBytes + kCorners;
    uint8_t* block = TakeFrameMemory(bytes);
    if (block == nullptr)
        return;
    HUDWindow* owner = attribute->GetWindow();
    BUVector2 corners[kCorners];
    GRRenderHUD::ConvertAbsPosToProjSpace(owner, corners);
    VertexWriter writer(block);
    // Vertices are stored already in strip order, with position, colour and both coordinates taken
    // from the same corner b. The indices below can therefore just count 0 to 3.
    for (const unsigned b : kStripOrder) {
        uint8_t colour[4];
        ColourBytes(owner->GetComputedColour(b), colour);
        writer.Write(corners[b], colour, uv[b], masked ? &maskUV[b] : nullptr);
    }
    uint8_t* indices = block + vertexBytes;
    for (uint8_t i = 0; i < kCorners; ++i)
        indices[i] = i;
    // The CPU wrote the block through its cache; the GPU reads memory, so the flush has to follow
    // the last write and precede the draw.
    nngxUpdateBuffer(block, GLsizei(bytes));

    SetupVtxBuffer(block, masked, stride);
    SetupIndices(indices, false, kCorners, kPrimitiveStrip);
    BindTextures(attribute, texture, masked ? mask : nullptr);
    SetupTexCombAndBlend(masked);
    BeginDepth();
    GRCmdBufferMgr::DrawElements(true);
    EndDepth();
    RestoreTextures(masked);
}

void GRRenderHUD2D::RenderSprites(HUD2DWindow* attribute, GRTexture* spriteTexture, GRTexture* mask,
                                  BUVector2 maskUV[kCorners])
{
    // Sprites past the 16-bit index limit are dropped: 65536 / 4 = 16384 sprites, whose last index
    // is 16383 * 4 + 3 = 65535.
    const unsigned count = std::min(CountDrawnSprites(attribute), kMaxSprites);
    if (count == 0)
        return;
    const bool masked = mask != nullptr;
    BindEntry(masked);
    const uint32_t stride = StrideOf(masked);
    // Three unmasked sprites take 3 * 4 * 20 = 240 bytes of vertices and 3 * 6 * 2 = 36 of
    // indices. Both strides are multiples of four, so the indices start at an even offset.
    const uint32_t vertexBytes = count * kCorners * stride;
    const uint32_t bytes = vertexBytes + count * kIndicesPerSprite * uint32_t(sizeof(uint16_t));
    uint8_t* block = TakeFrameMemory(bytes);
    if (block == nullptr)
        return;
    GenerateSpriteVtxAndIdxBuf(attribute, masked ? maskUV : nullptr, block, count);
    nngxUpdateBuffer(block, GLsizei(bytes));

    SetupVtxBuffer(block, masked, stride);
    SetupIndices(block + vertexBytes, true, count * kIndicesPerSprite, kPrimitiveTriangles);
    BindTextures(attribute, spriteTexture, mask);
    SetupTexCombAndBlend(masked);
    GRCmdCache& c = Cache();
    // Sprite corners come straight from the records and nothing here fixes their winding, so
    // culling is off for this batch.
    c.Set(c.mCommon.cullMode, kCullNone, kDirtyCommon, kDirtyCull);
    BeginDepth();
    GRCmdBufferMgr::DrawElements(true);
    // Cull mode and primitive go back only after DrawElements, as the draw itself needs the
    // changed values.
    c.Set(c.mCommon.cullMode, kCullDefault, kDirtyCommon, kDirtyCull);
    SetPrimitive(kPrimitiveStrip);
    EndDepth();
    RestoreTextures(masked);
}

// Fills the block RenderSprites sized: spriteCount quads, then six indices for each. Sprite
// corners are fractions of the owner's rectangle, so the sprites move and scale with the window.
void GRRenderHUD2D::GenerateSpriteVtxAndIdxBuf(HUD2DWindow* attribute, BUVector2* maskUV, unsigned char* out,
                                               unsigned int spriteCount)
{
    const HUDWindow* owner = attribute->GetWindow();
    const float* r = owner->GetComputedRect();
    // The parallax shift moves x only and is scaled by the window's depth.
    const float x = r[0] + GRRenderHUD::msfParallaxMultiplier * owner->GetComputedDepth(), y = r[1], w = r[2], h = r[3];
    const float rotation = owner->GetRotation();
    const float* pivot = owner->GetPivot();
    // The pivot is a fraction of the rectangle: x 100, width 200 and pivot 0.5 put it at 200.
    // Rotation takes place in these units, before ToClip.
    const BUVector2 p(x + w * pivot[0], y + h * pivot[1]);

    VertexWriter writer(out);
    unsigned written = 0;
    const HUD2DWindow::RowEntry* rows = attribute->GetRows();
    for (uint32_t row = 0; rows != nullptr && row < attribute->GetSpriteRows(); ++row)
        for (uint32_t i = 0; i < rows[row].uiCount && written < spriteCount; ++i) {
            const HUDSpriteRecord& sprite = rows[row].pFirst[i];
            if (!IsDrawn(sprite))
                continue;
            for (const HUDSpriteRecord::Corner& v : sprite.aCorners) {
                BUVector2 point(x + w * v.x, y + h * v.y);
                if (rotation != 0.0f)
                    point = GRRenderHUD::Rotate(point, p, rotation);
                uint8_t colour[4];
                // Unpacks by shifting, whatever the byte order of the CPU: 0x11223344 is stored as
                // 11, 22, 33, 44.
                for (unsigned k = 0; k < 4; ++k)
                    colour[k] = uint8_t(v.colour >> kColourShifts[k]);
                BUVector2 mask;
                // Interpolates the mask between corners 0 and 1 across and 0 and 3 down, so one
                // mask spans the window rather than each sprite. With u mirrored to run from 1 to
                // 0, a corner at v.x 0.25 gets 0.75. This assumes an axis-aligned mask rectangle.
                if (maskUV != nullptr)
                    mask = BUVector2(maskUV[0].x + v.x * (maskUV[1].x - maskUV[0].x),
                                     maskUV[0].y + v.y * (maskUV[3].y - maskUV[0].y));
                writer.Write(GRRenderHUD::ToClip(point), colour, BUVector2(v.u, v.v),
                             maskUV != nullptr ? &mask : nullptr);
            }
            ++written;
        }
    BU_ASSERT(written == spriteCount, "sprite count changed while drawing");
    // Must equal the vertexBytes offset in RenderSprites, which is where the draw looks for the
    // indices.
    auto* indices = reinterpret_cast<uint16_t*>(out + size_t(spriteCount) * kCorners * StrideOf(maskUV != nullptr));
    // Sprite 2 starts at vertex 8, so its indices are 8, 9, 11, 9, 10, 11.
    for (unsigned s = 0; s < spriteCount; ++s)
        for (unsigned k = 0; k < kIndicesPerSprite; ++k)
            indices[s * kIndicesPerSprite + k] = uint16_t(s * kCorners + kSpriteIndices[k]);
}

void GRRenderHUD2D::SetupVtxBuffer(const void* vertices, bool mask, unsigned int stride)
{
    SetupVertexArray(vertices, kFormats, mask ? kMaskedAttributes : kAttributes, stride);
}

void GRRenderHUD2D::SetupTexCombAndBlend(bool mask)
{
    // Texture times vertex colour. With a mask, stage 1 then multiplies alpha alone: vertex 0.5,
    // texel 0.8 and mask 0.5 give 0.2.
    SetStage0(GRPassState::kSrcPrimary, GRPassState::kSrcTexture0, GRPassState::kModeModulate);
    if (mask)
        SetMaskStage(GRPassState::kSrcTexture1, GRPassState::kModeModulate);
    SetAlphaBlend();
}
