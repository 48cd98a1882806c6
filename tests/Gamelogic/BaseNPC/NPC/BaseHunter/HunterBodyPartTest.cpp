#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterBodyPart.h"

namespace HunterBodyPartTest_cpp {

constexpr uint32_t kFlyStart = 0x5F100001;
constexpr uint32_t kFlyStop = 0x5F100002;
constexpr uint32_t kFlyParameter = 0x5F1000AA;
constexpr uint32_t kSecondStart = 0x5F200001;
constexpr uint32_t kImpactStart = 0x5F300001;
constexpr float kFrame = 1.0f / 60.0f;

class HunterBodyPartTest : public HunterRig {
protected:
    void SetUp() override
    {
        HunterRig::SetUp();
        Sink() = this;
        mpSavedAudio = gpAPIAudio2;
        mpSavedResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Audio events are found under their own name.
            return type == CM_RESOURCE_AUDIO_EVENT ? crc : Sink()->mpSavedResource->FindResourceFromCRC(type, crc);
        };
        gpAPIResource = &mResource;
        mAudio = APIAudio2{};
        mAudio.FillNotInit();
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            Sink()->Note("post " + Hex(event));
            return ++Sink()->muiSounds;
        };
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float,
                                 ADAPICurveInterpolation) {
            Sink()->Note("rtpc " + Hex(id) + " " + std::to_string(static_cast<int>(value)));
        };
        gpAPIAudio2 = &mAudio;
    }

    void TearDown() override
    {
        gpAPIAudio2 = mpSavedAudio;
        gpAPIResource = mpSavedResource;
        Sink() = nullptr;
        HunterRig::TearDown();
    }

    static HunterBodyPartTest*& Sink()
    {
        static HunterBodyPartTest* current = nullptr;
        return current;
    }

    GOGameObj* SoundHunter()
    {
        HunterOptions options;
        options.sounds = {{Hunter::kArgFlySound, {kNone, kFlyStart, kFlyStop, kFlyParameter}},
                          {Hunter::kArgSecondSound, {kNone, kSecondStart, kNone, kNone}},
                          {Hunter::kArgImpactSound, {kNone, kImpactStart, kNone, kNone}}};
        GOGameObj* hunter = MakeHunter(0, options);
        mInfo.mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        return hunter;
    }

    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> lines = TraceOf("post ");
        for (const std::string& line : TraceOf("rtpc "))
            lines.push_back(line);
        mTrace.clear();
        return lines;
    }

    HunterInfo mInfo;
    APIAudio2 mAudio;
    APIResource mResource;
    APIAudio2* mpSavedAudio = nullptr;
    APIResource* mpSavedResource = nullptr;
    AudioHandle muiSounds = 0;
};

TEST_F(HunterBodyPartTest, TheSoundRecordsGiveTheThreeSounds)
{
    GOGameObj* hunter = SoundHunter();
    const Hunter& h = *As<Hunter>(hunter);
    struct Case {
        const VariableSFX& sound;
        uint32_t start;
        uint32_t stop;
        uint32_t parameter;
    };
    for (const Case& c : {Case{h.GetFlySound(), kFlyStart, kFlyStop, kFlyParameter},
                          Case{h.GetSecondSound(), kSecondStart, VariableSFX::kNone, VariableSFX::kNone},
                          Case{h.GetImpactSound(), kImpactStart, VariableSFX::kNone, VariableSFX::kNone}}) {
        EXPECT_EQ(c.sound.GetStartEvent(), c.start);
        EXPECT_EQ(c.sound.GetStopEvent(), c.stop);
        EXPECT_EQ(c.sound.GetParameter(), c.parameter);
        EXPECT_EQ(c.sound.GetOwner(), hunter->GetHandle());
    }
}

// A web-rush hit drops the flight velocity by 40 at once: faster than
// 1000 per second at 60 frames a second.
TEST_F(HunterBodyPartTest, ASuddenSpeedChangeStartsTheSecondSoundAtMostOnceASecond)
{
    GOGameObj* hunter = SoundHunter();
    Hunter& h = *As<Hunter>(hunter);
    mTrace.clear();
    h.SetNextState(Hunter::STATE_SFX_FLY, Hunter::SLOT_SOUND);
    Step({hunter}, kFrame);
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kFlyStart), "rtpc " + Hex(kFlyParameter) + " 0"}));

    h.CountWebRushHit();
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(),
              (std::vector<std::string>{"post " + Hex(kSecondStart), "rtpc " + Hex(kFlyParameter) + " 100"}));
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 40.0f * 12.0f * kFrame);

    // Within the second: no second start, and the unchanged parameter is
    // not sent again.
    h.CountWebRushHit();
    for (int i = 0; i < 50; ++i)
        Step({hunter}, kFrame);
    EXPECT_TRUE(TakeSounds().empty());

    for (int i = 0; i < 20; ++i)
        Step({hunter}, kFrame);
    h.CountWebRushHit();
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kSecondStart)}));

    h.SetNextState(Hunter::STATE_SFX_GROUND, Hunter::SLOT_SOUND);
    Step({hunter}, kFrame);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"post " + Hex(kFlyStop)}));
}

