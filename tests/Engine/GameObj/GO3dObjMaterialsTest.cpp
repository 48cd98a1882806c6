// The per-material side of 3D objects (runtime infos, material animations
// by index and by name, texts), their motion trails and their projected
// shadows (parameters, clip entry, LOD fades, groups).
#include <cmath>
#include <limits>
#include <memory>

#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "GO3dObjRenderFixture.h"

namespace GO3dObjMaterialsTest_cpp {

namespace {

using namespace romwriter;

// Base of the model numbers. Loaded adds its LOD count (0x30DF for one, 0x30E1 for three) and the
// update test adds 10, so differently built models get different numbers.
constexpr uint32_t kModel = 0x30DE;
// Materials 1 and 2 share this name; only 2 and 3 have animations.
constexpr uint32_t kShared = 0x3A71;
constexpr uint32_t kAnimA = 0xA11;
constexpr uint32_t kAnimB = 0xA12;
constexpr uint32_t kAnimC = 0xA13;

// One scalar channel with keys at 0 and at length makes the duration equal to length. That is how
// the tests tell animation 0 (2 s) from animation 1 (4 s).
MaterialAnimDesc Animation(float length)
{
    MaterialAnimDesc animation;
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_SCALAR_A;
    channel.keys = {{0.0f, 0, {0}}, {length, 0, {0}}};
    animation.channels = {channel};
    return animation;
}

// Four materials: 0 plain, 1 and 2 named kShared, 3 flagged to need a
// runtime info; 2 has animations kAnimA and kAnimB, 3 kAnimA and kAnimC.
Geometry Materials(unsigned lods = 1)
{
    Geometry geometry;
    geometry.sphere = {0.0f, 0.0f, 0.0f, 2.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        MaterialDesc material;
        material.key = 0xB0 + i;
        if (i == 3)
            material.secondFlags = GO3dObjImp::kMaterialRuntimeInfo;
        if (i >= 2) {
            material.animations = {Animation(2.0f), Animation(4.0f)};
            // The index maps an animation's name to its position in animations: kAnimB is position
            // 1 in material 2, while material 3 has no entry for it.
            material.index = i == 2 ? NameEntries{{kAnimA, 0}, {kAnimB, 1}} : NameEntries{{kAnimA, 0}, {kAnimC, 1}};
        }
        geometry.materials.push_back(MaterialChunk(material));
    }
    // Pairs of name and material index. Of the two kShared entries material 1 comes first, which
    // decides what the by-name calls see.
    geometry.materialNames = {{0x3A70, 0}, {kShared, 1}, {kShared, 2}, {0x3A73, 3}};
    for (unsigned i = 0; i < lods; ++i) {
        GeomLOD lod;
        lod.index = i;
        geometry.lods.push_back(lod);
    }
    return geometry;
}

class GO3dObjMaterialsTest : public GO3dObjRenderTestBase {
protected:
    void SetUp() override
    {
        GO3dObjRenderTestBase::SetUp();
        mClipping = std::make_unique<GRClippingMgrImp>();
        gpClippingMgrPtr = mClipping.get();
    }

    void TearDown() override
    {
        // The base is torn down while the manager still exists. Only then is the global cleared,
        // before the manager is deleted, so the pointer never outlives its target.
        GO3dObjRenderTestBase::TearDown();
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
    }

    GO3dObj* Loaded(unsigned lods = 1) { return Object(LoadedModel(kModel + lods, Materials(lods))); }

