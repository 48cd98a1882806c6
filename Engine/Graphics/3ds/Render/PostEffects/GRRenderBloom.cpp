/*
 * Adds a glow to a camera's picture in five full-screen draws: a bright pass from the colour
 * buffer into half-size target A, three blurs that go back and forth between A and B, and a
 * composite into the colour buffer. The composite reads the frame from smuiRTCopy, so that copy
 * must be made before Render is called. Quad, mapping and blend state are set once and carried
 * through all the draws, and Restore hands the shared state back at the end.
 */
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderBloom.h"

#include <algorithm>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRPassState;
using PostFX = GRRenderPostEffects;

namespace {

// Half of 255, so two units of level span the whole byte.
constexpr float kByteStep = 127.5f;
// Buffer inputs of the bright pass: stages 2 and 4 below the offset level,
// stages 1 and 3 from it up.
constexpr uint8_t kThresholdBufferBits = 0x2 | 0x8, kOffsetBufferBits = 0x1 | 0x4;

// The third source matters only to modes with three operands: kModeAddMultiply gives (texture +
// constant) x primary, while kModeSubtract stops at texture - constant.
Stage Tap(uint8_t texture, uint8_t mode, uint32_t constant)
{
    Stage s;
    s.rgbSources[0] = s.alphaSources[0] = texture;
    s.rgbSources[1] = s.alphaSources[1] = kSrcConstant;
    s.rgbSources[2] = s.alphaSources[2] = kSrcPrimary;
    s.rgbMode = s.alphaMode = mode;
    s.constant = constant;
    return s;
}

Stage Combine(uint8_t first, uint8_t second, uint8_t third, uint8_t mode)
{
    Stage s;
    s.rgbSources[0] = s.alphaSources[0] = first;
    s.rgbSources[1] = s.alphaSources[1] = second;
    s.rgbSources[2] = s.alphaSources[2] = third;
    s.rgbMode = s.alphaMode = mode;
    return s;
}

// Half-size target b of the work area: A then B.
uint32_t HalfTarget(unsigned index)
{
    // B starts right behind A, which lets Render clear both as one target of double height.
    return PostFX::smuiRTAddr + index * (PostFX::TargetWidth() / 2) * (PostFX::TargetHeight() / 2) *
                                    PostFX::kBytesPerPixel;
}

} // namespace

uint32_t GRRenderBloom::BrightPassByte(float level)
{
    // Level 0.5 gives 1.5 x 127.5 = 191.25, cut to 191, so a lower level means a higher threshold.
    // A negative level counts as 0 and gives 255.
    if (level < kOffsetLevel)
        return uint32_t((kOffsetLevel - std::max(level, 0.0f)) * kByteStep);
    // Level 2 gives 0, 2.5 gives 63, and anything from 3 up gives 127.
    return uint32_t((std::min(level, kMaxLevel) - kOffsetLevel) * kByteStep);
}

void GRRenderBloom::SetBrightPassCombiners(float level)
{
    const uint32_t k = BrightPassByte(level) * GRRenderPostEffects::kEveryChannel;
    if (level < kOffsetLevel) {
        // A subtraction cannot apply the weight in the same stage, so each tap takes two: texture
        // - k, where darker texels end at 0, then times the primary colour. The second stage also
        // adds the sum so far, read from the combiner buffer because the subtraction has replaced
        // the previous result.
        SetStage(0, Tap(kSrcTexture0, kModeSubtract, k));
        SetStage(1, Combine(kSrcPrevious, kSrcPrimary, kSrcPrevious, kModeModulate));
        SetStage(2, Tap(kSrcTexture1, kModeSubtract, k));
        SetStage(3, Combine(kSrcPrevious, kSrcPrimary, kSrcBuffer, kModeMultiplyAdd));
        SetStage(4, Tap(kSrcTexture2, kModeSubtract, k));
        SetStage(5, Combine(kSrcPrevious, kSrcPrimary, kSrcBuffer, kModeMultiplyAdd));
        SetBufferUpdate(kThresholdBufferBits, kThresholdBufferBits);
        return;
    }
    // Offset and weight fit in one stage here. The buffer carries the earlier result past the next
    // tap: stage 2 adds up stages 0 and 1, stage 4 adds up stages 2 and 3.
    SetStage(0, Tap(kSrcTexture0, kModeAddMultiply, k));
    SetStage(1, Tap(kSrcTexture1, kModeAddMultiply, k));
    SetStage(2, Combine(kSrcPrevious, kSrcBuffer, kSrcPrevious, kModeAdd));
    SetStage(3, Tap(kSrcTexture2, kModeAddMultiply, k));
    SetStage(4, Combine(kSrcPrevious, kSrcBuffer, kSrcPrevious, kModeAdd));
    // The threshold setup uses this stage, so what it may have left is cleared.
    SetStage(5, Stage());
    SetBufferUpdate(kOffsetBufferBits, kOffsetBufferBits);
}

