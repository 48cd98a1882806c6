// The halo: which visible haloed objects it draws and how, the blur weight
// and intensity bytes, the order of its passes and targets, and the state
// it leaves behind.
#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderHaloPostFX.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Resources/RZGeometry.h"
#include "PostEffectsFixture.h"

namespace GRRenderHaloPostFXTest_cpp {

namespace {

using namespace GRPassState;
using Halo = GRRenderHaloPostFX;
using PostFX = GRRenderPostEffects;

// Both conversions clamp to 0..255 and cut the fraction, but they scale differently: strength is
// full at 1.0, spread at 2.4. So 1.0 gives strength 255 but spread 255 / 2.4 = 106.25, cut to 106.
TEST(GRRenderHaloBytesTest, SpreadAndStrengthBytes)
{
    const struct {
        float value;
        uint32_t spread, strength;
    } cases[] = {{0.8f, 85, 204}, {2.4f, 255, 255}, {5.0f, 255, 255}, {0.0f, 0, 0}, {-1.0f, 0, 0}, {1.0f, 106, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(Halo::SpreadByte(c.value), c.spread) << c.value;
        EXPECT_EQ(Halo::StrengthByte(c.value), c.strength) << c.value;
    }
}

// Builds a camera, one loaded geometry and haloed objects sharing it, and swaps the object draw
// for a recorder. Objects therefore show up in mCalls while Render records, and the full-screen
// passes show up later in the list that Run returns.
class GRRenderHaloPostFXTest : public PostEffectsTest {
protected:
    static constexpr uint16_t kCamBit = 0x2;
    static constexpr uint16_t kRenderMask = 0x1;

    void SetUp() override
    {
        PostEffectsTest::SetUp();
        mGeometry = std::make_unique<HeldGeometry>();
        mGeometry->r.SetFlags(RZResource::kFlagLoaded | RZResourceDiscardable::kFlagDataInMemory);
        mGeomInfo.geometry = &mGeometry->r;
        mGeomInfo.pending = 0;
        // A count above zero lets a case put an instance one change behind without wrapping below
        // zero.
        mGeomInfo.changeCount = 3;
        mSource.geomInfos = &mGeomInfo;
        mSource.geomCount = 1;
        mCamera->muiClipCamHandle = gpGraphicsMgrPtr->GetClippingMgr().AllocClipCam();
        // Visibility is a match of bits: this mask meets the muiVisibleCamMask of an object's clip
        // entry, and a test hides an object by zeroing the entry's side.
        gpGraphicsMgrPtr->GetClippingMgr().GetClipCam(mCamera->muiClipCamHandle)->muiCamMask = kCamBit;
        mCamera->muiRenderCamMask = kRenderMask;
        mCamera->mfFov = 1.0f;
        // The first value is the intensity and the second the spread, so the defaults give bytes
        // 127 (0.5 x 255 = 127.5, cut) and 85.
        mCamera->mpOwner->halo.values[0] = 0.5f;
        mCamera->mpOwner->halo.values[1] = 0.8f;
        spCalls = &mCalls;
        // The lambda captures nothing so that it can serve as a plain function, which is why it
        // reaches the call list through the static spCalls. It copies the framebuffer state at the
        // moment of the call, as later passes change the cache.
        GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned lod, GRCamera*, float, unsigned mask,
                                             unsigned path) {
            spCalls->push_back({object, lod, mask, path, Cache().mFB});
        };
    }

    void TearDown() override
    {
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        // The graphics manager must let go of an object before it is destroyed. The borrowed clip
        // entry and source info are cleared too, because the fixture owns them and the object must
        // not be destroyed still holding them.
        for (auto& held : mObjects3d) {
            gpGraphicsMgrPtr->RemoveHaloedObj(&held->o);
            held->o.clipSphere.mpEntry = nullptr;
            held->o.sourceInfo = nullptr;
        }
        mObjects3d.clear();
        mSource.geomInfos = nullptr;
        mSource.geomCount = 0;
        mGeometry.reset();
        gpGraphicsMgrPtr->GetClippingMgr().FreeClipCam(mCamera->muiClipCamHandle);
        PostEffectsTest::TearDown();
    }

    // A haloed object the camera sees whole, drawable unless changed.
    GO3dObj* Haloed(bool caster, float strength = 1.0f)
    {
        GO3dObj* object = &mObjects3d.emplace_back(std::make_unique<HeldObject>())->o;
        object->flags |= GOGameObj::kFlagsFullyActive;
        // An entry with the render mask, the visible bit and no occluded bit counts as wholly in
        // view; tests switch an object off by changing one of these masks through GetEntry.
        GRClipEntrySphereObj& entry = mEntries.emplace_back();
        entry.mSphere = BUSphere(BUVector3(0, 0, 5), 1.0f);
        entry.muiRenderCamMask = kRenderMask;
        entry.muiVisibleCamMask = kCamBit;
        entry.muiOccludedCamMask = 0;
        object->clipSphere.mpEntry = &entry;
        object->sourceInfo = &mSource;
        // A hider keeps the listed bits but loses the shown ones. It still joins the manager's
        // list below, so Render finds it and can let it cut into the halo of others.
        object->haloFlags = caster ? GO3dObjBC::kHaloShown : GO3dObjBC::kHaloListed & ~GO3dObjBC::kHaloShown;
        object->haloStrength = strength;
        // Every recorded draw is expected to use this level, which shows that the halo reuses the
        // last one chosen.
        object->lastLod = 2;
        gpGraphicsMgrPtr->AddHaloedObj(object);
        return object;
    }

    struct Call {
        GO3dObj* object;
        unsigned lod, mask, path;
        GRFrameBufferState fb;
    };
    std::vector<Call> mCalls;
    static inline std::vector<Call>* spCalls = nullptr;

    // Made with the global allocator: geometries have a pool of their own.
    struct HeldGeometry {
        RZGeometry r{0};
    };
    std::unique_ptr<HeldGeometry> mGeometry;
    GO3dObjGeomInfo mGeomInfo;
    GO3dObjSourceInfo mSource;
    // Made with the global allocator: 3D objects have a pool of their own.
    struct HeldObject {
        GO3dObj o{0};
    };
    // Held by pointer, so an object keeps its address when the vector grows; the manager and the
    // tests hold on to that address.
    std::vector<std::unique_ptr<HeldObject>> mObjects3d;
    // A deque does not move its elements when it grows at the end, so the mpEntry pointers of
    // earlier objects stay valid. A vector could leave them dangling.
    std::deque<GRClipEntrySphereObj> mEntries;
};

// Each case applies one change to a fresh copy, so no change carries over into the next. The last
// check alters the shared geometry itself and therefore has to come at the end.
TEST_F(GRRenderHaloPostFXTest, DrawableObjectsAreActiveLoadedCurrentAndInTheCamerasMask)
{
    GO3dObj* object = Haloed(true);
    GO3dObjGeomInstanceInfo instanceInfo;
    const struct {
        const char* what;
        void (*change)(GO3dObj&, GO3dObjGeomInfo&, GO3dObjGeomInstanceInfo&);
        bool drawable;
    } cases[] = {
        {"as built", [](GO3dObj&, GO3dObjGeomInfo&, GO3dObjGeomInstanceInfo&) {}, true},
        {"killed", [](GO3dObj& o, GO3dObjGeomInfo&, GO3dObjGeomInstanceInfo&) { o.flags |= GOGameObj::kFlagKilled; },
         false},
        {"out of range", [](GO3dObj& o, GO3dObjGeomInfo&, GO3dObjGeomInstanceInfo&) { o.flags &= ~GOGameObj::kFlagInRange; },
         false},
        {"geometry changed", [](GO3dObj&, GO3dObjGeomInfo& g, GO3dObjGeomInstanceInfo&) { g.pending = 1; }, false},
        {"no geometry", [](GO3dObj&, GO3dObjGeomInfo& g, GO3dObjGeomInstanceInfo&) { g.geometry = nullptr; }, false},
        {"other render mask",
         [](GO3dObj& o, GO3dObjGeomInfo&, GO3dObjGeomInstanceInfo&) { o.clipSphere.GetEntry()->muiRenderCamMask = 4; },
         false},
        {"instance that has seen the change",
         [](GO3dObj& o, GO3dObjGeomInfo& g, GO3dObjGeomInstanceInfo& i) {
             o.flags3d |= GO3dObjBC::kFlags3dInstance;
             // The pending mark rules out a plain object, yet an instance goes by its own count:
             // having seen change 3 of 3, it is drawable all the same.
             g.pending = 1;
             i.seenChangeCount = g.changeCount;
             o.geomInstanceInfos = &i;
         },
         true},
        {"instance behind the change",
         [](GO3dObj& o, GO3dObjGeomInfo& g, GO3dObjGeomInstanceInfo& i) {
             o.flags3d |= GO3dObjBC::kFlags3dInstance;
             // Here nothing is pending, but the instance has seen change 2 while the geometry is
             // at 3, and that alone makes it undrawable.
             i.seenChangeCount = uint16_t(g.changeCount - 1);
             o.geomInstanceInfos = &i;
         },
         false},
    };
    for (const auto& c : cases) {
        GO3dObj copy(0);
        copy.flags = object->flags;
        copy.sourceInfo = object->sourceInfo;
        GRClipEntrySphereObj entry = *object->clipSphere.GetEntry();
        copy.clipSphere.mpEntry = &entry;
        GO3dObjGeomInfo geometry = mGeomInfo;
        // The copy shares mSource with the original, so the source is pointed at the local
        // geometry info for this one check and set back right after it.
        mSource.geomInfos = &geometry;
        c.change(copy, geometry, instanceInfo);
        EXPECT_EQ(Halo::IsDrawable(copy, *mCamera), c.drawable) << c.what;
        mSource.geomInfos = &mGeomInfo;
        // Locals are destroyed in reverse order, so the entry goes before the copy. Clearing the
        // pointers keeps the copy's destructor from meeting an entry that is already gone.
        copy.clipSphere.mpEntry = nullptr;
        copy.sourceInfo = nullptr;
        copy.geomInstanceInfos = nullptr;
    }
    mGeometry->r.ClearFlags(RZResource::kFlagLoaded);
    EXPECT_FALSE(Halo::IsDrawable(*object, *mCamera)) << "geometry not loaded";
}

// A hider alone has no halo to cut into, and the one caster is outside the camera's view. Render
// must then leave before it writes a command, draws an object or takes work buffer memory.
TEST_F(GRRenderHaloPostFXTest, WithOnlyHidersInViewNothingIsDrawn)
{
    Haloed(false);
    Haloed(true)->clipSphere.GetEntry()->muiVisibleCamMask = 0;
    // State still waiting from the set-up would otherwise be written during Render and be mistaken
    // for its output.
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    EXPECT_FALSE(Writes([&] { Halo().Render(mCamera, mCamera->mpOwner->halo); }));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), 0u);
}

