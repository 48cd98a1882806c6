// HUD 2D attributes: the window quad's coordinates and mirroring, which of
// quad and sprites are drawn, the sprites' flags, placement and mask
// coordinates, and the state left after the draws.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD2D.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "HUD2DWindowTestAccess.h"
#include "Engine/Resources/RZResource.h"
#include "HUDRenderFixture.h"

namespace GRRenderHUD2DTest_cpp {

namespace {

using R2 = GRRenderHUD2D;
using UV = std::vector<std::pair<float, float>>;

constexpr float kPi = 3.14159265f;

// A window at (100, 60, 200 x 120) of the upper screen with a 2D attribute.
class GRRenderHUD2DTest : public HUDRenderTest {
protected:
    void SetUp() override
    {
        HUDRenderTest::SetUp();
        // The window is given in fractions of the 400 x 240 screen: 0.25 * 400 = 100, 0.25 * 240 =
        // 60, and half of each side for the size.
        mpWindow = Window(kUpper, 0.25f, 0.25f, 0.5f, 0.5f);
        mpAttribute = mpWindow->Create2DAttribute();
    }

    void SetTexture(RZTexture* texture) { HUD2DWindowTestAccess::SetTexture(mpAttribute, texture); }
    void SetMask(RZTexture* texture) { HUD2DWindowTestAccess::SetMask(mpAttribute, texture); }
    void SetSpriteTexture(RZTexture* texture) { HUD2DWindowTestAccess::SetSpriteTexture(mpAttribute, texture); }

    // New parameters for the attribute, its hand-made textures kept.
    void SetParams(const HUD2dWndParam& params)
    {
        // SetWndParams may replace the attribute's textures, so each one gets an extra reference
        // first. The references are given back only after the textures are set again; releasing
        // them earlier could destroy a texture that only the attribute was holding.
        RZTexture* const kept[3] = {mpAttribute->GetTexture(), mpAttribute->GetMask(),
                                    mpAttribute->GetSpriteTexture()};
        for (RZTexture* t : kept)
            if (t != nullptr)
                t->Get();
        mpAttribute->SetWndParams(&params);
        SetTexture(kept[0]);
        SetMask(kept[1]);
        SetSpriteTexture(kept[2]);
        for (RZTexture* t : kept)
            if (t != nullptr)
                t->Release();
    }

    // Reads the current parameters and replaces just the five switches, so mask coordinates set
    // before survive. The closing check compares all option bits, which means a bit outside these
    // five cannot be passed in. A failed ASSERT leaves this helper but not the test that called
    // it.
    void SetOptions(uint32_t options)
    {
        HUD2dWndParam params;
        mpAttribute->GetWndParams(&params);
        params.ucWrap = (options & HUD2DWindow::kWrap) != 0;
        params.ucFlipH = (options & HUD2DWindow::kFlipH) != 0;
        params.ucFlipV = (options & HUD2DWindow::kFlipV) != 0;
        params.ucMaskFlipH = (options & HUD2DWindow::kMaskFlipH) != 0;
        params.ucMaskFlipV = (options & HUD2DWindow::kMaskFlipV) != 0;
        SetParams(params);
        ASSERT_EQ(mpAttribute->GetOptions(), options);
    }

    void SetMaskUV(unsigned corner, BUVector2 uv)
    {
        HUD2dWndParam params;
        mpAttribute->GetWndParams(&params);
        // The coordinates are stored as u, v pairs: corner 3 sits at indices 6 and 7.
        params.afMaskUVs[2 * corner] = uv.x;
        params.afMaskUVs[2 * corner + 1] = uv.y;
        SetParams(params);
    }

    // Place selects the screen before anything is recorded, Render records, and RunDraws runs the
    // commands and returns the draws. Tests that look at the state between the last two steps make
    // the calls themselves.
    std::vector<HudDraw> DrawAttribute()
    {
        Place(SCREEN_TOP);
        R2::Render(mpAttribute);
        return RunDraws();
    }

