// The HUD pass: the tree's drawing order, the parallax of a stereo HUD,
// scissor boxes, rotated corners, colour bytes, the state the pass leaves,
// and HUD pictures on the shown displays.
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "HUD2DWindowTestAccess.h"
#include "HUDRenderFixture.h"
#include "host/gpu.h"
#include "host/host.h"

namespace GRRenderHUDTest_cpp {

namespace {

using R = GRRenderHUD;

constexpr float kPi = 3.14159265f;
// The upper screen and the render target.
constexpr float kW = 400.0f, kH = 240.0f;
constexpr uint32_t kTW = 256, kTH = 512;

// A window's red byte names it in the draws.
uint8_t RedOf(const HudDraw& draw)
{
    return draw.vertices.empty() ? 0 : draw.vertices[0].colour[0];
}

// What the 3D renderer drew (the object, with the window's slot read back
// from its depth slice) and the text stand-in was handed, and the last draw
// before.
struct AttributeCall {
    const void* attribute;
    uint32_t lastIndexOffset;
    unsigned count3D, index3D;
};
std::vector<std::pair<char, AttributeCall>> gCalls;

void RecordCall(char kind, const void* attribute, unsigned count3D, const unsigned* index3D)
{
    const GRCmdCache& c = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
    gCalls.push_back({kind, {attribute, c.mCommon.indexOffset, count3D, *index3D}});
}

class GRRenderHUDTest : public HUDRenderTest {
protected:
    void TearDown() override
    {
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        for (GO3dObj* object : mObjects)
            delete object;
        mObjects.clear();
        gpGameObjMgrPtr = nullptr;
        mObjectMgr.reset();
        SetStereoDisplay(false);
        // Its memory comes from the test's heap.
        std::vector<std::pair<char, AttributeCall>>().swap(gCalls);
        HUDRenderTest::TearDown();
    }

    // A window with a background and every attribute; its 2D attribute
    // draws the given texture, its 3D attribute shows an object of its own.
    HUDWindow* Full(HUDWndHandle parent, float x, float y, float w, float h, float red, RZTexture* texture)
    {
        HUDWindow* window = Window(parent, x, y, w, h, HUDWindowBC::kFlagBackground, {red, 0, 0, 1});
        HUD2DWindowTestAccess::SetTexture(window->Create2DAttribute(), texture);
        window->Create3DAttribute()->SetObj(ShownObject()->GetHandle(), nullptr);
        window->CreateTextAttribute();
        return window;
    }

    // A fully active 3D object with a handle (the draw is the test's).
    GO3dObj* ShownObject()
    {
        if (mObjectMgr == nullptr) {
            static const bool pools =
                (GLLogicInstance::StaticInit(), PSRigidBodyGO::StaticInit(), PSRigidBodyPrim::StaticInit(), true);
            (void)pools;
            mObjectMgr = std::make_unique<GOGameObjMgr>();
            gpGameObjMgrPtr = mObjectMgr.get();
        }
        GO3dObj* object = new GO3dObj(0);
        mObjects.push_back(object);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        return object;
    }

    // The 3D slider up and stereo asked for, or neither.
    void SetStereoDisplay(bool on)
    {
        host::Config().slider = on ? 1.0f : 0.0f;
        gpGraphicsMgrPtr->GetDevice().SetStereoWanted(on);
        gpGraphicsMgrPtr->GetDevice().UpdateStereoDisplay();
    }