TEST_F(GRRenderHaloPostFXTest, CastersLeaveTheirStrengthAndHidersCutTheHaloOut)
{
    GO3dObj* hider = Haloed(false);
    GO3dObj* strong = Haloed(true, 1.0f);
    GO3dObj* weak = Haloed(true, 0.25f);
    Halo().Render(mCamera, mCamera->mpOwner->halo);
    ASSERT_EQ(mCalls.size(), 5u);
    // Casters are drawn first to leave their strength. Then the whole list, casters included, is
    // drawn in the order it was added to blank out the objects' own area, so the halo remains just
    // around them.
    const GO3dObj* order[5] = {strong, weak, hider, strong, weak};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mCalls[i].object, order[i]) << i;
        EXPECT_EQ(mCalls[i].lod, 2u) << i;
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(mCalls[i].path, Halo::kCasterPath);
        EXPECT_EQ(mCalls[i].mask, 0x4038u);
        EXPECT_EQ(mCalls[i].fb.colorAddress, PostFX::smuiRTAddr) << "into F";
        EXPECT_EQ(mCalls[i].fb.colorMask, kColorMaskRGBA);
        EXPECT_EQ(mCalls[i].fb.srcAlpha, kFactorZero);
        EXPECT_EQ(mCalls[i].fb.dstAlpha, kFactorOneMinusConstAlpha);
    }
    EXPECT_EQ(mCalls[0].fb.blendColor, 255u);
    // Strength 0.25 x 255 is 63.75, cut to 63. With a source factor of zero, the draw scales the
    // alpha already in F by one minus this constant.
    EXPECT_EQ(mCalls[1].fb.blendColor, 63u);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(mCalls[i].path, Halo::kHiderPath);
        EXPECT_EQ(mCalls[i].mask, 0x8038u);
        // Both alpha factors are zero, so a hider writes alpha 0 wherever it covers F, and the
        // mask leaves the colour untouched.
        EXPECT_EQ(mCalls[i].fb.colorMask, kColorMaskAlpha);
        EXPECT_EQ(mCalls[i].fb.srcAlpha, kFactorZero);
        EXPECT_EQ(mCalls[i].fb.dstAlpha, kFactorZero);
    }

    const std::vector<Draw> draws = Run();
    ASSERT_EQ(draws.size(), 8u) << "two clears, downsample, three blurs, upsample, final blend";
    // The three targets lie back to back: F at full size with 4 bytes a pixel, then A and B at
    // half the width and half the height. Being adjacent, A and B can be cleared as one target of
    // height kH.
    const uint32_t f = PostFX::smuiRTAddr, a = f + kW * kH * 4, b = a + (kW / 2) * (kH / 2) * 4;
    const uint32_t targets[8] = {a, f, a, b, a, b, f, MainAddress()};
    // A zero marks a clear, which reads no texture. The blurs swap A and B, and since there are
    // three of them the result ends in B, where the upsample picks it up.
    const uint32_t sources[8] = {0, 0, f, a, b, a, b, f};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(draws[i].record.colorAddress, targets[i]) << i;
        if (sources[i] != 0) {
            EXPECT_EQ(draws[i].record.textures[0].address, sources[i]) << i;
        }
    }
    EXPECT_TRUE(draws[0].record.clear);
    EXPECT_EQ(draws[0].record.viewportHeight, kH) << "A and B together";
    // The downsample sums what the casters left in F's alpha.
    EXPECT_EQ(draws[2].record.combiners[0].operands >> 12 & 7, 1u);
    EXPECT_EQ(draws[2].record.combiners[2].modes, Modes(8));
    EXPECT_EQ(draws[2].record.combiners[1].constant, 0x55555555u) << "spread 0.8: a plain three-tap average";
    EXPECT_EQ(draws[2].record.textures[1].width, kW);
    // The downsample used operand 1 to read F's alpha. The blurs use 0, so that conversion happens
    // once and is not repeated on every swap.
    EXPECT_EQ(draws[3].record.combiners[0].operands >> 12 & 7, 0u);
    EXPECT_EQ(draws[3].record.textures[2].width, kW / 2);
    // A and B are half size, so one texel is 2 / kH or 2 / kW. The first blur steps along one axis
    // and the second along the other.
    EXPECT_EQ(draws[3].rows[89], (std::vector<float>{0, 2.0f / kH, 0, 0}));
    EXPECT_EQ(draws[4].rows[89], (std::vector<float>{2.0f / kW, 0, 0, 0}));
    EXPECT_FALSE(draws[6].record.textures[1].enabled) << "the upsample reads B alone";
    const host::DrawRecord& final = draws[7].record;
    EXPECT_EQ(final.combiners[0].constant >> 24, 127u) << "intensity 0.5";
    EXPECT_EQ(final.combiners[0].sources, Sources(0xFF3, 0xFE3));
    EXPECT_EQ(final.viewportX, 16u);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), 0u);
}

