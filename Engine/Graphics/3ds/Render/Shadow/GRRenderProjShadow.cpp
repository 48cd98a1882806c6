/*
 * Renders a shadow's casters into a texture by way of a corner of the colour target, then lays
 * that texture, a source texture or both over receiver triangles. RenderCaster stands alone and
 * puts the viewport back when done. Receivers are drawn inside two brackets: BeginReceiverFrame
 * sets the vertex layout, shader and views, BeginReceiver adds textures, constants, combiners and
 * blending, RenderReceiver copies geometry to scratch memory and draws it, EndReceiver resets the
 * combiners, and EndReceiverFrame restores the default state. A static texture pointer and stage
 * count carry data from BeginReceiver to EndReceiver, so one receiver can be open at a time.
 */
#include "Engine/Graphics/3ds/Render/Shadow/GRRenderProjShadow.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOShadowSourceParams.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRRenderedShadowInfos.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"

using namespace GRPassState;

RZResource* GRRenderProjShadow::smpRezTex = nullptr;
uint32_t GRRenderProjShadow::smuiCombCount = 0;

namespace {

constexpr uint32_t kTileSide = 8;
constexpr uint8_t kCullNone = 0, kCullDefault = 1;
constexpr uint32_t kCommonCull = 0x1, kCommonPrimitive = 0x400;
// Receiver vertices: three floats in attribute 0 of buffer 0.
constexpr uint32_t kReceiverAttributes = 1;
constexpr uint32_t kThreeFloats = 0xB;
constexpr uint32_t kFormatNibble = 0xF;
constexpr uint8_t kReceiverStride = sizeof(GRProjShadowCacheL1Vtx);
constexpr uint32_t kDirtyFormats = 0x2, kDirtyAttributeCount = 0x4, kDirtyFixedMask = 0x4, kDirtyElemCount0 = 0x1000;
constexpr float kHalf = 0.5f;
constexpr float kByteMax = 255.0f;

// Rounds up to a multiple of any non-zero step: with a step of 128, 130 gives 256, 128 stays 128
// and 0 stays 0.
uint32_t RoundUp(uint32_t bytes, uint32_t to)
{
    return (bytes + to - 1) / to * to;
}

void* HostAddress(uint32_t physical)
{
    return reinterpret_cast<void*>(uintptr_t(physical));
}

// Scales before clamping and then drops the fraction, so 0.5 gives 127, 1.2 gives 255 and a
// negative value gives 0.
uint8_t ClampByte(float value)
{
    return uint8_t(std::clamp(value * kByteMax, 0.0f, kByteMax));
}

// A camera whose two eyes both look along the shadow's view.
class ShadowCamera : public GRMainCamera {
public:
    // Transposes the view's columns into shader rows and turns them a quarter turn, because the
    // targets are stored that way: a view-space point (x, y, z) comes out as (y, -x, -z). The
    // fourth row stays as the base class set it.
    explicit ShadowCamera(const BUMatrix& view)
    {
        nn::math::MTX44 eye = maEyeViews[0];
        for (int c = 0; c < 4; ++c) {
            eye.m[0][c] = view.m[c][1];
            eye.m[1][c] = -view.m[c][0];
            eye.m[2][c] = -view.m[c][2];
        }
        maEyeViews[0] = maEyeViews[1] = eye;
    }
};

// Three rows go up per eye, filling registers 5-7 and 8-10, so the two blocks meet without
// overlapping.
void UploadViews(const GRMainCamera& camera)
{
    for (unsigned eye = 0; eye < 2; ++eye)
        GRRenderState::Buffer().SetVShaderConstantF(eye == 0 ? GRRenderProjShadow::kLeftView
                                                             : GRRenderProjShadow::kRightView,
                                                    &camera.GetEyeView(eye).m[0][0], 3);
}

void SetCull(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.cullMode, mode, kDirtyCommon, kCommonCull);
}

