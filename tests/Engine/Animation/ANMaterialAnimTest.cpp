// Material animation playback: ending on the last key with one end message
// and the queued animation taking over, looping and setting the time back,
// step keys, texture matrices against their formula, queuing and no-restart
// plays, and material data that would index past its tables or never end.
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "../Resources/DeviceMemoryTestFixture.h"
#include "../Resources/RZModelTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Graphics/GRMaterial.h"
#include "support/writer/MaterialWriter.h"

namespace ANMaterialAnimTest_cpp {

namespace {

using namespace romwriter;
using Result = ANMaterialAnimResult;

// These bits say which values a texture-transform key carries. TransformKey sets all three, so
// each of its keys holds five value words.
constexpr uint32_t kHasRotation = 0x20, kHasScale = 0x40, kHasTranslation = 0x10;
// As a key flag this holds the key's value until the next key instead of blending. Keys at 0 and 1
// with values 1 and 2 give 1 at time 0.5, not 1.5.
constexpr uint32_t kStepWhole = 0x1;

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// A channel of one-value keys (time, value).
MaterialAnimChannelDesc Scalar(std::vector<std::pair<float, float>> keys, uint32_t flags = 0)
{
    // The flags apply to every key of the channel, so a step channel holds at each of its keys.
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_SCALAR_A;
    for (const auto& [time, value] : keys)
        channel.keys.push_back({time, flags, {Bits(value)}});
    return channel;
}

// A texture-transform key with every value.
MaterialAnimKeyDesc TransformKey(float time, float rotation, float su, float sv, float tu, float tv)
{
    // The words run rotation, scale, translation, which is not the ascending order of the flag
    // bits (0x10 is translation). Both scale words come before both translation words.
    return {time, kHasRotation | kHasScale | kHasTranslation, {Bits(rotation), Bits(su), Bits(sv), Bits(tu), Bits(tv)}};
}

// Stands in for the game logic of the target object. The hook is called from inside
// ANMaterialAnim::Update, so mOnEnd can call back into the animation that is still being updated.
class Recorder : public GOLogicStandIn::Hooks {
public:
    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        // The payload is copied by value before mOnEnd runs, so what the test reads later does not
        // depend on what the callback does. Other message ids are not recorded, yet they would
        // still run mOnEnd.
        if (id == ANMaterialAnim::kMsgMaterialAnimEnd)
            mEnds.push_back(*static_cast<ANMaterialAnimEnd_MsgData*>(payload));
        if (mOnEnd)
            mOnEnd();
        return 0;
    }
    std::vector<ANMaterialAnimEnd_MsgData> mEnds;
    std::function<void()> mOnEnd;
};

// Plays material animations against real loaded materials, with a registered game object as the
// receiver of end messages. Tests add materials, call Play on mAnim and step it through Update;
// results are read from mAnim and mRecorder.
class ANMaterialAnimTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    // The game-object manager is large.
    unsigned HeapBytes() const override { return 0x800000; }
    void SetUp() override
    {
        RZModelTestT<DeviceMemoryTest>::SetUp();
        // The comma expression in a function-local static runs the pool setup once per process, in
        // whichever test comes first. It must precede the first new of either class below.
        static const bool pools = (GLLogicInstance::StaticInit(), GOGameObj::StaticInit(), true);
        (void)pools;
        GOLogicStandIn::SetHooks(&mRecorder);
        mObjects = std::make_unique<GOGameObjMgr>();
        // The global pointer is set before the object is created and registered, and TearDown
        // clears it only after the manager is gone.
        gpGameObjMgrPtr = mObjects.get();
        mpTarget = new GOGameObj(0, GAMEOBJ_BASE);
        mpTarget->AddLogicInstance(new GLLogicInstance);
        mpTarget->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mpTarget);
        mhTarget = mpTarget->GetHandle();
    }
    void TearDown() override
    {
        // An entry can be null because AddMaterial stores the load result before it asserts on it.
        // Materials go before the base TearDown, which ends the environment they were loaded in.
        for (GRMaterial* material : mMaterials)
            if (material != nullptr)
                GRMaterial::ReleaseMaterial(material, false);
        // The manager is destroyed while the global pointer and the hooks are still set, so calls
        // made during its destruction still find both.
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GOLogicStandIn::SetHooks(nullptr);
        RZModelTestT<DeviceMemoryTest>::TearDown();
    }

    // A material of the given animations as material mMaterials.size().
    void AddMaterial(std::vector<MaterialAnimDesc> animations)
    {
        MaterialDesc desc;
        // The key follows the position in the list: the first material gets 0x1000, the second
        // 0x1001.
        desc.key = 0x1000 + mMaterials.size();
        // A material has as many animations as index entries.
        for (uint32_t i = 0; i < animations.size(); ++i)
            desc.index.push_back({0x100 + i, i});
        // The move empties the parameter, so the index entries above have to be built from its
        // size first.
        desc.animations = std::move(animations);
        const Bytes bytes = MaterialChunk(desc).Build();
        // The stream takes a non-const pointer, hence the cast; it is opened for reading only. The
        // bytes must outlive the stream, which both do as locals of this function.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mMaterials.push_back(GRMaterial::LoadMaterial(stream, chunk));
        ASSERT_NE(mMaterials.back(), nullptr);
    }
    // The material list is handed over anew on each update, so a test may swap materials between
    // updates. A handle is resolved against that list: its high 16 bits are the material index,
    // its low 16 bits the animation index.
    void Update(float dt) { mAnim.Update(dt, mMaterials.data(), unsigned(mMaterials.size()), kOwner); }

    static constexpr GameObjHandle kOwner = 0x77;
    Recorder mRecorder;
    std::unique_ptr<GOGameObjMgr> mObjects;
    GOGameObj* mpTarget = nullptr;
    GameObjHandle mhTarget = kNoGameObjHandle;
    std::vector<GRMaterial*> mMaterials;
    ANMaterialAnim mAnim;
};