TEST_F(GRRenderHaloPostFXTest, IntensityIsClampedToOneAndZeroAddsNothing)
{
    Haloed(true);
    // The runs are recorded one after the other with eight draws each, so the final blends are
    // draws 7 and 15. Zero intensity does not skip the passes; it just blends with a constant of
    // 0.
    for (float intensity : {2.0f, 0.0f}) {
        mCamera->mpOwner->halo.values[0] = intensity;
        Halo().Render(mCamera, mCamera->mpOwner->halo);
    }
    const std::vector<Draw> draws = Run();
    ASSERT_EQ(draws.size(), 16u);
    EXPECT_EQ(draws[7].record.combiners[0].constant >> 24, 255u);
    EXPECT_EQ(draws[15].record.combiners[0].constant >> 24, 0u);
}

TEST_F(GRRenderHaloPostFXTest, AfterwardsTheStateIsWhatTheNextPassExpects)
{
    Haloed(true);
    GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
    // This has to be a copy: Cache() is the live state, which Render changes, and a reference
    // would compare the state with itself.
    const GRCmdCache before = Cache();
    Halo().Render(mCamera, mCamera->mpOwner->halo);
    const GRCmdCache& after = Cache();
    // The later combiner stages must come back byte for byte. Stage 0 is left out because it ends
    // on a fixed setting, replace with the constant, whatever it held before.
    EXPECT_EQ(std::memcmp(&after.mCombiner.stages[1], &before.mCombiner.stages[1],
                          sizeof(GRCombinerStage) * (kGRCombinerStages - 1)),
              0);
    EXPECT_EQ(after.mCombiner.stages[0].rgbSources[0], kSrcConstant);
    EXPECT_EQ(after.mCombiner.stages[0].rgbMode, kModeReplace);
    EXPECT_EQ(after.mFB.colorAddress, before.mFB.colorAddress);
    EXPECT_EQ(after.mFB.width, before.mFB.width);
    EXPECT_EQ(after.mFB.height, before.mFB.height);
    EXPECT_EQ(after.mFB.colorMask, before.mFB.colorMask);
    EXPECT_EQ(after.mFB.depthTest, before.mFB.depthTest);
    EXPECT_EQ(after.mFB.depthWrite, before.mFB.depthWrite);
    EXPECT_EQ(after.mFB.depthFunction, before.mFB.depthFunction);
    EXPECT_EQ(after.mFB.srcRgb, before.mFB.srcRgb);
    EXPECT_EQ(after.mFB.dstRgb, before.mFB.dstRgb);
    EXPECT_EQ(after.mFB.srcAlpha, before.mFB.srcAlpha);
    EXPECT_EQ(after.mFB.dstAlpha, before.mFB.dstAlpha);
    EXPECT_EQ(after.mFB.combinerColorUpdate, before.mFB.combinerColorUpdate);
    ExpectTexturesAtDefault(after.mTexture);
}

} // namespace

} // namespace GRRenderHaloPostFXTest_cpp