// A long frame moves the smoothed speed onto the speed, never past it; a
// frame without time changes nothing.
TEST_F(HunterBodyPartTest, TheSmoothedSpeedNeverOvershoots)
{
    GOGameObj* hunter = SoundHunter();
    Hunter& h = *As<Hunter>(hunter);
    h.SetNextState(Hunter::STATE_SFX_FLY, Hunter::SLOT_SOUND);
    Step({hunter}, kFrame);
    h.CountWebRushHit();
    mTrace.clear();
    Step({hunter}, 0.0f);
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 0.0f);
    EXPECT_TRUE(TraceOf("post ").empty());
    Step({hunter}, 0.5f);
    EXPECT_FLOAT_EQ(h.GetSmoothedFlySpeed(), 40.0f);
}

class HunterBodyPartUnitTest : public HunterRig {};

TEST_F(HunterBodyPartUnitTest, TheTimerRunsOnlyWhenArmedAndSwitchesThePartOff)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* piece = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    HunterBodyPart::BonePairs pairs;
    pairs.PushBack({1, 2});
    pairs.PushBack({3, 4});
    HunterBodyPart part;
    part.Initialize(piece->GetHandle(), hunter->GetHandle(), pairs);
    ASSERT_EQ(part.GetSnapCount(), 2u);
    EXPECT_EQ(part.GetSnap(1).mhTarget, piece->GetHandle());
    EXPECT_EQ(part.GetSnap(1).muiTargetBone, 3u);
    EXPECT_EQ(part.GetSnap(1).mhReference, hunter->GetHandle());
    EXPECT_EQ(part.GetSnap(1).muiReferenceBone, 4u);
    EXPECT_EQ(part.GetFlags(), HunterBodyPart::kStartFlags);

    // Without 0x2 the timer holds.
    part.SetTimer(0.1f);
    part.Update(1.0f);
    EXPECT_FLOAT_EQ(part.GetTimer(), 0.1f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));

    part.SetFlags(part.GetFlags() | HunterBodyPart::kFlagTimerArmed);
    part.Update(0.05f);
    EXPECT_TRUE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));
    part.Update(0.06f);
    EXPECT_EQ(part.GetFlags() & HunterBodyPart::kFlagTimedDeactivate, 0u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(piece->GetHandle(), nullptr));
    // An inactive part is skipped.
    part.Update(1.0f);
    EXPECT_LT(part.GetTimer(), 0.0f);
    EXPECT_GT(part.GetTimer(), -0.1f);
}

TEST_F(HunterBodyPartUnitTest, APartWithoutAnObjectIsSkippedAndKillsNothing)
{
    HunterBodyPart part;
    part.SetFlags(HunterBodyPart::kFlagTimedDeactivate | HunterBodyPart::kFlagTimerArmed);
    part.Update(1.0f);
    EXPECT_EQ(part.GetObject(), kNoGameObjHandle);
    EXPECT_FLOAT_EQ(part.GetTimer(), 0.0f);
}

TEST_F(HunterBodyPartUnitTest, ThePartObjectIsKilledWithThePart)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* piece = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    {
        HunterBodyPart::BonePairs pairs;
        HunterBodyPart part;
        part.Initialize(piece->GetHandle(), hunter->GetHandle(), pairs);
    }
    EXPECT_TRUE(GLAPIGameObj::IsKilled(piece->GetHandle(), nullptr));
}

// A hunter set up again (after a restart) makes its parts again; the
// earlier copy must not stay behind.
TEST_F(HunterBodyPartUnitTest, InitialisingAgainKillsTheEarlierObject)
{
    GOGameObj* hunter = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000001);
    GOGameObj* first = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000002);
    GOGameObj* second = Named("TestLogic", GAMEOBJ_3DOBJ, 0x77000003);
    HunterBodyPart::BonePairs pairs;
    pairs.PushBack({1, 2});
    HunterBodyPart part;
    part.Initialize(first->GetHandle(), hunter->GetHandle(), pairs);
    part.Initialize(second->GetHandle(), hunter->GetHandle(), pairs);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(first->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsKilled(second->GetHandle(), nullptr));
    EXPECT_EQ(part.GetSnapCount(), 1u);
}

// Without templates every part stays empty and the hunter runs as before.
TEST_F(HunterBodyPartUnitTest, MissingTemplatesLeaveThePartsEmpty)
{
    GOGameObj* hunter = MakeHunter(0);
    HunterInfo info;
    info.mhHunter = hunter->GetHandle();
    Send(hunter, Hunter::kMsgSetUp, &info);
    const Hunter& h = *As<Hunter>(hunter);
    for (uint32_t i = 0; i < Hunter::kBodyPartCount; ++i)
        EXPECT_EQ(h.GetBodyPart(i).GetObject(), kNoGameObjHandle) << i;
    EXPECT_EQ(h.GetEmitter(), kNoGameObjHandle);
}

} // namespace HunterBodyPartTest_cpp