    std::unique_ptr<GRClippingMgrImp> mClipping;
};

TEST_F(GO3dObjMaterialsTest, MaterialInfosAreMadeOnFirstUseForValidLoadedMaterialsOnly)
{
    GO3dObj* object = Loaded();
    // Asking for a record is what creates it. Later tests use the same call to reach a material's
    // player, and it may then return a record without one.
    GeomMaterialInfo* info = object->GetMaterialInfo(1, 0, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->enabled, 1);
    // A new record's swapIndex starts as the material's own index.
    EXPECT_EQ(info->swapIndex, 1);
    EXPECT_EQ(object->GetMaterialInfo(1, 0, false), info) << "made once";
    EXPECT_EQ(object->GetMaterialInfo(3, 0, false)->enabled, 0) << "flagged material starts disabled";
    EXPECT_EQ(object->GetMaterialInfo(4, 0, false), nullptr) << "past the materials";
    EXPECT_EQ(object->GetMaterialInfo(0xFFFF, 0, false), nullptr);
    EXPECT_EQ(object->GetMaterialInfo(0, 1, false), nullptr) << "no such slot";

    // Material 0 has no record yet, so it shows that making one is refused without loaded data.
    // Material 1 has one, and finding it does not depend on the flag.
    object->sourceInfo->geomInfos[0].geometry->ClearFlags(RZResource::kFlagLoaded);
    EXPECT_EQ(object->GetMaterialInfo(0, 0, false), nullptr) << "not made while unloaded";
    EXPECT_EQ(object->GetMaterialInfo(1, 0, false), info) << "an existing one is still found";
}

TEST_F(GO3dObjMaterialsTest, AnimationCallsNeedOwnLoadedDataAndAValidIndex)
{
    GO3dObj* object = Loaded();
    GO3dObj* instance = Instance(object);
    struct Case {
        const char* name;
        GO3dObj* object;
        unsigned material;
        bool loaded;
        float time;
        unsigned count;
    };
    // The first argument packs two indices: the material in the upper 16 bits, the animation in
    // the lower. 2 << 16 | 1 is animation 1 of material 2, which is 4 s long.
    object->MaterialAnimPlay(2 << 16 | 1, 0, kNoGameObjHandle, nullptr, 0);
    object->MaterialAnimSetTime(2, 1.5f, 0);
    // The unloaded case has to stay last: it clears the flag on the one geometry, which is set
    // again only after the loop.
    const Case cases[] = {
        {"own, loaded", object, 2, true, 1.5f, 2},
        {"instance", instance, 2, true, 0.0f, 0},
        {"bad index", object, 9, true, 0.0f, 0},
        {"unloaded: only the count", object, 2, false, 0.0f, 2},
    };
    RZGeometry* geometry = object->sourceInfo->geomInfos[0].geometry;
    for (const Case& c : cases) {
        if (!c.loaded)
            geometry->ClearFlags(RZResource::kFlagLoaded);
        EXPECT_FLOAT_EQ(c.object->MaterialAnimGetTime(c.material, 0), c.time) << c.name;
        EXPECT_EQ(c.object->MaterialAnimGetCount(c.material, 0), c.count) << c.name;
        // A time above 0 marks the one case that can read a player, so the same column also
        // selects the expected duration.
        EXPECT_FLOAT_EQ(c.object->MaterialAnimGetDuration(c.material, 0), c.time > 0 ? 4.0f : 0.0f) << c.name;
    }
    geometry->SetFlags(RZResource::kFlagLoaded);
    // Nothing has touched material 0 so far, so a record in the source's slot could only come from
    // this call.
    instance->MaterialAnimPlay(0 << 16 | 0, 0, kNoGameObjHandle, nullptr, 0);
    EXPECT_EQ(object->sourceInfo->geomInfos[0].materialInfos[0], nullptr) << "an instance plays nothing";
}

TEST_F(GO3dObjMaterialsTest, PlayerStateFollowsTheIndexCalls)
{
    GO3dObj* object = Loaded();
    // Without a player the value is dropped, not kept for later: the player that MaterialAnimPlay
    // makes below starts at speed 1, not 3.
    object->MaterialAnimSetSpeedScale(2, 3.0f, 0);
    EXPECT_FLOAT_EQ(object->MaterialAnimGetSpeedScale(2, 0), 0.0f) << "no player yet";
    object->MaterialAnimPlay(2 << 16 | 0, ANMaterialAnim::kPlayLoop | ANMaterialAnim::kPlayEndMessage, 0x1234, nullptr, 0);
    const ANMaterialAnim* player = object->GetMaterialInfo(2, 0, false)->animPlayer;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlaying(), 2u << 16);
    EXPECT_FLOAT_EQ(player->GetSpeed(), 1.0f);
    object->MaterialAnimSetSpeedScale(2, 3.0f, 0);
    EXPECT_FLOAT_EQ(object->MaterialAnimGetSpeedScale(2, 0), 3.0f);
    object->MaterialAnimPause(2, true, 0);
    EXPECT_NE(player->GetFlags() & ANMaterialAnim::kFlagPaused, 0u);
    object->MaterialAnimPause(2, false, 0);
    EXPECT_EQ(player->GetFlags() & ANMaterialAnim::kFlagPaused, 0u);
    object->MaterialAnimSetTime(2, 0.75f, 0);
    // Besides storing the time, the call leaves a request for one evaluation in the flags.
    EXPECT_NE(player->GetFlags() & ANMaterialAnim::kFlagEvaluateOnce, 0u);
    EXPECT_FLOAT_EQ(object->MaterialAnimGetTime(2, 0), 0.75f);
    EXPECT_FLOAT_EQ(object->MaterialAnimGetDuration(2, 0), 2.0f);

