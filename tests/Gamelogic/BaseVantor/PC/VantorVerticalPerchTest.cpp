// The vertical perch: the head cues that follow the camera controls (start
// past 0.3, the blend from rest or from the other cue, the weight held and
// faded), the weight's floor, the yaw input without an active camera, and
// the camera taken at activation.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorVerticalPerch.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "VantorTraversalFixture.h"

namespace VantorVerticalPerchTest_cpp {

namespace {

using Perch = VantorVerticalPerch;

class VantorVerticalPerchTest : public VantorTraversalFixture {
protected:
    static constexpr float kfStep = 1.0f / 64.0f;
    static constexpr uint32_t kBlender = Perch::kBlenderHeadYaw;
    static constexpr uint32_t kMsgCameraOverride = 0xB6E55EFC;

    // One play on a head blender: the cue, its blend and weight.
    struct HeadPlay {
        ResourceHandle cue;
        float blend;
        float weight;
    };

    static VantorVerticalPerchTest* Self() { return static_cast<VantorVerticalPerchTest*>(Current()); }

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        gpAPIAnimation->AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                         const AnimCuePlayParams* play) -> unsigned int {
            VantorVerticalPerchTest* test = Self();
            test->mWorld.mPlaying[cue.muiNameCRC] = play->muiCue;
            if (cue.muiNameCRC == Perch::kBlenderHeadYaw || cue.muiNameCRC == Perch::kBlenderHeadPitch) {
                test->mHeadPlays.push_back({play->muiCue, play->mfTransitionTime, play->mfWeight});
                test->mFactors[cue.muiNameCRC] = play->mfWeight;
            }
            return 1;
        };
        gpAPIAnimation->AnimCueGetAddFactor = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            return Self()->mFactors[cue.muiNameCRC];
        };
        gpAPIAnimation->AnimCueSetAddFactor = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                                 float factor) { Self()->mFactors[cue.muiNameCRC] = factor; };
        Module().InitAnimHandle();
        mhManager = AddObject(BXVector3::sZero, 0)->GetHandle();
        PlayerData::smPlayerInfo.mhCameraManager = mhManager;
    }

    Perch& Module() { return mHero->GetVerticalPerch(); }

    void Head(float input, float weight = 0.5f)
    {
        bool& active = mbActive;
        Module().UpdateHeadCue(kfStep, kBlender, input, active, Perch::kYawNegAnimName, Perch::kYawPosAnimName,
                               weight);
    }

    std::vector<HeadPlay> mHeadPlays;
    std::map<uint32_t, float> mFactors;
    bool mbActive = false;
    GameObjHandle mhManager = kNoGameObjHandle;
};

// Below 0.3 nothing starts; 0.5 from rest blends in over 0.05 s at the
// weight; reversing switches to the other cue over 0.2 s; held, the weight
// sinks toward w; released, toward 0, at w / 0.2 per second.
TEST_F(VantorVerticalPerchTest, HeadCueStartsSwitchesAndFades)
{
    constexpr float kfWeight = 0.5f;
    const float fade = kfStep * kfWeight / Perch::kfFadeTime;
    Head(0.2f);
    EXPECT_TRUE(mHeadPlays.empty());
    EXPECT_FALSE(mbActive);
    EXPECT_FLOAT_EQ(mFactors[kBlender], 0.0f);

    Head(0.5f);
    ASSERT_EQ(mHeadPlays.size(), 1u);
    EXPECT_EQ(mHeadPlays[0].cue, Perch::kYawPosAnimName);
    EXPECT_FLOAT_EQ(mHeadPlays[0].blend, Perch::kfStartBlend);
    EXPECT_FLOAT_EQ(mHeadPlays[0].weight, kfWeight);
    EXPECT_TRUE(mbActive);

    // Held with a weight raised above w, it sinks to w and stays.
    mFactors[kBlender] = kfWeight + 1.5f * fade;
    Head(0.5f);
    EXPECT_NEAR(mFactors[kBlender], kfWeight + 0.5f * fade, 1e-6f);
    Head(0.5f);
    EXPECT_FLOAT_EQ(mFactors[kBlender], kfWeight);
    EXPECT_EQ(mHeadPlays.size(), 1u);

    Head(-0.5f);
    ASSERT_EQ(mHeadPlays.size(), 2u);
    EXPECT_EQ(mHeadPlays[1].cue, Perch::kYawNegAnimName);
    EXPECT_FLOAT_EQ(mHeadPlays[1].blend, Perch::kfSwitchBlend);

    // Released: 0.2 s brings the weight to 0.
    const int frames = static_cast<int>(Perch::kfFadeTime / kfStep + 0.5f);
    for (int i = 0; i < frames - 1; ++i)
        Head(0.0f);
    EXPECT_GT(mFactors[kBlender], 0.0f);
    EXPECT_FALSE(mbActive);
    Head(0.0f);
    EXPECT_NEAR(mFactors[kBlender], 0.0f, 1e-6f);
    Head(0.3f);
    EXPECT_EQ(mHeadPlays.size(), 2u);
}