// Animation 0 has keys at 0, 1 and 2, animation 1 at 0 and 4. The first update lands halfway
// between values 1 and 2, giving 1.5; three more reach time 2.0, exactly the last key.
TEST_F(ANMaterialAnimTest, AChannelEndsOnItsLastKeyWithOneMessageAndTheQueuedAnimationKeepsTheValues)
{
    AddMaterial({{0, -1, {Scalar({{0, 1}, {1, 2}, {2, 3}})}}, {0, -1, {Scalar({{0, 10}, {4, 20}})}}});
    // A play that starts at once returns -1; the queued one below returns the enabled flag
    // instead.
    EXPECT_EQ(mAnim.Play(0, ANMaterialAnim::kPlayEndMessage, mhTarget, nullptr), -1);
    EXPECT_EQ(mAnim.GetFlags(), 0x19u);
    Update(0.5f);
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 1.5f);
    EXPECT_EQ(mAnim.GetValues().muiMask, Result::kMaskIntensity);
    // Queued behind it: starts when it ends, the values are not cleared.
    EXPECT_EQ(mAnim.Play(1, ANMaterialAnim::kPlayQueue, 0, nullptr), int(ANMaterialAnim::kFlagEnabled));
    for (int i = 0; i < 3; ++i)
        Update(0.5f);
    // Animation 1 is already the playing one here, but the value is still the last key of
    // animation 0, since it has not been evaluated yet.
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 3.0f);
    ASSERT_EQ(mRecorder.mEnds.size(), 1u);
    EXPECT_EQ(mRecorder.mEnds[0].mhAnim, 0u);
    EXPECT_EQ(mRecorder.mEnds[0].muiMaterialIndex, 0u);
    EXPECT_EQ(mRecorder.mEnds[0].mhOwner, kOwner);
    EXPECT_EQ(mRecorder.mEnds[0].mhQueued, 1u);
    EXPECT_EQ(mAnim.GetPlaying(), 1u);
    EXPECT_EQ(mAnim.GetFlags(), ANMaterialAnim::kFlagEnabled);
    EXPECT_EQ(mAnim.GetTime(), 0.0f);
    Update(1.0f);
    // One second into a four-second segment from 10 to 20: 10 + 10 * 1/4 = 12.5.
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 12.5f);
    Update(10.0f);
    EXPECT_FALSE(mAnim.IsPlaying());
    EXPECT_EQ(mRecorder.mEnds.size(), 1u) << "the queued one asked for no message";
}

TEST_F(ANMaterialAnimTest, APlayDuringTheEndMessageIsQueuedAndStarts)
{
    AddMaterial({{0, -1, {Scalar({{0, 1}, {1, 2}})}}, {0, -1, {Scalar({{0, 7}, {1, 8}})}}});
    mAnim.Play(0, ANMaterialAnim::kPlayEndMessage, mhTarget, nullptr);
    // This play has no queue flag, but it arrives while Update is still ending animation 0. It
    // must survive that ending, and its loop flag must come through with it.
    mRecorder.mOnEnd = [&] { mAnim.Play(1, ANMaterialAnim::kPlayLoop, 0, nullptr); };
    Update(2.0f);
    EXPECT_EQ(mAnim.GetPlaying(), 1u);
    EXPECT_EQ(mAnim.GetFlags(), ANMaterialAnim::kFlagEnabled | ANMaterialAnim::kFlagLoop);
}