    RZTexture* Unloaded()
    {
        RZTexture* texture = MakeTexture(16);
        // Only the loaded flag is taken away; the texture object itself stays, so a check for null
        // alone would still draw it.
        texture->ClearFlags(RZResource::kFlagLoaded);
        return texture;
    }

    // Rows of sprites with the given flags, all at the window's corners.
    void Sprites(std::initializer_list<uint32_t> flags)
    {
        // Two rows: the first sprite alone, then the others.
        const unsigned counts[2] = {1, unsigned(flags.size() - 1)};
        // The list needs at least one entry, since the second row's count is its size less one. A
        // single sprite gives rows of 1 and 0.
        mpAttribute->SetupSprites(2, counts);
        mSprites.clear();
        size_t i = 0;
        for (uint32_t f : flags) {
            const SpriteHandle handle = mpAttribute->CreateSprite(i++ == 0 ? 0 : 1);
            HUDSpriteRecord* s = mpAttribute->GetSprite(handle);
            ASSERT_NE(s, nullptr);
            // A corner is x, y, colour, u, v, with positions as fractions of the window. The
            // corners run around the rectangle, unlike the window quad, which is in strip order
            // with the two bottom corners the other way round.
            s->aCorners[0] = {0, 0, 0xFFFFFFFF, 0, 0};
            s->aCorners[1] = {1, 0, 0xFFFFFFFF, 1, 0};
            s->aCorners[2] = {1, 1, 0xFFFFFFFF, 1, 1};
            s->aCorners[3] = {0, 1, 0xFFFFFFFF, 0, 1};
            s->uiFlags = f;
            // Kept so that a test can change a corner after the sprite was created.
            mSprites.push_back(s);
        }
        ASSERT_EQ(mpAttribute->GetSpriteCount(), flags.size());
    }

    // Collects one of the two coordinate pairs in vertex order; mask picks the second texture
    // unit's pair, so texture and mask can be compared separately.
    static UV Coordinates(const HudDraw& draw, bool mask)
    {
        UV out;
        for (const HudVertex& v : draw.vertices)
            out.push_back(mask ? std::make_pair(v.maskU, v.maskV) : std::make_pair(v.u, v.v));
        return out;
    }