// The yaw cue's input comes from the active camera; its weight from the
// camera's yaw, never below 0.35. Without an active camera the input is 0.
TEST_F(VantorVerticalPerchTest, YawHeadInputAndWeight)
{
    struct Case {
        const char* name;
        bool camera;
        float input;
        float yaw;
        bool plays;
        float weight;
    };
    const Case cases[] = {
        {"camera turning, yaw 0", true, 0.8f, 0.0f, true, Perch::kfMinWeight},
        {"camera turning, yaw 120 degrees", true, 0.8f, 2.0943952f, true, 1.0f},
        {"camera turning left", true, -0.8f, -1.0f, true, Perch::kfWeightPerRadian},
        {"no active camera", false, 0.8f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        mHeadPlays.clear();
        Module().InitAnimHandle();
        LogicModuleEnabled_MsgData enabled{nullptr};
        Module().Activate(enabled);
        const GameObjHandle camera = c.camera ? AddObject(BXVector3::sZero, 0)->GetHandle() : kNoGameObjHandle;
        const float input = c.input;
        mWorld.mAnswers[mhManager] = [camera](uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetActiveCamHandle || data == nullptr)
                return 0;
            *static_cast<GameObjHandle*>(data) = camera;
            return 1;
        };
        if (camera != kNoGameObjHandle)
            mWorld.mAnswers[camera] = [input](uint32_t id, void* data) -> uint32_t {
                if (id != CameraMsg::kGetCameraInput || data == nullptr)
                    return 0;
                static_cast<float*>(data)[0] = input;
                return 1;
            };
        Module().UpdateYawHead(kfStep, c.yaw);
        ASSERT_EQ(mHeadPlays.size(), c.plays ? 1u : 0u) << c.name;
        EXPECT_EQ(Module().IsHeadYawActive(), c.plays) << c.name;
        if (!c.plays)
            continue;
        EXPECT_EQ(mHeadPlays[0].cue, c.input < 0.0f ? Perch::kYawNegAnimName : Perch::kYawPosAnimName) << c.name;
        EXPECT_NEAR(mHeadPlays[0].weight, c.weight, 1e-5f) << c.name;
    }
}