// The channel is 2 long with value 10 * t, so each expected value shows the time that was
// evaluated. Time 1.5 plus 3.5 is 5.0, which wraps twice to 1.0.
TEST_F(ANMaterialAnimTest, LoopingWrapsAndSettingTheTimeBackSearchesBackward)
{
    AddMaterial({{0, -1, {Scalar({{0, 0}, {1, 10}, {2, 20}})}}});
    mAnim.Play(0, ANMaterialAnim::kPlayLoop, 0, nullptr);
    Update(1.5f);
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 15.0f);
    Update(3.5f); // t 5.0 continues at 1.0
    EXPECT_FLOAT_EQ(mAnim.GetTime(), 1.0f);
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 10.0f);
    Update(0.75f);
    mAnim.SetPaused(true);
    // The time was 1.75, between the second and third keys. Going to 0.25 needs the first segment
    // again, so a search that only moves forward from the current key would miss it.
    mAnim.SetTime(0.25f);
    Update(1.0f); // paused: evaluated once at the new time, no step
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 2.5f);
    Update(1.0f);
    EXPECT_FLOAT_EQ(mAnim.GetTime(), 0.25f);
    mAnim.SetPaused(false);
    // Playback resumes from the set time, not from where it was paused: 0.25 + 0.5 = 0.75, giving
    // 7.5.
    Update(0.5f);
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 7.5f);
    EXPECT_TRUE(mAnim.IsPlaying());
}

TEST_F(ANMaterialAnimTest, StepKeysHoldAndColoursUnpack)
{
    MaterialAnimChannelDesc color;
    color.type = CM_MATANIM_COLOR;
    color.target = 2;
    // The words are packed as alpha, red, green, blue from the top byte down. At half time red
    // goes 1 to 0 and green 0 to 1, both 0.5, while alpha goes 128/255 to 0, about 0.251.
    color.keys = {{0, 0, {0x80FF0000u}}, {1, 0, {0x0000FF00u}}};
    AddMaterial({{0, -1, {Scalar({{0, 1}, {1, 2}}, kStepWhole), color}}});
    mAnim.Play(0, 0, 0, nullptr);
    Update(0.5f);
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 1.0f);
    const float(&c)[4] = mAnim.GetValues().mafColors[2];
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_NEAR(c[3], 0.5f * 128 / 255, 1e-6);
    EXPECT_EQ(mAnim.GetValues().muiMask, Result::kMaskIntensity | Result::kMaskColor0 << 2);
}