void SetPrimitiveMode(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.primitiveMode, mode, kDirtyCommon, kCommonPrimitive);
}

} // namespace

// A blend of 1 or more needs no source texture and one of 0 or less needs no rendered shadow; only
// values strictly between, such as 0.25, pay for both.
GRRenderProjShadow::Mode GRRenderProjShadow::ModeOf(float blend)
{
    if (blend >= 1.0f)
        return kModeShadow;
    return blend > 0.0f ? kModeBlend : kModeSource;
}

void GRRenderProjShadow::RenderCaster(GRRenderedShadowInfos* info)
{
    GRGraphicsMgr& graphics = *gpGraphicsMgrPtr;
    const GRRenderTarget& target = graphics.GetDevice().GetColorTarget();
    const uint32_t w = target.muiWidth, h = target.muiHeight, a = info->muiSide, bpp = target.mucBytesPerPixel;
    // The copy below moves whole 8 x 8 tiles, so the side must be a multiple of 8 as well as fit
    // the target.
    BU_ASSERT(a != 0 && a <= w && a <= h && a % kTileSide == 0, "shadow side does not fit the render target");
    GRCmdCache& c = GRRenderState::Cache();
    // Saved before the clear, which places its own viewport.
    const GRCommonState saved = c.mCommon;

    graphics.GetRenderer().ClearColor(BURect(0.0f, 0.0f, float(a), float(a)), false, true, kCasterClearColor);
    SetViewportAndScissor(w - a, h - a, a, a);
    // The first matrix is the projection and the second the view. The loop transposes the
    // projection so that each register holds one row.
    const BUMatrix& projection = info->mpMatrices[0];
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            rows[r][k] = projection.m[k][r];
    GRRenderState::Buffer().SetVShaderConstantF(kCasterProjection, &rows[0][0], 4);
    ShadowCamera camera(info->mpMatrices[1]);

    graphics.GetRenderer().BeginVtxAttribMaterial();
    // The casters share one flat colour, so it does not matter which of two overlapping ones ends
    // up on top, and depth and culling can stay off until the defaults return after the loop.
    c.SetZMode(false, kDepthLessEqual, false);
    SetCull(kCullNone);
    for (uint32_t i = 0; i < info->muiObjCount; ++i) {
        GO3dObj* object = info->mppObjs[i];
        GRObjectDraw::Draw(object, object->lastLod, &camera, kCasterFade, kCasterPassFlags, kCasterPath);
    }
    graphics.GetRenderer().EndVtxAttribMaterial();
    c.SetZMode(true, kDepthLessEqual, true);
    SetCull(kCullDefault);

    // The pending state and the draws have to be closed off as a 3D command before the copy is
    // queued; otherwise the copy could run ahead of the casters it should pick up.
    GRRenderState::Buffer().WriteDirtyStates(false);
    nngxFlush3DCommand();
    glGetError();
    // A row of tiles covers 8 pixel lines, so the square is read as strips of a * tileRow bytes
    // with the rest of the target's width skipped between them. With w = 240, a = 64 and 4 bytes
    // per pixel, tileRow is 32: the copy starts at byte 5632, takes 2048, skips 5632, and stops
    // after 8 strips, 16384 bytes. The destination has no gaps.
    const uint32_t tileRow = kTileSide * bpp;
    nngxAddBlockImageCopyCommand(static_cast<const uint8_t*>(target.mpData) + (w - a) * tileRow, GLsizei(a * tileRow),
                                 GLsizei((w - a) * tileRow), HostAddress(info->muiTextureAddress), 0, 0,
                                 GLsizei(a * a * bpp));
    glGetError();

    // The scissor also takes the saved viewport's rectangle; it has no saved rectangle of its own.
    GRRenderer::SetViewport(c, saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
    GRRenderer::SetScissor(c, saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
}

// Sets what the receivers of one camera share, so that RenderReceiver has only buffer offsets and
// counts to change. The fade ramp stays in unit 1 throughout, while BindTextures uses units 0 and
// 2.
void GRRenderProjShadow::BeginReceiverFrame(GRCamera* camera)
{
    GRGraphicsMgr& graphics = *gpGraphicsMgrPtr;
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mVtxArray.attributeCount, kReceiverAttributes, kDirtyVtxArray, kDirtyAttributeCount);
    // Only the lowest nibble, attribute 0's format, is replaced; the bits of the other attributes
    // are kept.
    c.Set(c.mVtxArray.formats, (c.mVtxArray.formats & ~kFormatNibble) | kThreeFloats, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.fixedMask, 0, kDirtyVtxArray, kDirtyFixedMask);
    c.SetVtxArrayElem(0, 0, 0);
    c.Set(c.mVtxElem.counts[0], kReceiverAttributes, kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mVtxElem.strides[0], kReceiverStride, kDirtyVtxElem, kDirtyElemCount0);
    SetPrimitiveMode(kPrimitiveGeometry);
    GRRenderer& renderer = graphics.GetRenderer();
    GRCmdBufferMgr::BindShader(&renderer.GetUberShader(), kEntryReceiver);
    renderer.SetTexture(&renderer.GetRampHeader(), renderer.GetRampAddress(), 1, CM_UV_ADDRESS_CLAMP);
    // The cast is unchecked, so the caller must pass a GRMainCamera.
    UploadViews(*static_cast<GRMainCamera*>(camera));
    // Receivers lie on environment surfaces already in the frame: they are tested with
    // less-or-equal so that equal depth passes, and they leave the depth buffer unwritten.
    c.SetZMode(true, kDepthLessEqual, false);
}

// The vertex layout and the bound shader are left as they are, so a following draw has to set its
// own.
void GRRenderProjShadow::EndReceiverFrame()
{
    SetPrimitiveMode(kPrimitiveDefault);
    GRRenderState::Cache().SetZMode(true, kDepthLessEqual, true);
    // The default state the next pass expects: no texture, no blending.
    for (unsigned unit = 0; unit < kGRTextureUnits; ++unit)
        GRRenderer::UnbindTexture(unit);
    SetStageConstantSources(0);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
}

// Puts the source texture in unit 0 and the rendered shadow in unit 2, skipping whichever the mode
// does not read. The reference from GetRes is released here on failure; on success it passes to
// smpRezTex until EndReceiver.
bool GRRenderProjShadow::BindTextures(Mode mode, const GOShadowSourceParams& source,
                                      const GR3dObjShadowCasterInfos& infos, bool& alphaOnlySource)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    alphaOnlySource = false;
    if (mode != kModeShadow) {
        RZResource* resource = RZResourceMgrBC::GetRes(source.textureHandle, false);
        if (resource == nullptr)
            return false;
        if (resource->GetType() != CM_RESOURCE_TEXTURE || !resource->IsResLoaded(false)) {
            resource->Release();
            return false;
        }
        smpRezTex = resource;
        const GRTexture* texture = static_cast<RZTexture*>(resource)->GetTexture(false);
        // An A8 texture carries no colour, so SetCombiners takes the colour from a constant
        // instead.
        alphaOnlySource = texture != nullptr && texture->GetHeader().mucPixelFormat == CM_TEXFMT_A8;
        renderer.SetTexture(texture, 0, CM_UV_ADDRESS_CLAMP);
    }
    if (mode != kModeSource)
        renderer.SetTexture(infos.mpRenderedHeader, infos.muiRenderedAddress, 2, CM_UV_ADDRESS_CLAMP);
    return true;
}