    // Stopping keeps the player object, so the pointer stays usable. With no current animation the
    // duration reads 0, although the animation itself is 2 s long.
    object->MaterialAnimStop(2, 0);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FLOAT_EQ(object->MaterialAnimGetDuration(2, 0), 0.0f) << "no current animation";
}

TEST_F(GO3dObjMaterialsTest, ByNameStopReachesEveryPlayerWhilePauseStopsAtTheFirstWithout)
{
    GO3dObj* object = Loaded();
    // Material 1 (first of the name) has no player, material 2 has one.
    object->MaterialAnimPlay(2 << 16 | 0, 0, kNoGameObjHandle, nullptr, 0);
    const ANMaterialAnim* player = object->GetMaterialInfo(2, 0, false)->animPlayer;
    // Pause and set-time go through the materials of the name in order and end at the first
    // without a player. Material 1 comes first, so material 2 is neither paused nor moved from
    // time 0.
    object->MaterialAnimPauseByCRC(kShared, true, 0);
    EXPECT_EQ(player->GetFlags() & ANMaterialAnim::kFlagPaused, 0u) << "stopped at material 1";
    object->MaterialAnimSetTimeByCRC(kShared, 1.0f, 0);
    EXPECT_FLOAT_EQ(player->GetTime(), 0.0f);
    // Stop passes over a material without a player and carries on with the next.
    object->MaterialAnimStopByCRC(kShared, 0);
    EXPECT_FALSE(player->IsPlaying()) << "stop goes past material 1";
    EXPECT_EQ(object->GetMaterialInfo(1, 0, false)->animPlayer, nullptr) << "stop makes no player";
}

TEST_F(GO3dObjMaterialsTest, ByNamePlayStartsTheNamedAnimationWhereverAMaterialHasIt)
{
    GO3dObj* object = Loaded();
    // The animation's name is looked up in each material. Material 1 has none and is passed over;
    // in material 2 kAnimB is position 1, so the player reports 2 << 16 | 1.
    object->MaterialAnimPlayByCRC(kShared, kAnimB, 0, kNoGameObjHandle, nullptr, 0);
    EXPECT_EQ(object->GetMaterialInfo(1, 0, false)->animPlayer, nullptr) << "material 1 has no such animation";
    const ANMaterialAnim* player = object->GetMaterialInfo(2, 0, false)->animPlayer;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlaying(), 2u << 16 | 1);
    // The by-name getters answer for the first material of the name alone: 0 here, although
    // material 2 is playing a 4 s animation.
    EXPECT_FLOAT_EQ(object->MaterialAnimGetDurationByCRC(kShared, 0), 0.0f) << "getters read material 1";
    EXPECT_EQ(object->MaterialAnimGetCountByCRC(kShared, 0), 0u);
    EXPECT_EQ(object->MaterialAnimGetCountByCRC(0x3A73, 0), 2u);
    EXPECT_EQ(object->MaterialAnimGetCountByCRC(0xDEAD, 0), 0u) << "no material of that name";
}

