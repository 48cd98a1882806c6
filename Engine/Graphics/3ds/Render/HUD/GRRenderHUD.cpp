/*
 * Draws the HUD's window tree for one image. Render first fixes the parallax for the current eye,
 * then RenderHierarchy recurses through the windows, and last the scissor is set back to the whole
 * screen because the windows leave their own boxes in the cache. SetScissoring and
 * ConvertAbsPosToProjSpace both shift by msfParallaxMultiplier times the window's depth, so a
 * window and its box move together; they rely on Render having set that value.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD2D.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD3D.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDDraw.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDText.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"

using namespace GRRenderHUDDraw;

bool GRRenderHUD::msbUpperHUDStereo = false;
float GRRenderHUD::msfParallaxMultiplier = 0.0f;

namespace {

// Both stereo bits (allowed, set) mean the upper screen shows two images.
constexpr uint8_t kStereoBits = GRDeviceMgr::kStereoAllowed | GRDeviceMgr::kStereoSet;
// The f32 bits of 0.99999: from there on a component is a full byte.
constexpr int32_t kFullByteBits = 0x3F7FFF58;
constexpr uint32_t kMantissaBits = 23, kByteBits = 8;
constexpr uint32_t kByteMax = 255;
// The four corners in strip order: top-left, top-right, bottom-left,
// bottom-right.
constexpr float kClearDepth = 1.0f;
constexpr uint16_t kMaxU16 = 0xFFFF;

// A box edge in target pixels: truncated, nothing below 0.
uint32_t ToU16(float v)
{
    // Written as a negated test so that NaN also gives 0; converting a negative or NaN float to
    // unsigned would be undefined.
    if (!(v > 0.0f))
        return 0;
    return v >= float(kMaxU16) ? kMaxU16 : uint32_t(uint16_t(v));
}

const GRRenderTarget& Target()
{
    return gpGraphicsMgrPtr->GetDevice().GetColorTarget();
}

} // namespace

uint8_t GRRenderHUD::ColorByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    // For positive floats, comparing the bits as integers orders them by value. The cutoff is
    // needed by the line below: c = 1 would make 2.0, whose shifted bits end in a zero byte.
    if (std::bit_cast<int32_t>(c) >= kFullByteBits)
        return kByteMax;
    // Adding 1 puts c into the mantissa, whose top 8 bits are then shifted to the bottom; the cast
    // drops the exponent. For c = 0.5, 1.5 is 0x3FC00000, shifted by 15 it is 0x7F80, and the byte
    // is 128.
    return uint8_t(std::bit_cast<uint32_t>(1.0f + c) >> (kMantissaBits - kByteBits));
}

BUVector2 GRRenderHUD::Rotate(BUVector2 point, BUVector2 pivot, float angle)
{
    const BUVector2 d = point - pivot;
    const float a = std::atan2(d.y, d.x) + angle;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return BUVector2(pivot.x + length * std::cos(a), pivot.y + length * std::sin(a));
}

// The axes swap: clip x comes from the point's y and clip y from its x. On a 400 by 240 screen,
// (0, 0) gives (1, 1) and (400, 0) gives (1, -1).
BUVector2 GRRenderHUD::ToClip(BUVector2 point)
{
    const unsigned screen = ScreenIndex();
    const float width = float(HUDMgrBC::GetScreenWidthOf(screen));
    const float height = float(HUDMgrBC::GetScreenHeightOf(screen));
    return BUVector2(1.0f - 2.0f * point.y / height, 1.0f - 2.0f * point.x / width);
}

void GRRenderHUD::Render(HUDWindow* root, const BURect&, bool firstEye)
{
    BU_ASSERT(root != nullptr, "HUD drawn without a root");
    GRGraphicsMgr& graphics = *gpGraphicsMgrPtr;
    // Cleared first so that a mono image, or the other screen, doesn't inherit the shift of an
    // earlier stereo image.
    msfParallaxMultiplier = 0.0f;
    const bool stereo = (graphics.GetDevice().GetStereoFlags() & kStereoBits) == kStereoBits;
    // The two eyes shift by opposite amounts. A maximum parallax of 0.05 gives 20 pixels per unit
    // of depth, so a window at depth 0.5 moves by -10 for the first eye and +10 for the other.
    if (graphics.GetCurrentScreen() == SCREEN_TOP && stereo && msbUpperHUDStereo && gpHUDMgrPtr != nullptr)
        msfParallaxMultiplier =
            gpHUDMgrPtr->GetStereoCamera().GetMaxParallax() * kParallaxScale * (firstEye ? -1.0f : 1.0f);

    GRRenderer& renderer = graphics.GetRenderer();
    renderer.ClearDepth(BURect(0.0f, 0.0f, 1.0f, 1.0f), true, true, kClearDepth);
    renderer.ResetViewport(false);
    // Passed by pointer through the whole recursion, so the 3D and text renderers share one
    // running index per image.
    unsigned int counter = 0;
    RenderHierarchy(root, gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->Get3DWindowCount() : 0, &counter);

    const unsigned screen = ScreenIndex();
    const uint32_t width = graphics.GetScreenWidth(screen), height = graphics.GetScreenHeight(screen);
    const uint32_t tw = Target().muiWidth, th = Target().muiHeight;
    // Width and height swap for the rotated display. The target must be at least height wide and
    // width high, or the unsigned subtractions wrap.
    Cache().SetScissor(tw - height, th - width, height, width);
}

void GRRenderHUD::RenderHierarchy(HUDWindow* window, unsigned int count3D, unsigned int* index3D)
{
    bool scissored = false;
    // Sets the box at most once per window, and just before its first draw; a window that draws
    // nothing leaves the cache untouched.
    const auto scissor = [&] {
        if (!scissored)
            SetScissoring(window);
        scissored = true;
    };
    if (window->GetFlags() & HUDWindowBC::kFlagBackground) {
        scissor();
        DrawBackGround(window);
    }
    if (HUD2DWindow* attribute = window->Get2DAttribute()) {
        scissor();
        GRRenderHUD2D::Render(attribute);
    }
    if (HUD3DWindow* attribute = window->Get3DAttribute()) {
        scissor();
        GRRenderHUD3D::Render(attribute, count3D, index3D);
    }
    if (HUDTextWindow* attribute = window->GetTextAttribute()) {
        scissor();
        GRRenderHUDText::Render(attribute, count3D, index3D);
    }
    // A child that won't render takes its whole subtree with it. The root passed to Render isn't
    // tested this way.
    for (HUDWindow* child = window->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child->WillRender())
            RenderHierarchy(child, count3D, index3D);
}

void GRRenderHUD::SetScissoring(HUDWindow* window)
{
    const float* clip = window->GetVisibleRect();
    const unsigned screen = ScreenIndex();
    const float width = float(gpGraphicsMgrPtr->GetScreenWidth(screen));
    const float height = float(gpGraphicsMgrPtr->GetScreenHeight(screen));
    const float x0 = clip[0] + msfParallaxMultiplier * window->GetComputedDepth(), cy = clip[1];
    float cw = clip[2], ch = clip[3];
    // Only the right and bottom edges are cut at the screen's.
    if (x0 + cw > width)
        cw = width - x0;
    if (cy + ch > height)
        ch = height - cy;
    const float tw = float(Target().muiWidth), th = float(Target().muiHeight);
    // The window's bottom edge becomes the box's left and its right edge the top. In a 240 by 400
    // target, the rectangle x 10, y 20, 100 by 50 gives left 170, top 290, right 220, bottom 390:
    // a box 50 wide and 100 high.
    const uint32_t left = ToU16(tw - (cy + ch)), top = ToU16(th - (x0 + cw));
    const uint32_t right = ToU16(tw - cy), bottom = ToU16(th - x0);
    // A window shifted wholly past the edge keeps an empty box.
    Cache().SetScissor(left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0);
}

void GRRenderHUD::ConvertAbsPosToProjSpace(HUDWindow* window, BUVector2 out[kCorners])
{
    const float* r = window->GetComputedRect();
    const float x = r[0] + msfParallaxMultiplier * window->GetComputedDepth(), y = r[1], w = r[2], h = r[3];
    BUVector2 corners[kCorners] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const float rotation = window->GetRotation();
    if (rotation != 0.0f) {
        const float* pivot = window->GetPivot();
        // The pivot is a fraction of the rectangle, (0.5, 0.5) being its centre, and moves with
        // the parallax. Rotation is done in pixels, before ToClip, because clip space scales the
        // two axes differently and would skew the shape.
        const BUVector2 p(x + w * pivot[0], y + h * pivot[1]);
        for (BUVector2& corner : corners)
            corner = Rotate(corner, p, rotation);
    }
    for (unsigned i = 0; i < kCorners; ++i)
        out[i] = ToClip(corners[i]);
}

void GRRenderHUD::DrawBackGround(HUDWindow* window)
{
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    GRCmdBufferMgr::BindShader(&renderer.GetUberShader(), kEntryUntextured);
    constexpr uint32_t kVertexBytes = sizeof(BackgroundVertex) * kCorners;
    constexpr uint32_t kBytes = kVertexBytes + kCorners;
    // One block holds 48 bytes of vertices followed by 4 one-byte indices. Without memory the
    // background is skipped, but the window's attributes and children still draw.
    uint8_t* block = TakeFrameMemory(kBytes);
    if (block == nullptr)
        return;
    BUVector2 corners[kCorners];
    ConvertAbsPosToProjSpace(window, corners);
    BackgroundVertex vertices[kCorners];
    for (unsigned i = 0; i < kCorners; ++i) {
        // The corners run around the rectangle, while a strip needs them in zigzag order; taken as
        // they are, the two triangles would overlap and leave part of the quad empty. Position and
        // colour use the same index, so each corner keeps its colour.
        const unsigned b = kStripOrder[i];
        const BUVector4& colour = window->GetComputedColour(b);
        vertices[i] = {corners[b].x,
                       corners[b].y,
                       {ColorByte(colour.x), ColorByte(colour.y), ColorByte(colour.z), ColorByte(colour.w)}};
    }
    std::memcpy(block, vertices, kVertexBytes);
    uint8_t* indices = block + kVertexBytes;
    for (uint8_t i = 0; i < kCorners; ++i)
        indices[i] = i;
    // Must follow the last write to the block and precede the draw, since the GPU reads memory and
    // not the CPU's cache. The size covers the indices too.
    nngxUpdateBuffer(block, GLsizei(kBytes));

    const uint8_t formats[] = {kFormatFloat2, kFormatBytes4};
    SetupVertexArray(block, formats, 2, sizeof(BackgroundVertex));
    SetupIndices(indices, false, kCorners, kPrimitiveStrip);
    SetStage0(GRPassState::kSrcPrimary, GRPassState::kSrcPrimary, GRPassState::kModeReplace);
    SetAlphaBlend();
    BeginDepth();
    GRCmdBufferMgr::DrawElements(true);
    EndDepth();
}