// Builds the stages in order and counts them: two for a single texture, four for a blend, and one
// more with bloom. Intensity and fade act on alpha, which the blender then uses as the weight.
void GRRenderProjShadow::SetCombiners(Mode mode, bool alphaOnlySource, uint8_t intensity, float blend)
{
    const uint8_t sourceColor = alphaOnlySource ? kSrcConstant : kSrcTexture0;
    unsigned count = 0;
    Stage first;
    // Alpha is the lowest byte of a constant, so a bare intensity means black with that alpha: 127
    // becomes 0x0000007F. Stages that take their colour from this constant therefore draw black.
    first.constant = intensity;
    if (mode == kModeShadow) {
        first.rgbSources[0] = kSrcConstant;
        first.alphaSources[0] = kSrcTexture2;
        first.alphaSources[1] = kSrcConstant;
        // The shadow texture's red channel serves as its coverage, since the caster pass clears
        // the colour to black.
        first.alphaOperands[0] = kAlphaOpRed;
        first.alphaMode = kModeModulate;
    } else {
        first.rgbSources[0] = sourceColor;
        first.alphaSources[0] = kSrcTexture0;
        if (mode == kModeSource) {
            first.alphaSources[1] = kSrcConstant;
            first.alphaMode = kModeModulate;
        }
    }
    SetStage(count++, first);
    if (mode == kModeBlend) {
        Stage mix;
        // One constant does two jobs here: its colour is black and its alpha is the interpolation
        // factor, 63 for a blend of 0.25.
        mix.rgbSources[1] = mix.rgbSources[2] = kSrcConstant;
        mix.rgbOperands[2] = kRgbOpAlpha;
        mix.rgbMode = kModeInterpolate;
        mix.alphaSources[1] = kSrcTexture2;
        mix.alphaSources[2] = kSrcConstant;
        mix.alphaOperands[1] = kAlphaOpRed;
        mix.alphaMode = kModeInterpolate;
        mix.constant = ClampByte(blend);
        SetStage(count++, mix);
        // The intensity needs a stage of its own because the constant of the mixing stage already
        // holds the blend.
        Stage strength;
        strength.alphaSources[1] = kSrcConstant;
        strength.alphaMode = kModeModulate;
        strength.constant = intensity;
        SetStage(count++, strength);
    }
    // Only the colour is halved, so the blend weight is unchanged, and a purely black shadow looks
    // the same either way.
    if (gpGraphicsMgrPtr->IsBloom()) {
        Stage halve;
        halve.rgbSources[1] = kSrcConstant;
        halve.rgbMode = kModeModulate;
        halve.constant = kBloomHalving;
        SetStage(count++, halve);
    }
    Stage fade;
    fade.alphaSources[1] = kSrcTexture1;
    fade.alphaMode = kModeModulate;
    SetStage(count++, fade);
    smuiCombCount = count;
}