    std::unique_ptr<GOGameObjMgr> mObjectMgr;
    std::vector<GO3dObj*> mObjects;
};

// Three windows with everything; a window of no width is skipped with its
// subtree, even a child that would cover the screen.
TEST_F(GRRenderHUDTest, WindowsDrawBeforeTheirChildrenAndBackground2D3DTextWithinOne)
{
    RZTexture* texture = MakeTexture(16);
    HUDWindow* a = Full(kUpper, 0.0f, 0.0f, 0.5f, 0.5f, 0.1f, texture);
    HUDWindow* b = Full(a->GetHandle(), 0.0f, 0.0f, 0.5f, 0.5f, 0.2f, texture);
    HUDWindow* c = Full(kUpper, 0.5f, 0.5f, 0.5f, 0.5f, 0.3f, texture);
    HUDWindow* thin = Full(c->GetHandle(), 0.0f, 0.0f, 0.0f, 1.0f, 0.4f, texture);
    Window(thin->GetHandle(), 0.0f, 0.0f, 1.0f, 1.0f, HUDWindowBC::kFlagBackground | HUDWindowBC::kFlagScreenRelative,
           {0.5f, 0, 0, 1});
    const auto shown = [](HUDWindow* w) -> const void* {
        return gpGameObjMgrPtr->GetObj(w->Get3DAttribute()->GetObj(), nullptr, nullptr, GAMEOBJ_ALL, false, false);
    };
    const std::map<const void*, std::string> names = {{shown(a), "a"}, {a->GetTextAttribute(), "a"},
                                                      {shown(b), "b"}, {b->GetTextAttribute(), "b"},
                                                      {shown(c), "c"}, {c->GetTextAttribute(), "c"}};
    const std::map<uint8_t, std::string> reds = {{25, "a"}, {51, "b"}, {76, "c"}, {102, "thin"}, {128, "cover"}};
    gCalls.clear();
    GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera*, float, unsigned, unsigned) {
        // The slice [1 - (i + 1)/n, 1 - i/n] gives back i and n.
        const GRCmdCache& cache = GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
        const float slice = cache.mCommon.depthFar - cache.mCommon.depthNear;
        const auto n = unsigned(std::lround(1.0f / slice));
        const auto i = unsigned(std::lround((1.0f - cache.mCommon.depthFar) / slice));
        RecordCall('3', object, n, &i);
    };
    GRRenderHUDText::smpfnHook = [](HUDTextWindow* text, unsigned n, unsigned* i) { RecordCall('t', text, n, i); };
    Draw(SCREEN_TOP);
    const std::vector<HudDraw> draws = RunDraws();

