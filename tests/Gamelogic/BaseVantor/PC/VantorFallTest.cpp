/*
 * Runs the hero's fall module against a recorded world and checks what it leaves behind: cues
 * played, messages sent, body settings, the prepared landing and the next module asked for. The
 * first two tests need no hero; the others share a fixture that swaps engine calls for recorders.
 * In those, a test sets up the world and entry parameters, activates the fall with the module that
 * ran before it, enters or updates the fall state, and then reads the records. Since player data
 * and some recorders are static, setup and teardown have to reset them between tests.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"

namespace VantorFallTest_cpp {

namespace {

// The expected numbers fix the ramp at 10 units per second towards a default of -30. From -55
// there are 25 units to go, and each 0.1 s frame covers one of them, so 25 frames are needed.
TEST(VantorFallTest, RampReachesTheDefaultGravityWithoutOvershoot)
{
    float gravity = -55.0f;
    const float dt = 0.1f;
    int frames = 0;
    // The frame limit makes a ramp that never arrives fail the checks below instead of hanging the
    // test.
    while (gravity < VantorFall::kfDefaultGravity && frames < 100) {
        gravity = VantorFall::RampGravity(gravity, dt);
        ++frames;
    }
    // An exact comparison is possible because the last step is clamped to the default rather than
    // merely ending near it.
    EXPECT_EQ(gravity, VantorFall::kfDefaultGravity);
    EXPECT_EQ(frames, 25); // 2.5 s
    // Starting above the default, the ramp goes down instead: half a second moves it by 5, from
    // -10 to -15.
    EXPECT_FLOAT_EQ(VantorFall::RampGravity(-10.0f, 0.5f), -15.0f);
    // A whole second would move the value by 10, but only 1 is left, so it stops at -30 and not at
    // -39.
    EXPECT_FLOAT_EQ(VantorFall::RampGravity(-29.0f, 1.0f), -30.0f);
}

// The hero tests change only the entry cue, the blend time and the root motion flag, so they lean
// on these defaults for everything else.
TEST(VantorFallTest, EntryParametersStartAtTheirDefaults)
{
    const VantorFall::EntryParams entry;
    EXPECT_EQ(entry.muiEntryCue, kNoResourceHandle);
    EXPECT_EQ(entry.mbRootMotion, 0);
    EXPECT_FLOAT_EQ(entry.mfBlendTime, 0.1f);
    EXPECT_EQ(entry.mbAerialFallAfterEntry, 0);
    EXPECT_EQ(entry.mbAerialFallBlendStart, 1);
    EXPECT_EQ(entry.mbGravityRamp, 1);
    EXPECT_FLOAT_EQ(entry.mfEntryValue2, 1.0f);
}

} // namespace

namespace {

constexpr uint32_t kMainLayer = 0xB37092DC;
// The handles only have to differ from each other, because the world keeps its scripted answers by
// handle.
constexpr GameObjHandle kCameraManager = 0xCA00;
constexpr GameObjHandle kActiveCamera = 0xCA01;
constexpr GameObjHandle kSecondCamera = 0xCA02;
constexpr GameObjHandle kHeroHandle = 0x4E01;

// A move played through a bone transition: the record and its bones.
struct Move {
    // A copy made during the play call. Its mpBones still points at the caller's array, so the
    // bones must be read from the vector below and not through the record.
    AnimCueProcTransitionBone record;
    std::vector<AnimTransBone> bones;
};

// The hero's fall in the recorded world: cues are found under their names,
// the main layer already plays something (so aligned starts go through a
// bone transition, which is recorded), and the first frame of every cue
// puts the root bone at smFirstFrame.
class VantorFallHeroTest : public ::testing::Test {
protected:
    // Everything replaced here has to be in place before a test activates the fall.
    void SetUp() override
    {
        // The list is static and would otherwise still hold the moves of the test before.
        smMoves.clear();
        Fall().InitAnimHandle();
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhHero = kHeroHandle;
        PlayerData::smPlayerInfo.mbInCombat = 0;
        mWorld.mPlaying[kMainLayer] = 1;
        // This message carries a struct, and its size is registered so that a test can read the
        // payload back as ApplyPlayAndMove_MsgData.
        mWorld.mSendSizes[CameraMsg::kApplyPlayAndMove] = sizeof(ApplyPlayAndMove_MsgData);
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                             const AnimCuePlayParams* params, unsigned int) -> unsigned int {
            // The cast holds only while each procedural play in these tests is a bone transition;
            // another kind of record would be misread here.
            const auto* record = static_cast<const AnimCueProcTransitionBone*>(params);
            smMoves.push_back(
                {*record, std::vector<AnimTransBone>(record->mpBones, record->mpBones + record->muiBoneCount)});
            return 1;
        };
        // Each cue reports exactly one animation, and the next function returns the cue's own
        // handle for it. Code that goes from a cue to its animation therefore always finds
        // something to ask the first frame of.
        gpAPIAnimation->AnimCueResourceGetAnimsCount = [](ResourceHandle) -> unsigned int { return 1; };
        gpAPIAnimation->AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) {
            *out = cue;
            return 1u;
        };
        // Only the position is filled in, and it is written without a null check, so a caller has
        // to pass it. The three other vectors stay as the caller left them.
        gpAPIAnimation->AnimGetBoneFirstFramePosition = [](GameObjHandle, GetObjParams*, unsigned int, ResourceHandle,
                                                           BUVector3*, BUVector3*, BUVector3*, BUVector3* position) {
            *position = smFirstFrame;
            return true;
        };
        // The stick rests.
        mInput = {};
        mInput.FillNotInit();
        // The replacement table is a member of the fixture, so the global pointer must be put back
        // before the fixture is destroyed.
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
    }
    void TearDown() override
    {
        gpAPIInput = mpSavedInput;
        // Player data is shared by all tests in the process; a handle or combat flag left here
        // would change the next one.
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mbInCombat = 0;
    }

    VantorFall& Fall() { return mHero->GetFall(); }
    // A null previous module stands for a fall with nothing running before it.
    void Activate(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Fall().Activate(enabled);
    }
    // The camera manager names an active camera that follows the hero, and
    // a second camera.
    void CamerasFollowTheHero()
    {
        // Answers are chosen by message id. Other ids also return 1 but leave the data untouched,
        // so only these two may be relied on for a handle.
        mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = kActiveCamera;
            if (id == CameraMsg::kGetTransitionSource)
                *static_cast<GameObjHandle*>(data) = kSecondCamera;
            return 1;
        };
        // Naming the hero as its anchor is what makes this camera count as following him. Without
        // this answer neither camera is told about the move.
        mWorld.mAnswers[kActiveCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetAnchor)
                *static_cast<GameObjHandle*>(data) = kHeroHandle;
            return 1;
        };
    }

    // Static because the engine functions are replaced by lambdas without captures, which cannot
    // reach the fixture object.
    static inline std::vector<Move> smMoves;
    static inline uint32_t smRand = 0;
    // The three components differ in size and sign, so a swapped axis or a wrong sign shows up in
    // the target position.
    static inline BUVector3 smFirstFrame{0.5f, 1.0f, -0.25f};

    FakeHeroWorld mWorld;
    FakeHero mHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

// The root bone stands at (2, 5, 3) and the cue's first frame puts it at (0.5, 1, -0.25). The cue
// must therefore be placed at the difference, (1.5, 4, 3.25), for the body not to jump.
TEST_F(VantorFallHeroTest, FreshFallStartsWhereTheRootBoneStandsAndTellsTheCameras)
{
    mWorld.mBones[mHero->GetBone(0)] = BUVector3(2.0f, 5.0f, 3.0f);
    CamerasFollowTheHero();
    Activate(nullptr);
    FakeHero::Enter(Fall(), VantorFall::kStateFall);

    ASSERT_EQ(smMoves.size(), 1u);
    const Move& move = smMoves[0];
    EXPECT_EQ(move.record.muiCue, VantorFall::kCueDefaultFall);
    EXPECT_EQ(move.record.muiFlags, 0x200001u);
    // The first frame's root offset is taken off the bone's position.
    EXPECT_FLOAT_EQ(move.record.mTargetPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(move.record.mTargetPosition.y, 4.0f);
    EXPECT_FLOAT_EQ(move.record.mTargetPosition.z, 3.25f);
    bool hand = false;
    bool rig = false;
    for (const AnimTransBone& bone : move.bones) {
        // The hand entry has to carry the height 5 set for the bone, not the 4 of the shifted
        // target. For the rig entry it is enough to be present.
        hand = hand || (bone.muiBone == VantorFall::kTransBoneHand && bone.mPosition.y == 5.0f);
        rig = rig || bone.muiBone == VantorFall::kTransBoneRig;
    }
    EXPECT_TRUE(hand);
    EXPECT_TRUE(rig);

    // The active camera comes first and the second one after it. Only the active camera was given
    // an anchor answer, so its anchor decides for both.
    const auto told = mWorld.Of(CameraMsg::kApplyPlayAndMove);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].to, kActiveCamera);
    EXPECT_EQ(told[1].to, kSecondCamera);
    const auto payload = FakeHeroWorld::PayloadAs<ApplyPlayAndMove_MsgData>(told[0]);
    EXPECT_FLOAT_EQ(payload.mTarget.z, 3.25f);
}

TEST_F(VantorFallHeroTest, CameraNotFollowingTheHeroIsNotTold)
{
    CamerasFollowTheHero();
    // With its answer removed, the active camera no longer names the hero as its anchor. The
    // aligned move must still be played; only the camera messages fall away.
    mWorld.mAnswers.erase(kActiveCamera);
    Activate(nullptr);
    FakeHero::Enter(Fall(), VantorFall::kStateFall);
    EXPECT_EQ(smMoves.size(), 1u);
    EXPECT_TRUE(mWorld.Of(CameraMsg::kApplyPlayAndMove).empty());
}

// Without an entry cue, the start is aligned only when no state came before. With one, the blend
// time decides instead: 0.1 aligns even when not fresh, 0 does not align even when fresh. The
// flags follow the presence of an entry cue and not the alignment.
TEST_F(VantorFallHeroTest, AlignedOnlyOnAFreshFallOrABlendedEntry)
{
    constexpr ResourceHandle kEntry = 0x1234;
    struct Case {
        ResourceHandle entry;
        float blend;
        bool fresh;
        bool aligned;
        uint32_t flags;
        uint32_t bones = FakeHeroWorld::kBoneCount;
    };
    const Case cases[] = {
        {kNoResourceHandle, 0.1f, true, true, 0x200001},
        {kNoResourceHandle, 0.1f, false, false, 0x200001},
        {kEntry, 0.1f, false, true, 0x200018},
        {kEntry, 0.0f, true, false, 0x200018},
        // A model without the root bone: aligning would place the cue on
        // the world's origin.
        {kNoResourceHandle, 0.1f, true, false, 0x200001, 0},
        {kEntry, 0.1f, false, false, 0x200018, 0},
    };
    for (const Case& c : cases) {
        mWorld.muiBoneCount = c.bones;
        // All cases share one fixture, so the records are emptied to keep a play of the previous
        // case from being counted.
        smMoves.clear();
        mWorld.mPlays.clear();
        mWorld.mMessages.clear();
        Fall().GetEntryParams().muiEntryCue = c.entry;
        Fall().GetEntryParams().mfBlendTime = c.blend;
        Activate(nullptr);
        // The enter function is called directly here because the case has to choose the previous
        // state: kNoState makes the fall fresh, 0 makes it a change from another state.
        FakeHero::SetState(Fall(), VantorFall::kStateFall);
        (Fall().*(Fall().GetStateEntry(VantorFall::kStateFall)->mEnter))(c.fresh ? BaseObject::kNoState : 0);
        // Aligned starts are recorded as moves and the others as plain plays. An empty list gives
        // 0, which matches no expected flags, so a missing play fails the check without reading
        // past the end.
        const uint32_t flags = c.aligned ? (smMoves.empty() ? 0 : smMoves[0].record.muiFlags)
                                         : (mWorld.mPlays.empty() ? 0 : mWorld.mPlays[0].flags);
        EXPECT_EQ(smMoves.size(), c.aligned ? 1u : 0u) << c.entry << " " << c.fresh;
        EXPECT_EQ(flags, c.flags) << c.entry << " " << c.fresh;
        // Only an aligned start asks the camera manager.
        EXPECT_EQ(mWorld.Of(CameraMsg::kGetActiveCamHandle).empty(), !c.aligned);
        // Each case ends with the module switched off, so that the next activation starts from the
        // same situation.
        LogicModuleDisabled_MsgData disabled{nullptr};
        Fall().Deactivate(disabled);
    }
}

TEST_F(VantorFallHeroTest, RootMotionEntryHandsTheBodyToTheAnimation)
{
    // A gravity other than zero is needed beforehand; otherwise the zero expected below would not
    // prove that the fall wrote it.
    mWorld.mParams.gravity = BUVector3(0.0f, -55.0f, 0.0f);
    Fall().GetEntryParams().muiEntryCue = 0x1234;
    Fall().GetEntryParams().mbRootMotion = 1;
    Activate(nullptr);
    FakeHero::Enter(Fall(), VantorFall::kStateFall);
    EXPECT_EQ(mWorld.mMoveByAnim.modeFlags, VantorFall::kRootMotionModeFlags);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.x, 1.0f);
    EXPECT_FLOAT_EQ(mWorld.mMoveByAnim.linearScales.z, 1.0f);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_EQ(mWorld.muiContext, 7u);
}

TEST_F(VantorFallHeroTest, LandingFollowsTheWayTheHeroCameDown)
{
    struct Case {
        const char* name;
        uint32_t recordCue;
        float rate;
        uint8_t flags;
        uint32_t landCue;
        uint8_t fromAerialFall;
    };
    const Case plain{"fall", VantorFall::kCueLandRecord, 1.25f, 1, VantorFall::kCueDefaultLanding, 0};
    // Differs from the plain landing in the landing cue alone; record cue, rate and flags stay the
    // same.
    const Case combat{"combat", VantorFall::kCueLandRecord, 1.25f, 1, VantorFall::kCueCombatLanding, 0};
    const Case aerial{"aerial", VantorAerialFall::kCueLandRecord, 0.0f, 0, VantorAerialFall::kCueLand, 1};
    // Reads the fall's own landing data at each call, also for the aerial case, since the aerial
    // fall writes its landing into the same place.
    const auto check = [this](const Case& c) {
        const VantorFall::LandAnims& land = Fall().GetLandAnims();
        EXPECT_EQ(land.muiRecordCue, c.recordCue) << c.name;
        EXPECT_EQ(land.mfTimeout, FLT_MAX) << c.name;
        EXPECT_FLOAT_EQ(land.mfRate, c.rate) << c.name;
        EXPECT_EQ(land.mfValue, 0.0f) << c.name;
        EXPECT_EQ(land.mbFlag1, c.flags) << c.name;
        EXPECT_EQ(land.mbFlag2, c.flags) << c.name;
        EXPECT_EQ(land.muiLandCue, c.landCue) << c.name;
        EXPECT_EQ(land.mbFromAerialFall, c.fromAerialFall) << c.name;
    };

    Activate(nullptr);
    check(plain);
    PlayerData::smPlayerInfo.mbInCombat = 1;
    // The combat flag is read when the landing is prepared, so changing it has no effect until
    // this call or a new activation.
    Fall().SetDefaultLandAnims();
    check(combat);
    PlayerData::smPlayerInfo.mbInCombat = 0;

    VantorAerialFall& aerialFall = mHero->GetAerialFall();
    aerialFall.InitAnimHandle();
    // The aerial fall is told that the fall ran before it. Its activation must overwrite the plain
    // landing prepared above.
    LogicModuleEnabled_MsgData fromFall{&Fall()};
    aerialFall.Activate(fromFall);
    check(aerial);
    // The ground move takes the record's cue as its scripted landing, run
    // at the landing speed whatever the stick.
    BXVector3 direction;
    const float speed = mHero->GetGroundMove().ComputeMoveSpeed(
        0.1f, BXVector3(0.0f, 0.0f, 1.0f), 0.3f, BXVector3::sZero, BXVector3(0.0f, 0.0f, 1.0f), direction);
    EXPECT_EQ(speed, VantorGroundMove::kfScriptedLandSpeed);

    // A fall after it prepares a plain landing again.
    Activate(&aerialFall);
    // Rate, flags, cues and the aerial mark all have to return; a value left from the aerial
    // landing would fail here.
    check(plain);
}

// A module before the fall, with the state bits it reports.
class FlaggedModule : public VantorModule {
public:
    explicit FlaggedModule(uint32_t flags) : VantorModule(1, 1), muiFlags(flags) {}
    uint32_t GetModuleType() const override { return Vantor::VNMODULE_NONE; }
    // The falls look at these bits on the previous module when they are activated.
    uint32_t GetStateFlag() override { return muiFlags; }

private:
    uint32_t muiFlags;
};

// A recharge needs the flag on the previous module and a lucky draw, and for the plain fall also
// player context 1. The draws fit one in four: 4 divides evenly by four, while 1 leaves a
// remainder.
TEST_F(VantorFallHeroTest, WebShotRechargesOnceInFourAfterAFlaggedModule)
{
    APIUtil util = {};
    util.FillNotInit();
    util.Rand = []() -> uint32_t { return smRand; };
    // The fixture does not restore this table, so the last line of the test does. Checks in
    // between must not leave the test early, or the global would point at a dead local.
    APIUtil* saved = gpAPIUtil;
    gpAPIUtil = &util;
    struct Case {
        uint32_t context;
        uint32_t flags;
        uint32_t rand;
        uint32_t fallRecharges; // the fall needs the second player context
        uint32_t aerialRecharges;
    };
    // The first row recharges both falls. Each later row changes one condition: the context, which
    // stops only the plain fall, then the draw, then the flag.
    const Case cases[] = {
        {1, VantorFall::kStateFlagWebShotRecharge, 0x4, 1, 1},
        {0, VantorFall::kStateFlagWebShotRecharge, 0x4, 0, 1},
        {1, VantorFall::kStateFlagWebShotRecharge, 0x1, 0, 0},
        {1, 0x8, 0x4, 0, 0},
    };
    // A web shot resting long enough to recharge; each request is counted
    // and taken back.
    VantorWebShot& shot = mHero->GetWebShot();
    FakeHero::SetState(shot, VantorWebShot::STATE_IDLE);
    FakeHero::Update(shot, VantorWebShot::STATE_IDLE, VantorWebShot::kfRechargeDelay);
    // Reading also clears the request, so the plain and the aerial fall can be counted one after
    // the other on the same web shot.
    auto recharged = [&shot]() -> uint32_t {
        const bool requested = shot.GetNextState(0) == VantorWebShot::STATE_RECHARGE;
        shot.SetNextState(BaseObject::kNoState, 0);
        return requested ? 1u : 0u;
    };
    for (const Case& c : cases) {
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        smRand = c.rand;
        // Has to outlive both activations, because each message holds a pointer to it.
        FlaggedModule previous(c.flags);
        Activate(&previous);
        EXPECT_EQ(recharged(), c.fallRecharges) << c.context << c.flags;
        LogicModuleEnabled_MsgData enabled{&previous};
        mHero->GetAerialFall().Activate(enabled);
        EXPECT_EQ(recharged(), c.aerialRecharges) << c.context << c.flags;
    }
    // No module before: nothing to read, nothing recharged.
    smRand = 0;
    // The draw of 0 and this context would both allow a recharge, so the missing module is the
    // only thing that can prevent it. One check covers both falls, as nothing clears the request
    // between them.
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    Activate(nullptr);
    LogicModuleEnabled_MsgData none{nullptr};
    mHero->GetAerialFall().Activate(none);
    EXPECT_EQ(recharged(), 0u);
    gpAPIUtil = saved;
}

TEST_F(VantorFallHeroTest, LongFastFallTurnsAerialUnlessALandingTargetIsHeld)
{
    struct Case {
        bool landingTarget;
        bool aerial;
    };
    const Case cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        // Clears the module asked for in the previous case; otherwise the aerial fall requested by
        // the first row would still be there in the second.
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        if (c.landingTarget) {
            ASSERT_TRUE(mHero.GiveLandingTarget());
        }
        // Set to 0 so that the 6 expected below must have been written by entering the fall.
        EmotionMatrixData::sActionCurrent = 0;
        Activate(nullptr);
        FakeHero::Enter(Fall(), VantorFall::kStateFall);
        EXPECT_EQ(EmotionMatrixData::sActionCurrent, 6) << c.landingTarget;
        mWorld.mVelocity = BUVector3(0.0f, -5.0f, 0.0f);
        // A single update of 1.3 s at a falling speed of 5 is enough to ask for the aerial fall. A
        // held landing target suppresses that request.
        FakeHero::Update(Fall(), VantorFall::kStateFall, 1.3f);
        EXPECT_EQ(mHero.NextMain() == &mHero->GetAerialFall(), c.aerial) << c.landingTarget;
        // Leaving the fall drops the landing target.
        LogicModuleDisabled_MsgData disabled{nullptr};
        Fall().Deactivate(disabled);
        // Only the second row really tests this, since the first never had a target.
        EXPECT_FALSE(mHero.HasLandingTarget()) << c.landingTarget;
    }
}

} // namespace

} // namespace VantorFallTest_cpp
