// 2D attributes of HUD windows: textures and their references, options
// rebuilt from the record's bytes, sprite rows and their handles, copies.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "../Resources/RZModelTestFixture.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Resources/RZTexture.h"

namespace HUD2DWindowTest_cpp {

namespace {

using namespace romwriter;

// The three values are consecutive because SetUp finds the textures by adding 0, 1 and 2 to this
// one.
constexpr uint32_t kPicture = 0x7E000001;
constexpr uint32_t kMask = 0x7E000002;
constexpr uint32_t kSprites = 0x7E000003;

// Loads three small textures and installs a HUD manager as the global one. The tests then build
// windows over these textures and compare reference counts before and after.
class HUD2DWindowTest : public RZModelTest {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        // The global only borrows the manager; mHud owns it, so TearDown clears both.
        gpHUDMgrPtr = mHud.get();
        ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kPicture, {4, 4, 1, 0}, false, -1),
                                                       TextureRecord(kMask, {4, 4, 1, 0}, false, -1),
                                                       TextureRecord(kSprites, {4, 4, 1, 0}, false, -1)}));
        for (unsigned i = 0; i < 3; ++i) {
            mahTextures[i] = mpResourceMgr->GetResourceHandleByCRC(CM_RESOURCE_TEXTURE, kPicture + i, false);
            ASSERT_NE(mahTextures[i], kNoResourceHandle);
        }
    }
    void TearDown() override
    {
        mHud.reset();
        gpHUDMgrPtr = nullptr;
        RZModelTest::TearDown();
    }

    // GetRes adds a reference and Release returns the count left after dropping it, so reading the
    // count leaves it unchanged.
    int32_t Refs(ResourceHandle handle) { return RZResourceMgrBC::GetRes(handle, false)->Release(); }

    HUD2dWndParam All() const
    {
        HUD2dWndParam params;
        params.hTexture = mahTextures[0];
        params.hMask = mahTextures[1];
        params.hSpriteTexture = mahTextures[2];
        return params;
    }

    std::unique_ptr<HUDMgrImp> mHud;
    ResourceHandle mahTextures[3] = {};
};

TEST_F(HUD2DWindowTest, TextureReferencesBalance)
{
    // The counts are not zero without a window, so the checks compare against this baseline.
    int32_t before[3];
    for (unsigned i = 0; i < 3; ++i)
        before[i] = Refs(mahTextures[i]);
    {
        HUD2DWindow picture(nullptr, All());
        EXPECT_EQ(Refs(mahTextures[0]), before[0] + 1);
        const HUD2dWndParam all = All();
        // Setting the same handles again must give back the old references as it takes new ones:
        // after two calls the count is still one above the baseline, not three.
        picture.SetWndParams(&all);
        picture.SetWndParams(&all);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(Refs(mahTextures[i]), before[i] + 1) << i;
        HUD2dWndParam out;
        ASSERT_TRUE(picture.GetWndParams(&out));
        EXPECT_EQ(out.hMask, mahTextures[1]);
        EXPECT_EQ(picture.GetMaskTexture(), picture.GetMask()->GetTextureObject());
        EXPECT_FALSE(picture.GetWndParams(nullptr));
        EXPECT_FALSE(picture.SetWndParams(nullptr));
    }
    // The window has gone out of scope here, and its destructor has given back its three
    // references.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Refs(mahTextures[i]), before[i]) << i;

    // 0 and -1 mean none.
    HUD2dWndParam none;
    none.hTexture = 0;
    HUD2DWindow empty(nullptr, none);
    EXPECT_EQ(empty.GetTexture(), nullptr);
    EXPECT_EQ(empty.GetMask(), nullptr);
    HUD2dWndParam out;
    empty.GetWndParams(&out);
    // The 0 that went in reads back as kNoResourceHandle, so both forms of "none" come out as one.
    EXPECT_EQ(out.hTexture, kNoResourceHandle);
}

TEST_F(HUD2DWindowTest, OptionsFollowTheBytes)
{
    // Pairs a byte of the record, by member pointer, with the option bit it turns on.
    struct Case {
        uint8_t HUD2dWndParam::*byte;
        uint32_t option;
    };
    const Case cases[] = {
        {&HUD2dWndParam::ucWrap, HUD2DWindowBC::kWrap},
        {&HUD2dWndParam::ucFlipH, HUD2DWindowBC::kFlipH},
        {&HUD2dWndParam::ucFlipV, HUD2DWindowBC::kFlipV},
        {&HUD2dWndParam::ucMaskFlipH, HUD2DWindowBC::kMaskFlipH},
        {&HUD2dWndParam::ucMaskFlipV, HUD2DWindowBC::kMaskFlipV},
    };
    HUD2DWindow picture(nullptr, HUD2dWndParam());
    for (const Case& c : cases) {
        HUD2dWndParam params;
        // 7 rather than 1 shows that a non-zero byte counts as set; it reads back as 1. The window
        // is shared by the cases, so the exact comparison also fails if the previous case's option
        // stays on.
        params.*c.byte = 7;
        picture.SetWndParams(&params);
        EXPECT_EQ(picture.GetOptions(), c.option);
        HUD2dWndParam out;
        picture.GetWndParams(&out);
        EXPECT_EQ(out.*c.byte, 1);
    }
    const HUD2dWndParam cleared;
    picture.SetWndParams(&cleared);
    EXPECT_EQ(picture.GetOptions(), 0u) << "bytes of 0 clear an earlier option";
}