void GRRenderBloom::SetBlurCombiners()
{
    // Each tap counts 85 / 255, a third, and is added to the stage before it, so an evenly lit
    // area keeps its brightness.
    Stage first = Tap(kSrcTexture0, kModeModulate, kThirdColor);
    first.rgbSources[2] = first.alphaSources[2] = kSrcPrevious;
    SetStage(0, first);
    for (unsigned stage = 1; stage < GRRenderPostEffects::kTaps; ++stage) {
        Stage tap = Tap(uint8_t(kSrcTexture0 + stage), kModeMultiplyAdd, kThirdColor);
        tap.rgbSources[2] = tap.alphaSources[2] = kSrcPrevious;
        SetStage(stage, tap);
    }
    for (unsigned stage = GRRenderPostEffects::kTaps; stage < kGRCombinerStages; ++stage)
        SetStage(stage, Stage());
    // The bright pass turned buffer updates on, and no blur stage reads the buffer.
    SetBufferUpdate(0, 0);
}

void GRRenderBloom::Blur(uint32_t target, uint32_t source, bool vertical)
{
    const uint32_t w = PostFX::TargetWidth() / 2, h = PostFX::TargetHeight() / 2;
    SetColorTarget(target, w, h);
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit) {
        BindTarget(unit, source, w, h);
        SetUnitFilters(unit, kFilterNearest, kFilterNearest);
    }
    // The steps come from the full size although the source is half as large: 2 / 400 is exactly
    // one texel of a picture 200 wide.
    const uint32_t fullW = PostFX::TargetWidth(), fullH = PostFX::TargetHeight();
    PostFX::SetOffsets(vertical ? PostFX::VerticalOffsets(fullH) : PostFX::HorizontalOffsets(fullW));
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderBloom::Composite(const GRCamera& camera, uint32_t glow)
{
    const uint32_t w = PostFX::TargetWidth(), h = PostFX::TargetHeight();
    SetColorTarget(PostFX::MainTarget(), w, h);
    PostFX::SetFullViewport(camera);
    PostFX::SetOffsets(PostFX::NoOffsets());
    BindTarget(0, PostFX::smuiRTCopy, w, h);
    SetUnitFilters(0, kFilterNearest, kFilterNearest);
    BindTarget(1, glow, w / 2, h / 2);
    // The glow is enlarged to twice its size, so it is smoothed; the frame copy matches pixel for
    // pixel and takes the nearest texel.
    SetUnitFilters(1, kFilterLinear, kFilterNearest);
    GRRenderer::UnbindTexture(2);
    Stage frame;
    frame.rgbSources[0] = kSrcTexture0;
    frame.alphaSources[0] = kSrcConstant;
    // The scale applies before the glow is added, so the glow is not doubled: 0.3 in the copy and
    // 0.1 of glow give 0.7.
    frame.rgbScale = kScaleX2;
    frame.constant = kThirdColor;
    SetStage(0, frame);
    Stage glowAdded = Combine(kSrcPrevious, kSrcTexture1, kSrcPrevious, kModeAdd);
    glowAdded.alphaSources[1] = kSrcPrevious;
    glowAdded.alphaMode = kModeReplace;
    SetStage(1, glowAdded);
    // Stage 2 still holds the last blur tap; the stages after it were cleared by SetBlurCombiners.
    SetStage(2, Stage());
    GRCmdBufferMgr::DrawElements(true);
}

void GRRenderBloom::Restore()
{
    GRCmdCache& c = GRRenderState::Cache();
    SetStage(0, Stage());
    SetStageConstantSources(0);
    SetStage(1, Stage());
    c.SetZMode(true, kDepthLessEqual, true);
    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit) {
        SetUnitFilters(unit, kFilterLinear, kFilterMipLinear);
        GRRenderer::UnbindTexture(unit);
    }
}

void GRRenderBloom::Render(GRCamera* camera, const PostFx_HDR& hdr)
{
    const uint32_t w = PostFX::TargetWidth(), h = PostFX::TargetHeight();
    GRCmdCache& c = GRRenderState::Cache();
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    const uint32_t a = HalfTarget(0), b = HalfTarget(1);

    SetColorMask(kColorMaskRGBA);
    SetColorTarget(a, w / 2, 2 * (h / 2));
    // The targets are cleared whole, not just the camera's part, because taps at the viewport's
    // edge reach texels that no draw fills. With an odd height, 2 * (h / 2) keeps to the rows A
    // and B really have.
    renderer.ClearColor(BURect(0.0f, 0.0f, float(2 * (h / 2)), float(w / 2)), false, false,
                        GRRenderPostEffects::kBlack);
    SetColorMask(kColorMaskRGB);
    SetColorTarget(a, w / 2, h / 2);
    PostFX::SetHalfViewport(*camera);
    PostFX::SetupFullScreen(PostFX::MappingOf(*camera), kThirdColor);
    PostFX::SetOffsets(PostFX::HorizontalOffsets(w));

    for (unsigned unit = 0; unit < GRRenderPostEffects::kTaps; ++unit) {
        BindTarget(unit, PostFX::MainTarget(), w, h);
        ClearUnitSampling(unit);
        SetUnitFilters(unit, kFilterNearest, kFilterMipNearest);
    }
    SetBrightPassCombiners(hdr.level);
    c.SetZMode(true, kDepthAlways, false);
    SetBlend(kFactorOne, kFactorZero, kFactorOne, kFactorZero);
    GRCmdBufferMgr::DrawElements(true);

    SetBlurCombiners();
    // The bright pass has already spread its taps sideways, so the blurs start vertically and
    // alternate. A pass cannot read the target it draws into, hence the swapping, and the third
    // result lands in B.
    Blur(b, a, true);
    Blur(a, b, false);
    Blur(b, a, true);
    Composite(*camera, b);
    Restore();
}