// Texture coordinates run from 0 to 1 where the projection runs from -1 to 1, with v flipped: x =
// -1 gives u = 0, and y = 1 gives v = 0.
void GRRenderProjShadow::UploadRows(const GOShadowSourceParams& source, const GR3dObjShadowCasterInfos& infos)
{
    const BUMatrix& m = infos.mTextureProj;
    const float rows[2][4] = {{kHalf * m.m[0][0], kHalf * m.m[1][0], kHalf * m.m[2][0], kHalf * m.m[3][0] + kHalf},
                              {-kHalf * m.m[0][1], -kHalf * m.m[1][1], -kHalf * m.m[2][1], -kHalf * m.m[3][1] + kHalf}};
    GRCmdBuffer& buffer = GRRenderState::Buffer();
    buffer.SetVShaderConstantF(kTexProjRow0, &rows[0][0], 2);
    float fade[4] = {m.m[0][2], m.m[1][2], m.m[2][2], m.m[3][2]};
    const float start = source.values[GOShadowSourceParams::kValueFadeStart], end = source.ShadowDistance();
    // Turns the projected depth d into (1 - d) / (1 - start / end), which is 1 where the fade
    // starts and 0 at d = 1. With start 6 and end 10, g is -2.5, and d = 0.8 gives 0.5. Equal
    // values would divide by zero, so without a proper range d goes up unscaled.
    if (start < end) {
        const float g = -1.0f / (1.0f - start / end);
        for (float& v : fade)
            v *= g;
        fade[3] -= g;
    }
    const float zero[4] = {};
    buffer.SetVShaderConstantF(kFadeRow, fade, 1);
    buffer.SetVShaderConstantF(kZeroRow, zero, 1);
}