TEST_F(HUD2DWindowTest, SpriteRows)
{
    HUD2DWindow picture(nullptr, HUD2dWndParam());
    const unsigned counts[] = {2, 3};
    picture.SetupSprites(2, counts);
    EXPECT_EQ(picture.GetSpriteCount(), 5u);
    // A handle has the row in its top byte and the index in the row below it: sprite 2 of row 1 is
    // 0x01000002.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(picture.CreateSprite(1), 1u << 24 | i);
    EXPECT_EQ(picture.CreateSprite(1), HUD2DWindowBC::kNoSprite) << "the row is full";
    EXPECT_EQ(picture.CreateSprite(2), HUD2DWindowBC::kNoSprite) << "no such row";

    // The pointer stays usable across the delete and create below, because the slot is reused in
    // place.
    HUDSpriteRecord* second = picture.GetSprite(1u << 24 | 1);
    ASSERT_NE(second, nullptr);
    // Marks the record so that leftovers would show once the slot is handed out again.
    second->aCorners[2].u = 0.5f;
    second->uiFlags |= 0x4;
    picture.DeleteSprite(1u << 24 | 1);
    // Row 9 does not exist and row 1 has no index 7; both calls must leave the other sprites
    // alone.
    picture.DeleteSprite(9u << 24 | 1);
    picture.DeleteSprite(1u << 24 | 7);
    // Rows were full, so the slot just freed is the only one row 1 can give.
    EXPECT_EQ(picture.CreateSprite(1), 1u << 24 | 1);
    EXPECT_EQ(second->aCorners[2].u, 0.0f) << "its data is zeroed";
    EXPECT_EQ(second->uiFlags, HUDSpriteRecord::kInUse | HUDSpriteRecord::kNew);

    // The rows' records lie one after another after the row table.
    EXPECT_EQ(picture.GetRows()[1].pFirst, picture.GetRows()[0].pFirst + 2);

    // Row 0 still had two free sprites, so a failed create shows that the old rows are gone. A
    // null count table likewise leaves no rows.
    picture.SetupSprites(0, counts);
    EXPECT_EQ(picture.CreateSprite(0), HUD2DWindowBC::kNoSprite);
    picture.SetupSprites(2, nullptr);
    EXPECT_EQ(picture.GetSpriteRows(), 0u);
    EXPECT_EQ(picture.CreateSprite(0), HUD2DWindowBC::kNoSprite);
}

TEST_F(HUD2DWindowTest, CopyGivesRowsAndRecords)
{
    const int32_t before = Refs(mahTextures[0]);
    HUDWindow* source = mHud->CreateWin(HUD_WND_TYPE_2D, HUDWindowBC::kUpperRoot, 0, 0, "s");
    HUD2dWndParam params = All();
    params.ucWrap = 1;
    // The coordinates are u, v pairs, so element 3 is the v of corner 1, read below as
    // GetCoords()[1].y.
    params.afUVs[3] = 0.25f;
    source->Get2DAttribute()->SetWndParams(&params);
    // The empty middle row checks that a row without records keeps its place in the copy.
    const unsigned counts[] = {1, 0, 3};
    source->Get2DAttribute()->SetupSprites(3, counts);
    const SpriteHandle sprite = source->Get2DAttribute()->CreateSprite(2);
    // Gives the record comparison below something other than zeros to find.
    source->Get2DAttribute()->GetSprite(sprite)->aCorners[0].colour = 0x11223344u;

    HUDWindow* copy = mHud->CopyWin(source, HUDWindowBC::kUpperRoot);
    ASSERT_NE(copy->Get2DAttribute(), nullptr);
    const HUD2DWindow& c = *copy->Get2DAttribute();
    EXPECT_EQ(c.GetOptions(), HUD2DWindowBC::kWrap);
    EXPECT_EQ(c.GetCoords()[1].y, 0.25f);
    ASSERT_EQ(c.GetSpriteRows(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(c.GetRows()[i].uiCount, counts[i]);
    // The rows lie in one block, so comparing 1 + 0 + 3 = 4 records from row 0 covers them all.
    EXPECT_EQ(
        std::memcmp(c.GetRows()[0].pFirst, source->Get2DAttribute()->GetRows()[0].pFirst, 4 * sizeof(HUDSpriteRecord)),
        0);
    // Source and copy each hold a reference of their own, so either can be destroyed first.
    EXPECT_EQ(Refs(mahTextures[0]), before + 2);
    mHud->DestroyWin(copy, false);
    mHud->DestroyWin(source, false);
    EXPECT_EQ(Refs(mahTextures[0]), before) << "balanced after create, copy and destroy";
}

} // namespace

} // namespace HUD2DWindowTest_cpp