    std::vector<std::string> order;
    size_t call = 0;
    for (const HudDraw& draw : draws) {
        const std::string kind = draw.entry == R::kEntryUntextured ? "background " : "2D ";
        order.push_back(kind + reds.at(RedOf(draw)));
        const uint32_t offset = draw.record.indexAddress - draw.record.vertexBase;
        for (; call < gCalls.size() && gCalls[call].second.lastIndexOffset == offset; ++call)
            order.push_back(std::string(gCalls[call].first == '3' ? "3D " : "text ") +
                            names.at(gCalls[call].second.attribute));
    }
    EXPECT_EQ(call, gCalls.size());
    const std::vector<std::string> expected = {"background a", "2D a", "3D a", "text a",
                                               "background b", "2D b", "3D b", "text b",
                                               "background c", "2D c", "3D c", "text c"};
    EXPECT_EQ(order, expected);
    // The 3D windows of the tree are counted by the manager (the skipped
    // one too); the counter runs over those met.
    std::vector<unsigned> met;
    for (const auto& [kind, c3] : gCalls)
        if (kind == '3') {
            EXPECT_EQ(c3.count3D, 4u);
            met.push_back(c3.index3D);
        }
    EXPECT_EQ(met, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The multiplier and the background's left edge (the second clip
// coordinate) of a window at x = 100 of depth 0.5, with a limit parallax
// of 0.05.
TEST_F(GRRenderHUDTest, OnlyAStereoUpperHUDOnAStereoDisplayIsShiftedPerEye)
{
    gpGraphicsMgrPtr->Set3DSParallax(5.0f, 0.05f);
    struct Case {
        Screens_e screen;
        bool stereoHUD, stereoDisplay, firstEye;
        float multiplier;
    };
    const Case cases[] = {
        {SCREEN_TOP, false, true, true, 0.0f},  {SCREEN_BOTTOM, true, true, true, 0.0f},
        {SCREEN_TOP, true, false, true, 0.0f},  {SCREEN_TOP, true, true, true, -20.0f},
        {SCREEN_TOP, true, true, false, 20.0f},
    };
    for (const Case& c : cases) {
        mHud->DestroyWin(mHud->GetRoot(0).GetFirstChild(), false);
        mHud->DestroyWin(mHud->GetRoot(1).GetFirstChild(), false);
        Window(c.screen == SCREEN_TOP ? kUpper : kLower, 0.25f, 0.25f, 0.5f, 0.5f, HUDWindowBC::kFlagBackground, {},
               0.5f);
        R::msbUpperHUDStereo = c.stereoHUD;
        SetStereoDisplay(c.stereoDisplay);
        Draw(c.screen, c.firstEye);
        EXPECT_EQ(R::msfParallaxMultiplier, c.multiplier) << c.screen << c.stereoHUD << c.stereoDisplay << c.firstEye;
        const std::vector<HudDraw> draws = RunDraws();
        ASSERT_EQ(draws.size(), 1u);
        const float width = c.screen == SCREEN_TOP ? kW : 320.0f;
        const float left = 0.25f * width + c.multiplier * 0.5f;
        EXPECT_NEAR(draws[0].vertices[0].y, 1.0f - 2.0f * left / width, 1e-5f);
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The two eyes' draws of one tree: equal but for the x of every vertex and
// scissor box, moved apart by 2 m d.
TEST_F(GRRenderHUDTest, TheEyesDrawListsDifferOnlyByTheShift)
{
    RZTexture* texture = MakeTexture(16);
    RZTexture* mask = MakeTexture(16);
    HUDWindow* back = Window(kUpper, 0.1f, 0.1f, 0.5f, 0.5f, HUDWindowBC::kFlagBackground, {0.5f, 0.25f, 1, 1}, 0.25f);
    HUDWindow* picture = Window(back->GetHandle(), 0.2f, 0.2f, 0.5f, 0.5f, 0, {}, 0.25f);
    HUD2DWindow* attribute = picture->Create2DAttribute();
    HUD2DWindowTestAccess::SetTexture(attribute, texture);
    HUD2DWindowTestAccess::SetMask(attribute, mask);
    HUD2DWindowTestAccess::SetSpriteTexture(attribute, texture);
    const unsigned count = 1;
    attribute->SetupSprites(1, &count);
    HUDSpriteRecord* sprite = attribute->GetSprite(attribute->CreateSprite(0));
    ASSERT_NE(sprite, nullptr);
    sprite->aCorners[2] = {1, 1, 0xFF00FFFF, 1, 1};
    sprite->uiFlags = HUDSpriteRecord::kDrawn;
    R::msbUpperHUDStereo = true;
    SetStereoDisplay(true);
    Draw(SCREEN_TOP, true);
    const std::vector<HudDraw> left = RunDraws();
    Draw(SCREEN_TOP, false);
    const std::vector<HudDraw> right = RunDraws();
    // 0.1 x 400 of limit parallax; depths add up: 0.25, then 0.5.
    const float m = 40.0f;
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(right.size(), left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const HudDraw &l = left[i], &r = right[i];
        const float d = i == 0 ? 0.25f : 0.5f;
        EXPECT_EQ(l.entry, r.entry);
        EXPECT_EQ(l.indices, r.indices);
        EXPECT_EQ(l.record.mode, r.record.mode);
        EXPECT_EQ(l.record.scissorX0, r.record.scissorX0);
        EXPECT_EQ(l.record.scissorX1, r.record.scissorX1);
        EXPECT_EQ(int(l.record.scissorY0) - int(r.record.scissorY0), int(2.0f * m * d)) << i;
        EXPECT_EQ(int(l.record.scissorY1) - int(r.record.scissorY1), int(2.0f * m * d)) << i;
        for (unsigned t = 0; t < 2; ++t)
            EXPECT_EQ(l.record.textures[t].address, r.record.textures[t].address);
        for (unsigned s = 0; s < 6; ++s)
            EXPECT_EQ(l.record.combiners[s].sources, r.record.combiners[s].sources);
        ASSERT_EQ(l.vertices.size(), r.vertices.size());
        for (size_t v = 0; v < l.vertices.size(); ++v) {
            EXPECT_FLOAT_EQ(l.vertices[v].x, r.vertices[v].x);
            EXPECT_NEAR(l.vertices[v].y - r.vertices[v].y, 4.0f * m * d / kW, 1e-5f) << i << " " << v;
            EXPECT_EQ(std::memcmp(l.vertices[v].colour, r.vertices[v].colour, 4), 0);
            EXPECT_EQ(l.vertices[v].u, r.vertices[v].u);
            EXPECT_EQ(l.vertices[v].maskV, r.vertices[v].maskV);
        }
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// Boxes in target pixels (x, y, width, height) of a window at (300, 0,
// 100 x 120) of the upper screen, of depth 1, shifted by the multiplier:
// the right edge is cut at the screen's, the left one is not. (The bottom
// edge never needs it: placing keeps the clip rectangle on the screen.)
TEST_F(GRRenderHUDTest, ScissorBoxesAreCutAtTheRightEdgeButNotTheLeft)
{
    HUDWindow* window = Window(kUpper, 0.75f, 0.0f, 0.25f, 0.5f, 0, {}, 1.0f);
    HUDWindow* low = Window(kUpper, 0.0f, 0.5f, 0.25f, 0.5f, 0, {}, 1.0f);
    Place(SCREEN_TOP);
    struct Case {
        HUDWindow* window;
        float multiplier;
        uint16_t x, y, width, height;
    };
    const Case cases[] = {
        {window, 0.0f, kTW - 120, kTH - 400, 120, 100},
        {window, 20.0f, kTW - 120, kTH - 400, 120, 80},   // cut at x = 400
        {window, -20.0f, kTW - 120, kTH - 380, 120, 100}, // shifted left, whole
        {low, -20.0f, kTW - 240, kTH - 80, 120, 100},     // reaches x = -20: not cut
    };
    for (const Case& c : cases) {
        R::msfParallaxMultiplier = c.multiplier;
        R::SetScissoring(c.window);
        const GRCommonState& s = Cache().mCommon;
        EXPECT_TRUE(s.scissor);
        EXPECT_EQ(s.scissorX, c.x) << c.multiplier;
        EXPECT_EQ(s.scissorY, c.y) << c.multiplier;
        EXPECT_EQ(s.scissorWidth, c.width) << c.multiplier;
        EXPECT_EQ(s.scissorHeight, c.height) << c.multiplier;
    }
}

TEST_F(GRRenderHUDTest, AWindowWithOnlyChildrenSetsNoScissorOfItsOwn)
{
    HUDWindow* parent = Window(kUpper, 0.0f, 0.0f, 0.5f, 0.5f);
    Window(parent->GetHandle(), 0.5f, 0.5f, 0.5f, 0.5f, HUDWindowBC::kFlagBackground);
    Place(SCREEN_TOP);
    GRCmdCache& c = Cache();
    c.SetScissor(1, 2, 3, 4);
    unsigned counter = 0;
    R::RenderHierarchy(Window(kUpper, 0.0f, 0.0f, 1.0f, 1.0f), 0, &counter);
    EXPECT_EQ(c.mCommon.scissorX, 1);
    EXPECT_EQ(c.mCommon.scissorHeight, 4);
    R::RenderHierarchy(parent, 0, &counter);
    const std::vector<HudDraw> draws = RunDraws();
    ASSERT_EQ(draws.size(), 1u);
    // The child (100, 60, 100 x 60) set its own box; the parent set none.
    EXPECT_EQ(draws[0].record.scissorX0, kTW - 120);
    EXPECT_EQ(draws[0].record.scissorY0, kTH - 200);
    EXPECT_EQ(draws[0].record.scissorX1, kTW - 60 - 1);
    EXPECT_EQ(draws[0].record.scissorY1, kTH - 100 - 1);
}

// A 120-pixel square at (140, 60) turned a quarter clockwise about its
// middle: each corner lands where the next one was.
TEST_F(GRRenderHUDTest, AQuarterTurnMovesEachCornerToTheNext)
{
    HUDWindow* square = Window(kUpper, 0.35f, 0.25f, 0.3f, 0.5f, 0, {}, 0.0f, kPi / 2.0f);
    Place(SCREEN_TOP);
    BUVector2 corners[4];
    R::ConvertAbsPosToProjSpace(square, corners);
    const BUVector2 screen[4] = {{260, 60}, {260, 180}, {140, 180}, {140, 60}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, 1.0f - 2.0f * screen[i].y / kH, 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, 1.0f - 2.0f * screen[i].x / kW, 1e-5f) << i;
    }
}

TEST(GRRenderHUDColourTest, ComponentsBecomeBytes)
{
    const struct {
        float c;
        uint8_t byte;
    } cases[] = {{0.0f, 0},   {0.25f, 64}, {0.5f, 128}, {0.99999f, 255},    {1.0f, 255}, {0.99998f, 255},
                 {2.0f, 255}, {-0.1f, 0},  {NAN, 0},    {1.0f / 255.0f, 1}, {0.75f, 192}};
    for (const auto& c : cases)
        EXPECT_EQ(R::ColorByte(c.c), c.byte) << c.c;
}

// After the pass: the whole screen's scissor box and the depth test every
// pass expects.
TEST_F(GRRenderHUDTest, ThePassEndsWithTheScreensScissorAndTheDefaultDepth)
{
    Window(kLower, 0.0f, 0.0f, 0.5f, 0.5f, HUDWindowBC::kFlagBackground);
    Draw(SCREEN_BOTTOM);
    const GRCmdCache& c = Cache();
    EXPECT_TRUE(c.mCommon.scissor);
    EXPECT_EQ(c.mCommon.scissorX, kTW - 240);
    EXPECT_EQ(c.mCommon.scissorY, kTH - 320);
    EXPECT_EQ(c.mCommon.scissorWidth, 240);
    EXPECT_EQ(c.mCommon.scissorHeight, 320);
    EXPECT_TRUE(c.mFB.depthTest);
    EXPECT_EQ(c.mFB.depthFunction, 5);
    EXPECT_TRUE(c.mFB.depthWrite);
    EXPECT_EQ(c.mFB.colorMask, 7);
    const std::vector<HudDraw> draws = RunDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].entry, R::kEntryUntextured);
    EXPECT_EQ(draws[0].indices, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(draws[0].record.mode, 1u);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// Whole frames on the software rasteriser: a red background over the
// lower screen's left half, and on the upper screen a white texture
// drawn through a green window in its middle.
TEST_F(GRRenderHUDTest, HUDPicturesReachTheShownDisplays)
{
    RZTexture* white = MakeTexture(16);
    GRTexture* gpu = white->GetTexture(false);
    std::memset(gpu->GetTextureData(), 0xFF, gpu->GetDataSize());
    nngxUpdateBuffer(gpu->GetTextureData(), GLsizei(gpu->GetDataSize()));
    Window(kLower, 0.0f, 0.0f, 0.5f, 1.0f, HUDWindowBC::kFlagBackground, {1, 0, 0, 1});
    HUDWindow* middle = Window(kUpper, 0.25f, 0.25f, 0.5f, 0.5f, 0, {0, 1, 0, 1});
    HUD2DWindowTestAccess::SetTexture(middle->Create2DAttribute(), white);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x000080);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_BOTTOM, 0x000080);
    for (int frame = 0; frame < 3; ++frame)
        gpGraphicsMgrPtr->Render();
    const auto pixel = [](uint32_t display, uint32_t x, uint32_t y) {
        host::ScreenPicture picture;
        if (!host::Gpu().ShownPicture(display, picture) || x >= picture.width || y >= picture.height)
            return std::vector<uint8_t>{};
        const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * host::ScreenPicture::kChannels];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    const std::vector<uint8_t> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 0x80};
    EXPECT_EQ(pixel(NNGX_DISPLAY_LOWER, 40, 20), red);
    EXPECT_EQ(pixel(NNGX_DISPLAY_LOWER, 150, 230), red);
    EXPECT_EQ(pixel(NNGX_DISPLAY_LOWER, 170, 120), blue);
    EXPECT_EQ(pixel(NNGX_DISPLAY_UPPER, 200, 120), green);
    EXPECT_EQ(pixel(NNGX_DISPLAY_UPPER, 105, 65), green);
    EXPECT_EQ(pixel(NNGX_DISPLAY_UPPER, 95, 120), blue);
    EXPECT_EQ(pixel(NNGX_DISPLAY_UPPER, 200, 185), blue);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRRenderHUDTest_cpp