// Material 0 plain, 1 with an animation started on load (looping), 2 with
// one that waits to be played, 3 flagged as animated without animations.
Geometry UpdatedMaterials()
{
    // Keeps the sphere, names and LOD of Materials and replaces only the material chunks.
    Geometry geometry = Materials();
    std::vector<MaterialDesc> materials(4);
    for (uint32_t i = 0; i < 4; ++i)
        materials[i].key = 0xC0 + i;
    materials[1].animations = {Animation(4.0f)};
    // This value makes the animation start on load. Material 2 has an animation of the same length
    // but keeps the default value, so it waits for a play call.
    materials[1].animations[0].value = GRMaterialAnimation::kValueLoop;
    materials[1].index = {{kAnimA, 0}};
    materials[2].animations = {Animation(4.0f)};
    materials[2].index = {{kAnimB, 0}};
    // The flag alone puts a material into the slot's animated list, even with nothing to play.
    materials[3].flags = GO3dObjBC::kMaterialAnimated;
    geometry.materials.clear();
    for (const MaterialDesc& material : materials)
        geometry.materials.push_back(MaterialChunk(material));
    return geometry;
}

TEST_F(GO3dObjMaterialsTest, UpdatesAdvanceThePlayersOfAnimatedMaterials)
{
    GO3dObj* object = Object(LoadedModel(kModel + 10, UpdatedMaterials()));
    GO3dObj* instance = Instance(object);
    object->Update(0.5f);
    const GO3dObjGeomInfo& slot = object->sourceInfo->geomInfos[0];
    ASSERT_EQ(slot.animatedMaterialCount, 3u);
    // Materials 1 and 2 are listed for their animations and 3 for its flag; material 0 has
    // neither.
    EXPECT_EQ(std::vector<uint16_t>(slot.animatedMaterials, slot.animatedMaterials + 3),
              (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(object->MaterialAnimGetTime(1, 0), 0.5f) << "started when its model loaded";
    EXPECT_EQ(object->GetMaterialInfo(2, 0, false)->animPlayer, nullptr) << "waits to be played";

    // Started after the first update, material 2 misses the first 0.5 s and ends at 0.25, while
    // material 1 reaches 0.5 + 0.25 = 0.75. The instance's 1 s would show in these sums if it
    // counted.
    object->MaterialAnimPlay(2 << 16, 0, kNoGameObjHandle, nullptr, 0);
    object->Update(0.25f);
    instance->Update(1.0f); // an instance's materials are its source's: it advances nothing
    EXPECT_FLOAT_EQ(object->MaterialAnimGetTime(1, 0), 0.75f);
    EXPECT_FLOAT_EQ(object->MaterialAnimGetTime(2, 0), 0.25f);

    // A model that is no longer loaded stops the running players.
    object->sourceInfo->geomInfos[0].geometry->ClearFlags(RZResource::kFlagLoaded);
    object->Update(0.25f);
    // Existing records can still be fetched from an unloaded geometry, so both players remain
    // readable. They are disabled, not deleted.
    for (unsigned material : {1u, 2u}) {
        const ANMaterialAnim* player = object->GetMaterialInfo(material, 0, false)->animPlayer;
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetFlags() & ANMaterialAnim::kFlagEnabled, 0u) << material;
    }
}

TEST_F(GO3dObjMaterialsTest, GetTextCopiesWhatFitsAndNeverUnderflows)
{
    GO3dObj* object = Loaded();
    object->SetFormatedText(1, u"ABCDEF");
    // max counts the closing zero: 4 leaves room for three characters, 1 for the zero alone. At 0
    // an unsigned max - 1 would wrap to a huge count, so nothing may be written.
    struct Case {
        const char* name;
        unsigned material;
        unsigned max;
        std::u16string out;
    };
    const Case cases[] = {
        {"max 4: three characters", 1, 4, u"ABC"},
        {"room for all", 1, 32, u"ABCDEF"},
        {"max 1: just the zero", 1, 1, u""},
        {"max 0: nothing written", 1, 0, u"######"},
        {"no text record", 0, 8, u"######"},
        {"bad material", 77, 8, u"######"},
    };
    for (const Case& c : cases) {
        char16_t out[40];
        std::fill(std::begin(out), std::end(out), u'#');
        // The zero after six marks makes an untouched buffer read as ######. ABCDEF is also six
        // long, so its own zero lands on the same place.
        out[6] = 0;
        object->GetText(c.material, out, c.max);
        EXPECT_EQ(std::u16string(out), c.out) << c.name;
    }
    object->SetFormatedText(1, u"");
    // Material 1 still has its text record, so unlike material 0 it does write: the closing zero
    // replaces the first mark.
    char16_t out[4] = {u'#', u'#', 0, 0};
    object->GetText(1, out, 4);
    EXPECT_EQ(out[0], 0) << "an empty text gives an empty string";

    object->SetFormatedText(99, u"X");
    // Both start at 1, so a 0 proves that the call wrote them.
    float width = 1.0f;
    float height = 1.0f;
    object->GetTextStringDimensions(1, nullptr, width, height);
    EXPECT_EQ(width, 0.0f) << "material without a text style";
    EXPECT_EQ(height, 0.0f);
}

TEST_F(GO3dObjMaterialsTest, ShadowParametersAreNormalised)
{
    struct Case {
        const char* name;
        float radius;
        float fadeStart;
        float distance;
        uint8_t lod;
        float wantRadius;
        float wantFadeStart;
        uint8_t wantLod;
    };
    // A fade start at or past the shadow distance is pulled back to 99 % of it: 8 * 0.99 = 7.92. A
    // radius of 0 or less becomes 1. The model has LODs 0 to 2, so 2 is kept and 7 is stored as
    // 15.
    const Case cases[] = {
        {"as given", 2.0f, 5.0f, 8.0f, 1, 2.0f, 5.0f, 1},
        {"fade start past the distance", 2.0f, 10.0f, 8.0f, 1, 2.0f, 7.92f, 1},
        {"fade start at the distance", 2.0f, 8.0f, 8.0f, 1, 2.0f, 7.92f, 1},
        {"LOD past the model's", 2.0f, 5.0f, 8.0f, 7, 2.0f, 5.0f, 15},
        {"zero radius", 0.0f, 5.0f, 8.0f, 2, 1.0f, 5.0f, 2},
        {"negative radius", -3.0f, 5.0f, 8.0f, 2, 1.0f, 5.0f, 2},
    };
    GO3dObj* object = Loaded(3);
    for (const Case& c : cases) {
        GOShadowSourceParams params;
        params.values[GOShadowSourceParams::kValueBoxRadius] = c.radius;
        params.values[GOShadowSourceParams::kValueFadeStart] = c.fadeStart;
        params.values[GOShadowSourceParams::kValueShadowDistance] = c.distance;
        params.lod = c.lod;
        object->SetShadowSourceParams(params);
        const GOShadowSourceParams& stored = object->sourceInfo->shadowParams;
        EXPECT_FLOAT_EQ(stored.values[GOShadowSourceParams::kValueBoxRadius], c.wantRadius) << c.name;
        EXPECT_FLOAT_EQ(stored.values[GOShadowSourceParams::kValueFadeStart], c.wantFadeStart) << c.name;
        EXPECT_EQ(stored.lod, c.wantLod) << c.name;
    }
}

TEST_F(GO3dObjMaterialsTest, AVisibleShadowGetsABoxAlongItsDirection)
{
    GO3dObj* object = Loaded();
    GOShadowSourceParams params;
    params.flags = GOShadowSourceParams::kFlagOn;
    params.values[GOShadowSourceParams::kValueBoxRadius] = 0.5f;
    params.values[GOShadowSourceParams::kValueShadowDistance] = 6.0f;
    object->SetShadowSourceParams(params);
    object->worldMatrix.SetRow(3, BUVector3(1, 10, 0));
    object->UpdateShadowClipping();
    EXPECT_EQ(object->advanced, nullptr) << "not registered: nothing";

    // Register makes the advanced block and enters the shadow as well; no further
    // UpdateShadowClipping call is needed for that.
    object->Register();
    ASSERT_NE(object->advanced, nullptr);
    // This reference is used to the end of the test, so it relies on the advanced block staying in
    // place while the shadow leaves and re-enters clipping.
    const GO3dObjShadow& shadow = object->advanced->shadow;
    ASSERT_TRUE(shadow.IsRegistered());
    EXPECT_EQ(shadow.mpEntry->mucKind, GO3dObjShadow::kClipKind);
    EXPECT_EQ(shadow.mpEntry->muiRenderCamMask, 15u);
    // Down by half the distance, grown by that and the box radius.
    const BUBox& box = shadow.GetBoundingVolume();
    // The object is at y 10 and the shadow reaches 6 down: the centre is 10 - 6 / 2 = 7 and the
    // half height 6 / 2 + 0.5 = 3.5. Sideways only the box radius of 0.5 counts.
    EXPECT_FLOAT_EQ(box.mCenter.x, 1.0f);
    EXPECT_FLOAT_EQ(box.mCenter.y, 7.0f);
    EXPECT_FLOAT_EQ(box.mHalfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(box.mHalfExtents.y, 3.5f);

    // This changes the stored parameters directly, past SetShadowSourceParams, so the box is
    // recomputed by an explicit call. The radius of 2 comes from the sphere in Materials and
    // replaces the given 0.5.
    object->sourceInfo->shadowParams.flags |= GOShadowSourceParams::kFlagBoxFromRadius;
    object->advanced->shadow.ComputeBoundingVolume();
    EXPECT_FLOAT_EQ(object->advanced->shadow.GetBoundingVolume().mHalfExtents.x, 2.0f) << "the object's radius";

    // Losing the range flag is enough to make the object inactive. UpdateShadowClipping works both
    // ways: it takes the entry out and, once the flag is back, puts it in again.
    object->flags &= ~GOGameObj::kFlagInRange;
    object->UpdateShadowClipping();
    EXPECT_FALSE(shadow.IsRegistered()) << "an inactive object's shadow leaves";
    object->flags |= GOGameObj::kFlagInRange;
    object->UpdateShadowClipping();
    EXPECT_TRUE(shadow.IsRegistered());
    object->Unregister(false);
    EXPECT_FALSE(shadow.IsRegistered());
}

TEST_F(GO3dObjMaterialsTest, ShadowLodsFadeInHalfASecondAndRestartAfterAMissedFrame)
{
    ShadowLODInfo info;
    info.fadeFlags = ShadowLODInfo::kVisible | ShadowLODInfo::kFadingIn;
    // lastFrame keeps only 16 bits. Starting here, the first step goes from 0xFFFF to 0x20000,
    // whose low half is 0, so the check for the frame before has to survive the wrap.
    uint32_t frame = 0x1FFFF;
    unsigned steps = 0;
    while (info.fadeFlags & ShadowLODInfo::kFadingIn) {
        // The test stores the previous frame itself before each Update. One step is 0.05 / 0.5 =
        // 0.1 of the fade, hence ten steps.
        info.lastFrame = static_cast<uint16_t>(frame);
        info.Update(++frame, 0.05f);
        ++steps;
        // Ends the test if the fade never finishes, instead of looping forever.
        ASSERT_LT(steps, 20u);
    }
    EXPECT_EQ(steps, 10u) << "half a second at 0.05 s a frame";
    EXPECT_FLOAT_EQ(info.fade, 1.0f);
    EXPECT_EQ(info.fadeFlags, ShadowLODInfo::kVisible);

    // Two steps of 0.3 s exceed the half second: the fade goes from 1 to 0.4 and then stops at 0
    // rather than below it. Reaching 0 also clears kVisible.
    info.fadeFlags |= ShadowLODInfo::kFadingOut;
    info.lastFrame = static_cast<uint16_t>(frame);
    info.Update(frame + 1, 0.3f);
    info.lastFrame = static_cast<uint16_t>(frame + 1);
    info.Update(frame + 2, 0.3f);
    EXPECT_EQ(info.fadeFlags, 0u);
    EXPECT_FLOAT_EQ(info.fade, 0.0f);

    info.fadeFlags = ShadowLODInfo::kVisible;
    info.fade = 1.0f;
    // lastFrame still holds frame + 1, so frames were missed before frame + 5. Even a fully
    // visible LOD then falls back to 0 and loses its flag.
    info.Update(frame + 5, 0.05f);
    EXPECT_EQ(info.fadeFlags, 0u) << "not processed on the frame before";
    EXPECT_FLOAT_EQ(info.fade, 0.0f);
}

TEST_F(GO3dObjMaterialsTest, ShadowGroupsAppendAndRefuseMembersAndCycles)
{
    GO3dObj* a = Loaded();
    GO3dObj* b = Object(a->sourceInfo->geomInfos[0].geometry);
    GO3dObj* c = Object(a->sourceInfo->geomInfos[0].geometry);
    ASSERT_TRUE(a->SetShadowGroupNext(b));
    // Called on a again, not on b: the call walks the chain to its end, so b gets the link to c.
    ASSERT_TRUE(a->SetShadowGroupNext(c));
    EXPECT_EQ(a->advanced->shadowGroupNext, b);
    EXPECT_EQ(b->advanced->shadowGroupNext, c) << "appended at the end";
    // The comparison is with the whole mask, so it holds however many bits it has. Members carry
    // it; the head does not.
    EXPECT_EQ(c->flags3d & GO3dObjBC::kFlags3dShadowGrouped, GO3dObjBC::kFlags3dShadowGrouped);
    EXPECT_EQ(a->flags3d & GO3dObjBC::kFlags3dShadowGrouped, 0u);
    EXPECT_FALSE(a->SetShadowGroupNext(a)) << "itself";
    EXPECT_FALSE(a->SetShadowGroupNext(c)) << "already a member";
    // c is the tail. A link back to the head would leave any walk along the chain without an end.
    EXPECT_FALSE(c->SetShadowGroupNext(a)) << "would close a cycle";
    // As the tail c never needed an advanced block, and the refused call must not leave one
    // behind.
    EXPECT_EQ(c->advanced, nullptr);
}

TEST_F(GO3dObjMaterialsTest, ChildrenAreFlaggedAsShadowGroupedDownTheTree)
{
    GO3dObj* parent = Loaded();
    GO3dObj* child = Object(parent->sourceInfo->geomInfos[0].geometry);
    GO3dObj* grandChild = Object(parent->sourceInfo->geomInfos[0].geometry);
    parent->AddGOChild(child);
    child->AddGOChild(grandChild);
    // Only the parent is asked, so grandChild can get the flag only by way of child. The parent,
    // as the head, stays without it.
    parent->FlagChildrenAsShadowGrouped();
    EXPECT_EQ(parent->flags3d & GO3dObjBC::kFlags3dShadowGrouped, 0u);
    EXPECT_EQ(child->flags3d & GO3dObjBC::kFlags3dShadowGrouped, GO3dObjBC::kFlags3dShadowGrouped);
    EXPECT_EQ(grandChild->flags3d & GO3dObjBC::kFlags3dShadowGrouped, GO3dObjBC::kFlags3dShadowGrouped);
}

} // namespace

} // namespace GO3dObjMaterialsTest_cpp