    HUDWindow* mpWindow = nullptr;
    HUD2DWindow* mpAttribute = nullptr;
    std::vector<HUDSpriteRecord*> mSprites;
};

// Default coordinates, in the quad's strip order top-left, top-right,
// bottom-left, bottom-right.
TEST_F(GRRenderHUD2DTest, MirrorBitsSwapTheCoordinatesOfTheTextureAndTheMask)
{
    SetTexture(MakeTexture(16));
    SetMask(MakeTexture(16));
    // Mirroring swaps values between corners and leaves the positions alone: with leftRight the
    // top left corner samples u = 1 and the top right u = 0.
    const UV plain = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const UV leftRight = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    const UV upsideDown = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    const UV both = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    const struct {
        uint32_t flags;
        UV texture, mask;
    } cases[] = {
        {0, plain, plain},
        {HUD2DWindow::kFlipH, leftRight, plain},
        {HUD2DWindow::kFlipV, upsideDown, plain},
        {HUD2DWindow::kFlipH | HUD2DWindow::kFlipV, both, plain},
        {HUD2DWindow::kMaskFlipH, plain, leftRight},
        {HUD2DWindow::kMaskFlipV, plain, upsideDown},
    };
    // The cases set texture and mask switches separately, and both sets are compared each time, so
    // a switch that acts on the wrong one is caught.
    for (const auto& c : cases) {
        SetOptions(c.flags);
        const std::vector<HudDraw> draws = DrawAttribute();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].entry, R2::kEntryMasked);
        EXPECT_EQ(Coordinates(draws[0], false), c.texture) << c.flags;
        EXPECT_EQ(Coordinates(draws[0], true), c.mask) << c.flags;
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// Which draws a 2D attribute makes: the quad needs a loaded texture, the
// sprites a loaded sprite texture and a sprite.
TEST_F(GRRenderHUD2DTest, TheQuadAndTheSpritesAreDrawnOnlyWithTheirTextures)
{
    enum Texture { kNone, kLoaded, kNotLoaded };
    // The quad is a strip of 4 indices and a sprite a pair of triangles with 6. {4, 6} thus also
    // fixes the order: the window's quad first, the sprites over it.
    const struct {
        Texture texture, sprites;
        bool withSprites;
        std::vector<uint32_t> draws; // index counts
    } cases[] = {
        {kNone, kNone, false, {}},        {kNone, kLoaded, true, {6}},      {kNone, kLoaded, false, {}},
        {kLoaded, kNone, true, {4}},      {kLoaded, kLoaded, true, {4, 6}}, {kNotLoaded, kLoaded, true, {6}},
        {kLoaded, kNotLoaded, true, {4}},
    };
    for (const auto& c : cases) {
        const auto make = [&](Texture t) { return t == kNone ? nullptr : t == kLoaded ? MakeTexture(16) : Unloaded(); };
        SetTexture(make(c.texture));
        SetSpriteTexture(make(c.sprites));
        // Sprites live on in the attribute from case to case, so a case without them has to remove
        // them explicitly.
        if (c.withSprites)
            Sprites({HUDSpriteRecord::kDrawn});
        else
            mpAttribute->SetupSprites(0, nullptr);
        // Taken before drawing to show that an attribute with nothing to draw leaves the cached
        // entry point and vertex offset as they were.
        const uint8_t entryBefore = Cache().muiEntryPoint;
        const uint32_t offsetBefore = Cache().mVtxArray.offsets[0];
        std::vector<uint32_t> counts;
        for (const HudDraw& draw : DrawAttribute())
            counts.push_back(draw.record.count);
        EXPECT_EQ(counts, c.draws) << c.texture << c.sprites << c.withSprites;
        if (c.draws.empty()) {
            EXPECT_EQ(Cache().muiEntryPoint, entryBefore);
            EXPECT_EQ(Cache().mVtxArray.offsets[0], offsetBefore);
        }
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRRenderHUD2DTest, OnlySpritesWithAllThreeFlagsAreDrawnSixIndicesEach)
{
    RZTexture* texture = MakeTexture(16);
    SetSpriteTexture(texture);
    // Only 0x7 and 0xF have all three low bits; 0x3, 0x5 and 0x6 lack one each, and the extra bit
    // in 0xF must not matter. The two drawn sprites lie in different rows with others between
    // them.
    Sprites({0x7, 0x3, 0x5, 0x6, 0xF, 0x1, 0x0});
    EXPECT_EQ(R2::CountDrawnSprites(mpAttribute), 2u);
    const std::vector<HudDraw> draws = DrawAttribute();
    ASSERT_EQ(draws.size(), 1u);
    const HudDraw& d = draws[0];
    EXPECT_EQ(d.entry, R2::kEntryTextured);
    EXPECT_TRUE(d.record.index16);
    EXPECT_EQ(d.record.mode, 0u) << "a list of triangles";
    // Two triangles per sprite, 0 1 3 and 1 2 3. The second drawn sprite starts at vertex 4, so
    // the vertices are packed and undrawn sprites take no room.
    EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
    EXPECT_EQ(d.record.textures[0].address, texture->GetTexture(false)->GetPhysicalAddress());
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// A sprite corner at (1, 1) lands on the window's bottom-right corner as
// the window's own quad puts it, shifted and turned; with a mask, (0.5,
// 0.5) samples the middle of the mask's u and v spans.
TEST_F(GRRenderHUD2DTest, SpriteCornersFollowTheWindowAndSampleTheMaskBetweenItsCorners)
{
    HUDWndParam params;
    mpWindow->GetWndParams(&params);
    // Rotation, an off-centre pivot and a depth are set together, so a sprite that skips one of
    // the window's transformations lands away from the expected corner.
    params.fRotation = kPi / 6.0f;
    params.afPivot[0] = 0.25f;
    params.fDepth = 0.5f;
    mpWindow->SetWndParams(&params);
    SetSpriteTexture(MakeTexture(16));
    SetMask(MakeTexture(16));
    // The mask's u runs from corner 0 to corner 1 and its v from corner 0 to corner 3. The middle
    // is therefore (0.2 + 0.6) / 2 = 0.4 and (0.1 + 0.9) / 2 = 0.5; corner 1's v and corner 3's u
    // have no influence.
    SetMaskUV(0, {0.2f, 0.1f});
    SetMaskUV(1, {0.6f, 0.3f});
    SetMaskUV(3, {0.0f, 0.9f});
    Sprites({HUDSpriteRecord::kDrawn});
    // Moves the first corner to the window's middle for the mask check; corners 1 and 2 stay on
    // the window's corners for the position check.
    mSprites[0]->aCorners[0] = {0.5f, 0.5f, 0x11223344, 0.25f, 0.75f};
    Place(SCREEN_TOP);
    // Set before both Render and ConvertAbsPosToProjSpace, so that the sprite and the expected
    // corners are shifted by the same parallax.
    GRRenderHUD::msfParallaxMultiplier = 30.0f;
    R2::Render(mpAttribute);
    BUVector2 corners[4];
    GRRenderHUD::ConvertAbsPosToProjSpace(mpWindow, corners);
    const std::vector<HudDraw> draws = RunDraws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<HudVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(draws[0].entry, R2::kEntryMasked);
    EXPECT_NEAR(v[2].x, corners[2].x, 1e-5f);
    EXPECT_NEAR(v[2].y, corners[2].y, 1e-5f);
    EXPECT_NEAR(v[1].x, corners[1].x, 1e-5f);
    EXPECT_NEAR(v[1].y, corners[1].y, 1e-5f);
    EXPECT_NEAR(v[0].maskU, 0.4f, 1e-6f);
    EXPECT_NEAR(v[0].maskV, 0.5f, 1e-6f);
    // The colour's most significant byte comes first in the vertex: 0x11223344 is read back as 11,
    // 22, 33, 44.
    EXPECT_EQ(std::vector<uint8_t>(v[0].colour, v[0].colour + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.75f);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// After the quad and the sprites with a mask: the units unbound, the mask
// stage passing alpha through, culling, strips and depth as passes expect.
TEST_F(GRRenderHUD2DTest, BothDrawsPutTheStateBack)
{
    SetTexture(MakeTexture(16));
    SetMask(MakeTexture(16));
    SetSpriteTexture(MakeTexture(16));
    SetOptions(HUD2DWindow::kWrap);
    Sprites({HUDSpriteRecord::kDrawn});
    Place(SCREEN_TOP);
    R2::Render(mpAttribute);
    // Looks at the cache straight after Render and before the commands run, so these values are
    // what the next pass would start from.
    const GRCmdCache& c = Cache();
    EXPECT_EQ(c.mTexture.units[0].address, 0u);
    EXPECT_EQ(c.mTexture.type0, kGRTextureTypeDisabled);
    EXPECT_EQ(c.mTexture.units[1].address, 0u);
    EXPECT_FALSE(c.mTexture.unit1Enabled);
    // Stage 1 is the one that applies the mask. It has to be back in its neutral setting, or later
    // draws would still multiply by a mask that is no longer bound.
    EXPECT_EQ(c.mCombiner.stages[1].alphaSources[1], 15);
    EXPECT_EQ(c.mCombiner.stages[1].alphaMode, 0);
    EXPECT_EQ(c.mCommon.cullMode, 1);
    // Sprites are drawn as a list of triangles, mode 0, so the strip mode has to be put back after
    // them.
    EXPECT_EQ(c.mCommon.primitiveMode, 1);
    EXPECT_TRUE(c.mFB.depthTest);
    EXPECT_EQ(c.mFB.depthFunction, 5);
    EXPECT_TRUE(c.mFB.depthWrite);
    const std::vector<HudDraw> draws = RunDraws();
    ASSERT_EQ(draws.size(), 2u);
    // Both draws still had the mask's unit enabled when they were recorded, which shows that the
    // clean-up comes after the last draw and not between the two.
    for (const HudDraw& d : draws) {
        EXPECT_EQ(d.entry, R2::kEntryMasked);
        EXPECT_TRUE(d.record.textures[1].enabled);
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GRRenderHUD2DTest_cpp