// The camera frame places the hero at the perch point and answers 1; the
// perch object is the point's object.
TEST_F(VantorVerticalPerchTest, PerchObjectAndActivation)
{
    GOGameObj* pole = AddObject(BXVector3(1.0f, 4.0f, 0.0f), 0);
    PositionHelper point(pole->GetHandle(), PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
    Module().SetPerch(point, BXMatrix3::sIdentity);
    LogicModuleEnabled_MsgData enabled{&mHero->GetWebRush()};
    Module().Activate(enabled);
    EXPECT_EQ(Module().GetNextState(0), Perch::STATE_IDLE);
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    ASSERT_FALSE(mNoCREnvAdded.empty());
    EXPECT_EQ(mNoCREnvAdded.back(), 1u);
    GameObjHandle object = kNoGameObjHandle;
    EXPECT_EQ(Module().HandleMessageWhenActive(Perch::kMsgGetPerchObject, &object), 1u);
    EXPECT_EQ(object, pole->GetHandle());
    Perch::CameraFrame_MsgData frame{};
    frame.mFrame = BXMatrix3::sIdentity;
    EXPECT_EQ(Module().HandleMessageWhenActive(Perch::kMsgCameraFrame, &frame), 1u);
}

// The camera of type 21 taken at activation: the hero's override while it
// lives; a killed override is forgotten and the hero's own camera of that
// type taken instead.
TEST_F(VantorVerticalPerchTest, KilledOverrideCameraIsForgottenAtActivation)
{
    struct CameraOverride {
        uint8_t muiType;
        uint32_t mhCamera;
    };
    GOGameObj* camera = AddObject(BXVector3::sZero, 0);
    CameraOverride override{static_cast<uint8_t>(Perch::kCameraType), camera->GetHandle()};
    mHero->HandleMessage(kMsgCameraOverride, &override);
    LogicModuleEnabled_MsgData enabled{&mHero->GetWebRush()};
    Module().Activate(enabled);
    EXPECT_EQ(Module().GetCamera(), camera->GetHandle());

    camera->flags |= GOGameObj::kFlagKilled;
    Module().Activate(enabled);
    EXPECT_EQ(Module().GetCamera(), mHero->GetCameraData(Perch::kCameraType).mhCamera);
    EXPECT_NE(Module().GetCamera(), camera->GetHandle());
    EXPECT_EQ(mHero->GetCameraOverride(Perch::kCameraType), kNoGameObjHandle);
}

// A scripted hand-over: the perch is taken where the hero's root bone
// stands, facing the other way (turned half about the vertical), and a
// procedural transition holds that pose on the main blender from the cue
// playing there (two bones: the model's first and the root).
TEST_F(VantorVerticalPerchTest, PerchFromTheMastersRootBoneTurnedAround)
{
    constexpr uint32_t kRootBone = 0;
    const BXVector3 root(1.0f, 2.0f, 3.0f);
    mWorld.mBones[kRootBone] = root;
    PlaceHero(BXVector3(1.0f, 0.5f, 3.0f), BXVector3(0.0f, 0.0f, 1.0f));
    static std::vector<AnimCueProcTransitionBone> played;
    static std::vector<AnimTransBone> bones;
    played.clear();
    bones.clear();
    gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                         const AnimCuePlayParams* play, unsigned int) -> unsigned int {
        if (cue.muiNameCRC != Perch::kBlenderMain || play == nullptr ||
            play->mHeader.muiSize < sizeof(AnimCueProcTransitionBone))
            return 0;
        const auto* record = static_cast<const AnimCueProcTransitionBone*>(play);
        played.push_back(*record);
        bones.assign(record->mpBones, record->mpBones + record->muiBoneCount);
        return 1;
    };
    Module().SetPerchPosFromMasterPosAndOri();
    EXPECT_LT((Module().GetPerchPoint().GetPos() - root).SquaredLength(), 1e-10f);
    EXPECT_LT((Module().GetPerchOri().GetAt() - BXVector3(0.0f, 0.0f, -1.0f)).SquaredLength(), 1e-10f);
    EXPECT_LT((Module().GetPerchOri().GetUp() - BXVector3(0.0f, 1.0f, 0.0f)).SquaredLength(), 1e-10f);
    ASSERT_EQ(played.size(), 1u);
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[0].muiBone, 0u);
    EXPECT_EQ(bones[1].muiBone, kRootBone);
    for (const AnimTransBone& bone : bones) {
        EXPECT_LT((BXVector3(bone.mPosition) - root).SquaredLength(), 1e-10f);
        const BXVector3 at(bone.mOrientation.m[BXMatrix3::kAtRow][0], bone.mOrientation.m[BXMatrix3::kAtRow][1],
                           bone.mOrientation.m[BXMatrix3::kAtRow][2]);
        EXPECT_LT((at - BXVector3(0.0f, 0.0f, -1.0f)).SquaredLength(), 1e-10f);
    }
    EXPECT_EQ(played[0].mucTransition, 4u);
    EXPECT_FLOAT_EQ(played[0].mfTransitionTime, 1000000.0f);
}

} // namespace

} // namespace VantorVerticalPerchTest_cpp