// Both keys of a case are equal, so sampling between them gives the key's own values and only the
// matrix construction is tested.
TEST_F(ANMaterialAnimTest, TextureMatricesFollowTheirFormula)
{
    struct Case {
        float rotation;
        uint32_t step;
    };
    const float su = 2.0f, sv = 0.5f, tu = 0.25f, tv = -0.5f;
    // pu and pv are the pivot of the rotation, qu and qv that of the scale. Without rotation the
    // pu and pv terms cancel; with a scale of 1 the qu and qv terms vanish.
    const float pu = 0.5f, pv = 0.25f, qu = 0.75f, qv = 0.125f;
    for (const Case& c : {Case{0.0f, 0}, Case{std::numbers::pi_v<float> / 2, 0}, Case{-3 * std::numbers::pi_v<float> / 2, 0}}) {
        MaterialAnimChannelDesc channel;
        channel.type = CM_MATANIM_TEXTURE_TRANSFORM;
        channel.target = 5;
        channel.transformValues = {Bits(pu), Bits(pv), Bits(qu), Bits(qv)};
        channel.keys = {TransformKey(0, c.rotation, su, sv, tu, tv), TransformKey(1, c.rotation, su, sv, tu, tv)};
        mMaterials.clear();
        AddMaterial({{0, -1, {channel}}});
        mAnim.Play(0, 0, 0, nullptr);
        Update(0.5f);
        const BUMatrix& m = mAnim.GetValues().maTransforms[5];
        EXPECT_EQ(mAnim.GetValues().muiMask, Result::kMaskTransform0 << 5);
        // Brings the angle into one positive turn: -3/2 pi is -0.75 turns, plus 1 is 0.25, so it
        // must give the same matrix as pi/2.
        const float a = std::fmod(c.rotation / (2 * std::numbers::pi_v<float>) + 1.0f, 1.0f) * 2 * std::numbers::pi_v<float>;
        const float s = c.rotation == 0 ? 0.0f : std::sin(a), co = c.rotation == 0 ? 1.0f : std::cos(a);
        const float pv1 = 1 - pv;
        // V is mirrored, so pivots enter as 1 - pv and 1 - qv. With no rotation the last row is (1
        // - 2) * 0.75 + 0.25 = -0.5 and (1 - 0.5) * 0.875 - 0.5 = -0.0625.
        const float expected[4][4] = {
            {co * su, s * sv, 0, 0},
            {-s * su, co * sv, 0, 0},
            {0, 0, 1, 0},
            {(pv1 * s - co * pu + pu) * su + (1 - su) * qu + tu, (-s * pu - co * pv1 + pv1) * sv + (1 - sv) * (1 - qv) + tv, 0, 1}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(m.m[r][k], expected[r][k], 1e-5) << c.rotation << " row " << r << " col " << k;
        GRMaterial::ReleaseMaterial(mMaterials[0], false);
        // Clearing after the release keeps TearDown from releasing the material again, and makes
        // the next case's material number 0, which the handle in Play refers to.
        mMaterials.clear();
    }
}

TEST_F(ANMaterialAnimTest, QueuingStopsTheLoopAndNoRestartKeepsThePlayingAnimation)
{
    AddMaterial({{0, -1, {Scalar({{0, 1}, {2, 3}})}}, {0, -1, {Scalar({{0, 5}, {1, 6}})}}});
    mAnim.Play(0, ANMaterialAnim::kPlayLoop, 0, nullptr);
    // The return of 0 and the loop flag that stays set show that the request was dropped, not
    // queued.
    EXPECT_EQ(mAnim.Play(1, ANMaterialAnim::kPlayNoRestart, 0, nullptr), 0);
    EXPECT_EQ(mAnim.GetFlags() & ANMaterialAnim::kFlagLoop, ANMaterialAnim::kFlagLoop);
    mAnim.Play(1, ANMaterialAnim::kPlayQueue | ANMaterialAnim::kPlayLoop, 0, nullptr);
    // A looping animation would never end and let the queue advance, so queuing takes its loop
    // flag away. The loop flag passed with the queued play takes effect only when that one starts,
    // at 2.5 past the end at 2.
    EXPECT_EQ(mAnim.GetFlags() & ANMaterialAnim::kFlagLoop, 0u);
    Update(1.0f);
    EXPECT_EQ(mAnim.GetPlaying(), 0u);
    Update(1.5f);
    EXPECT_EQ(mAnim.GetPlaying(), 1u);
    EXPECT_EQ(mAnim.GetFlags(), ANMaterialAnim::kFlagEnabled | ANMaterialAnim::kFlagLoop);
    // A plain play replaces it at once and clears the values at its first update.
    EXPECT_EQ(mAnim.Play(0, 0, 0, nullptr), -1);
    EXPECT_EQ(mAnim.GetQueued(), kNoMaterialAnimHandle);
}

TEST_F(ANMaterialAnimTest, DataThatWouldIndexPastItsTablesOrNeverEndIsHandled)
{
    // An unknown channel type must be skipped without stopping the channels after it: the valid
    // scalar comes last and its 4 is still expected below.
    MaterialAnimChannelDesc badKind = Scalar({{0, 9}, {1, 9}});
    badKind.type = 9;
    MaterialAnimChannelDesc badColor;
    badColor.type = CM_MATANIM_COLOR;
    badColor.target = 7; // the loader keeps targets below its limit; the player checks again
    badColor.keys = {{0, 0, {0xFFFFFFFFu}}};
    AddMaterial({{0, -1, {badKind, badColor, Scalar({{0, 4}})}}});
    // Material index past the count: nothing happens.
    mAnim.Play(1u << 16, ANMaterialAnim::kPlayLoop, 0, nullptr);
    Update(1.0f);
    EXPECT_TRUE(mAnim.IsPlaying());
    EXPECT_EQ(mAnim.GetValues().muiMask, 0u);
    // Animation index past the material's animations: nothing either.
    mAnim.Play(3, ANMaterialAnim::kPlayLoop, 0, nullptr);
    Update(1.0f);
    EXPECT_EQ(mAnim.GetValues().muiMask, 0u);
    // A looping single key at time 0 holds its value and does not end.
    mAnim.Play(0, ANMaterialAnim::kPlayLoop, 0, nullptr);
    // The animation's length is 0, so wrapping the time by the length has nothing to subtract; the
    // updates must still return.
    for (int i = 0; i < 3; ++i)
        Update(0.7f);
    EXPECT_TRUE(mAnim.IsPlaying());
    EXPECT_FLOAT_EQ(mAnim.GetValues().mfIntensity, 4.0f);
    // Colour bits are masked out, so this checks that intensity is the only other output.
    EXPECT_EQ(mAnim.GetValues().muiMask & ~(Result::kMaskColors), Result::kMaskIntensity);
}

} // namespace

} // namespace ANMaterialAnimTest_cpp