// The steps that can fail come first, so a false return leaves constants, combiners and blending
// untouched and no texture held. The caller must then skip RenderReceiver.
bool GRRenderProjShadow::BeginReceiver(const GOShadowSourceParams* source, GR3dObjShadowCasterInfos* infos,
                                       unsigned int receiver)
{
    // Catches a second begin only when the first one held a source texture; the shadow-only mode
    // holds none.
    BU_ASSERT(smpRezTex == nullptr, "receiver begun twice");
    if (receiver >= GR3dObjShadowCasterInfos::kRenderIndices)
        return false;
    const Mode mode = ModeOf(infos->mfBlend);
    bool alphaOnlySource = false;
    if (!BindTextures(mode, *source, *infos, alphaOnlySource))
        return false;
    UploadRows(*source, *infos);
    SetCombiners(mode, alphaOnlySource, ClampByte(infos->mafIntensity[receiver]), infos->mfBlend);
    // A source texture alone adds light unless its flag asks for a shadow. For a texture value of
    // 100 at alpha 0.5 over a frame value of 80, adding gives 130 and the other blend gives 90.
    const bool additive = mode == kModeSource && !(source->flags & kSourceShadowBlend);
    SetBlend(kFactorSrcAlpha, additive ? kFactorOne : kFactorOneMinusSrcAlpha, kFactorSrcAlpha,
             additive ? kFactorOne : kFactorOneMinusSrcAlpha);
    return true;
}

// Copies both arrays, so the caller may reuse them on return. Indices come first and vertices
// start at the rounded size: 10 triangles with 12 vertices take 60 and 144 bytes, rounded to 128
// and 256, so the vertices begin at byte 128 of 384. If scratch memory runs out, the triangles are
// not drawn.
void GRRenderProjShadow::RenderReceiver(unsigned short* indices, GRProjShadowCacheL1Vtx* vertices,
                                        unsigned int triangles, unsigned int vertexCount)
{
    const uint32_t indexCount = 3 * triangles;
    const uint32_t indexBytes = RoundUp(indexCount * sizeof(uint16_t), kScratchRound);
    const uint32_t vertexBytes = RoundUp(vertexCount * kReceiverStride, kScratchRound);
    auto* block =
        static_cast<uint8_t*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(indexBytes + vertexBytes));
    if (block == nullptr)
        return;
    std::memcpy(block, indices, indexCount * sizeof(uint16_t));
    std::memcpy(block + indexBytes, vertices, vertexCount * kReceiverStride);
    // Writes the CPU's cached data back to memory, which must happen after the copies and before
    // the GPU reads the block.
    nngxUpdateBuffer(block, GLsizei(indexBytes + vertexBytes));
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.indexOffset, GRGpuOffset(block), kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.index16, true, kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.vertexCount, indexCount, kDirtyCommon, GRRenderState::kCommonVertexCount);
    c.Set(c.mVtxArray.offsets[0], GRGpuOffset(block + indexBytes), kDirtyVtxArray, GRRenderState::kVtxOffset0);
    GRCmdBufferMgr::DrawElements(true);
}

// Stage 0 is left alone because the next SetCombiners overwrites it. The later ones must be reset,
// or a two-stage receiver after a four-stage one would still run the old stages 2 and 3. With
// nothing begun, this does nothing.
void GRRenderProjShadow::EndReceiver()
{
    if (smpRezTex != nullptr)
        smpRezTex->Release();
    smpRezTex = nullptr;
    for (uint32_t stage = 1; stage < smuiCombCount; ++stage)
        SetStage(stage, Stage());
    smuiCombCount = 0;
}
