#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraRig.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Gamelogic/Common/Camera/CamProperties.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"

namespace {

// Shake animations by slot: main, alternative (0: none).
constexpr uint32_t kCalm = 0x5000;
constexpr uint32_t kPaused = 0x5001;
constexpr uint32_t kBaseAnim = 0xBA5E;

class CameraHolderTest : public CameraRig {
protected:
    struct ShakeRecord {
        BaseArgs header;
        uint32_t muiSlot;
        uint32_t muiMain;
        uint32_t muiAlternative;
    };
    struct HolderArgs {
        BaseArgs header;
        uint32_t muiBaseAnim;
        uint16_t muiShakeOffset;
        uint16_t muiShakeCount;
        uint32_t muiCameraName;
        ShakeRecord maShakes[6];
    };
    // One animation play as the animation stand-in saw it.
    struct PlayRecord {
        uint32_t cue;
        uint32_t anim;
        uint32_t flags;
        uint8_t transition;
        float blend;
    };

    void SetUp() override
    {
        CameraRig::SetUp();
        sTest = this;
        mAnimationFamily.Init();
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            sTest->mPlays.push_back(
                {cue.muiNameCRC, play->muiCue, play->muiFlags, play->mucTransition, play->mfTransitionTime});
            sTest->mPlaying[cue.muiNameCRC] = play->muiCue;
            return kCueHandle;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = sTest->mPlaying.find(cue.muiNameCRC);
            return found != sTest->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.BlenderSetBlendMode = [](GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int) {
            return true;
        };
        mAnimation.BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams&,
                                       const BlenderFadeParams& fade) {
            sTest->mFades.push_back(fade.mfTime);
            return true;
        };
        mpPreviousAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;

        mArgs.header = {sizeof(HolderArgs), 0x4, 1};
        mArgs.muiBaseAnim = kBaseAnim;
        mArgs.muiShakeOffset = offsetof(HolderArgs, maShakes) - offsetof(HolderArgs, muiShakeOffset);
        mArgs.muiShakeCount = 6;
        mArgs.muiCameraName = kLensName;
        const ShakeRecord records[] = {
            {{24, 0x5, 1}, 0, kCalm, kPaused},     {{24, 0x5, 1}, 1, 0x5101, 0xFFFFFFFF},
            {{24, 0x5, 1}, 2, 0x5102, 0x5202},     {{24, 0x5, 1}, 3, 0x5103, 0xFFFFFFFF},
            {{24, 0x5, 1}, 4, 0x5104, 0xFFFFFFFF}, {{24, 0x5, 1}, 12, 0x5112, 0xFFFFFFFF},
        };
        std::copy(std::begin(records), std::end(records), mArgs.maShakes);
        mHolderObject = Object("CameraHolder");
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(mHolderObject)->mpParamBlock);
        Instance(mHolderObject)->Constructor();
        Instance(mHolderObject)->Init();
        Instance(mHolderObject)->PostInit();
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[0] = kNoGameObjHandle;
        uint8_t on = 1;
        Send(mHolderObject, CameraMsg::kHolderActivate, &on);
        Frame(mHolderObject, 0.0f);
        mPlays.clear();
    }

    void TearDown() override
    {
        gpAPIAnimation = mpPreviousAnimation;
        sTest = nullptr;
        CameraRig::TearDown();
    }

    CameraHolder* Holder() { return As<CameraHolder>(mHolderObject); }

    void Shake(uint32_t slot, uint32_t kind, float duration, uint32_t priority, float blend = 0.01f)
    {
        CameraHolder::ShakeData shake{slot, kind, duration, blend, priority};
        Send(mHolderObject, CameraHolder::kMsgShake, &shake);
    }

    // The shake animations played since the last call, as "anim/flags/transition".
    std::vector<std::string> TakeShakePlays()
    {
        std::vector<std::string> plays;
        for (const PlayRecord& play : mPlays) {
            if (play.cue != CameraHolder::kCueShake)
                continue;
            char text[48];
            std::snprintf(text, sizeof(text), "%X/%X/%u", play.anim, play.flags, play.transition);
            plays.push_back(text);
        }
        mPlays.clear();
        return plays;
    }

    static constexpr unsigned int kCueHandle = 0x77;
    static inline CameraHolderTest* sTest = nullptr;
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    std::vector<PlayRecord> mPlays;
    std::map<uint32_t, uint32_t> mPlaying;
    std::vector<float> mFades;
    HolderArgs mArgs{};
    GOGameObj* mHolderObject = nullptr;
};

TEST_F(CameraHolderTest, ActivationBindsTheLensAndPlaysTheRestPoses)
{
    EXPECT_EQ(Holder()->GetCameraObject(), mLens->GetHandle());
    EXPECT_EQ(PlayerData::smPlayerInfo.mahCameras[0], mLens->GetHandle());
    EXPECT_EQ(PlayerData::smPlayerInfo.mhCameraHolder, mHolderObject->GetHandle());
    EXPECT_EQ(mPlaying[CameraHolder::kCueBase], kBaseAnim);
    EXPECT_EQ(mPlaying[CameraHolder::kCueShake], kCalm);
    EXPECT_EQ(CurrentState(mHolderObject), CameraHolder::kStateActive);
}

TEST_F(CameraHolderTest, HighestLiveEntryPlaysAndTheNextReturnsWhenItEnds)
{
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5101/1/1"});
    // Looping with an alternative: the alternative plays.
    Shake(2, CameraHolder::kKindLoop, 1.0f, 2);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5202/1/1"});
    // A lower request is stored but plays nothing while 2 is on top.
    Shake(3, 0, 0.0f, 1);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    Frame(mHolderObject, 0.5f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    Frame(mHolderObject, 0.5f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5103/10/1"}) << "entry 1 one-shot";
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());

    // A priority-0 stop while 1 is live clears entry 0 and plays nothing.
    Shake(0, 0, 0.0f, 0, 0.0f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    EXPECT_FALSE(Holder()->GetShakeEntry(0).IsLive());
    EXPECT_EQ(Holder()->GetShakeEntry(0).mShake.muiSlot, 0u);
}

TEST_F(CameraHolderTest, SlotTenPlaysSlotThreeAndOutOfRangeRequestsAreIgnored)
{
    Shake(10, CameraHolder::kKindLoop, 0.0f, 1);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5103/1/1"});
    Shake(12, CameraHolder::kKindLoop, 0.0f, 2);
    Shake(1, CameraHolder::kKindLoop, 0.0f, 3);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());
    // A slot without animation changes the entry and plays nothing.
    Shake(5, CameraHolder::kKindLoop, 0.0f, 2);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    EXPECT_EQ(Holder()->GetShakeEntry(2).mShake.muiSlot, 5u);
}

TEST_F(CameraHolderTest, StopReturnsToTheCalmLoop)
{
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    TakeShakePlays();
    Shake(0, CameraHolder::kKindBlendBack, 0.0f, 0, 0.3f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5000/1/1"});
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    TakeShakePlays();
    Shake(0, 0, 0.0f, 0);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5000/1/0"});
}

TEST_F(CameraHolderTest, PausesNestAndTheLastRequestOfEachPriorityWins)
{
    uint8_t pause = 1;
    uint8_t resume = 0;
    Send(mHolderObject, CameraHolder::kMsgShakePause, &pause);
    Send(mHolderObject, CameraHolder::kMsgShakePause, &pause);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5001/1/1"});
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    Shake(4, CameraHolder::kKindLoop, 0.0f, 0);
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5104/1/1"});
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(Holder()->GetPauseCount(), 0u);
}

TEST_F(CameraHolderTest, ShakeLevelByDistance)
{
    GOGameObj* source = Plain(GAMEOBJ_3DOBJ, 0);
    GOGameObj* target = Plain(GAMEOBJ_3DOBJ, 0);
    struct Case {
        float distance;
        uint32_t nearLevel;
        uint32_t farLevel;
        float nearDistance;
        float farDistance;
        uint32_t level;
    };
    const Case cases[] = {
        {42.5f, 0, 4, 10.0f, 75.0f, 2}, {10.0f, 0, 4, 10.0f, 75.0f, 0},  {5.0f, 0, 4, 10.0f, 75.0f, 0},
        {75.0f, 0, 4, 10.0f, 75.0f, 4}, {200.0f, 0, 4, 10.0f, 75.0f, 4}, {10.0f, 1, 4, 10.0f, 10.0f, 1},
        {11.0f, 1, 4, 10.0f, 10.0f, 4}, {0.0f, 14, 4, 10.0f, 75.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const BXVector3 pos(c.distance, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &pos);
        const CameraHolder::ShakeScale scale{{source->GetHandle(), PositionHelper::kuiNoBone},
                                             {target->GetHandle(), PositionHelper::kuiNoBone},
                                             c.farLevel,
                                             c.nearLevel,
                                             c.farDistance,
                                             c.nearDistance};
        EXPECT_EQ(CameraHolder::ComputeShakeByDistance(scale), c.level);
    }
}

// A distance shake with a period follows the distance while it lasts.
TEST_F(CameraHolderTest, PeriodicDistanceShakeFollowsTheDistance)
{
    GOGameObj* source = Plain(GAMEOBJ_3DOBJ, 0);
    GOGameObj* target = Plain(GAMEOBJ_3DOBJ, 0);
    const BXVector3 near(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &near);
    CameraHolder::ShakeScaleData shake{};
    shake.mShake = {0, CameraHolder::kKindLoop, 0.0f, 0.01f, 0};
    shake.mScale = {{source->GetHandle(), PositionHelper::kuiNoBone},
                    {target->GetHandle(), PositionHelper::kuiNoBone},
                    4,
                    0,
                    75.0f,
                    10.0f};
    shake.mfPeriod = 0.1f;
    Send(mHolderObject, CameraHolder::kMsgShakeByDistance, &shake);
    // At distance 0 the level is 0: slot 0, looping kind, so its
    // alternative, cut in.
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5001/1/0"});
    EXPECT_TRUE(Holder()->GetShakeEntry(0).IsLive()) << "the distance part keeps it";
    const BXVector3 far(42.5f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &far);
    Frame(mHolderObject, 0.1f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5202/1/1"});
    // A plain request on the same priority drops the distance part.
    Shake(0, 0, 0.0f, 0);
    EXPECT_FALSE(Holder()->GetShakeEntry(0).IsLive());
}

TEST_F(CameraHolderTest, CameraAnimationEndClearsTheAnimatedFovAndTellsTheRequester)
{
    GOGameObj* manager = Manager();
    RunFrame(manager);
    CameraAnimUpdate_MsgData animated{};
    animated.muiFlags = CameraManager::kAnimFlagFov;
    animated.mfFov = 0.5f;
    CameraManager::HandleCameraAnimUpdate(animated);
    const CamProperties* lens = TheManager(manager)->GetProperties().GetRecord(0);
    ASSERT_NE(lens, nullptr);
    ASSERT_TRUE(lens->GetEntry(CAMPROPERTY_FOV, CameraManager::kAnimatedFovPriority).IsSet());
    GOGameObj* requester = Traced("Requester", GAMEOBJ_BASE, 0);
    CameraHolder::CameraAnimRequest request{};
    request.mPlay.muiCue = 0xCA11;
    request.mPlay.muiFlags = 0;
    request.mhRequester = requester->GetHandle();
    Send(mHolderObject, CameraHolder::kMsgPlayCameraAnim, &request);
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().cue, CameraHolder::kCueBase);
    EXPECT_EQ(mPlays.back().flags, 0x18u);
    EXPECT_EQ(Holder()->GetCameraAnim(), 0xCA11u);

    AnimCueEnd_MsgData end;
    end.muiCueName = CameraHolder::kCueBase;
    end.muiEndedAnim = 0xCA11;
    Send(mHolderObject, CameraHolder::kMsgAnimEnd, &end);
    EXPECT_EQ(end.muiNextCue, kBaseAnim);
    EXPECT_EQ(end.muiFlags, CameraHolder::kPlayLoop);
    EXPECT_EQ(Received("Requester", CameraHolder::kMsgAnimEnd), 1u);
    EXPECT_FALSE(lens->GetEntry(CAMPROPERTY_FOV, CameraManager::kAnimatedFovPriority).IsSet());

    // A stop naming an animation that no longer plays does nothing.
    mPlaying[CameraHolder::kCueBase] = 0x1234;
    float blend = 0.3f;
    mPlays.clear();
    Send(mHolderObject, CameraHolder::kMsgStopCameraAnim, &blend);
    EXPECT_TRUE(mPlays.empty());
    mPlaying[CameraHolder::kCueBase] = 0xCA11;
    Send(mHolderObject, CameraHolder::kMsgStopCameraAnim, &blend);
    ASSERT_EQ(mPlays.size(), 1u);
    EXPECT_EQ(mPlays[0].anim, kBaseAnim);
    EXPECT_EQ(mPlays[0].transition, CameraHolder::kTransitionStop);
    EXPECT_FLOAT_EQ(mPlays[0].blend, 0.3f);
    EXPECT_EQ(Holder()->GetCameraAnim(), kNoResourceHandle);
    ASSERT_FALSE(mFades.empty());
    EXPECT_FLOAT_EQ(mFades.back(), 0.2f);
}

} // namespace
