// The hunter's fight: where its web-rush points ride and when the current
// one is offered to the hero; the pacing of its guns; the shock wave one
// hunter at a time, with a real shock-wave copy, a missing one or one
// killed early; the web-rush phase; the web stages on its body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/Misc/BossShockwave.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/Curve.h"

namespace HunterFightTest_cpp {

class HunterFightTest : public HunterRig {
protected:
    static constexpr float kFarAway = 1000.0f;

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        HunterRig::TearDown();
    }

    // A set-up, active hunter with its centre at the origin, 3 up.
    GOGameObj* ActiveHunter(uint32_t points)
    {
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        HunterOptions options;
        options.pointOfferedList = true;
        GOGameObj* hunter = MakeHunter(0, options);
        mInfo.muiIndex = 0;
        mInfo.mhHunter = hunter->GetHandle();
        for (uint32_t p = 0; p < points; ++p)
            mInfo.mahWebRushPoints[p] = Recorder("point", GAMEOBJ_BASE, PointName(0, p))->GetHandle();
        mInfo.muiWebRushPointCount = points;
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        const BUVector3 up(0, 1, 0);
        const BUVector3 at(0, 0, 1);
        const BUVector3 origin(0, 0, 0);
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, &up, &at, &origin);
        Send(hunter, Hunter::kMsgActivate, nullptr);
        HeroAt(hunter, kFarAway);
        Step({hunter});
        // The level keeps the points off until one is offered.
        for (uint32_t p = 0; p < points; ++p)
            GLAPIGameObj::Activate(mInfo.mahWebRushPoints[p], nullptr, 0);
        return hunter;
    }

    // The hero upright at the distance along +z from the hunter's centre.
    static void HeroAt(GOGameObj* hunter, float distance)
    {
        BXMatrix4 frame;
        frame.SetRow(0, BXVector3(1, 0, 0));
        frame.SetRow(1, BXVector3(0, 1, 0));
        frame.SetRow(2, BXVector3(0, 0, 1));
        frame.SetRow(3, H(hunter)->GetFrame().GetRow(3) + BXVector3(0, 0, distance));
        PlayerData::smHeroPos = frame;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    bool PointActive(uint32_t p) const { return GLAPIGameObj::IsActive(mInfo.mahWebRushPoints[p], nullptr); }

    HunterInfo mInfo;
    GOGameObj* mpControl = nullptr;
};

// The point is offered to a hero strictly nearer than 45 and withdrawn only
// from one strictly farther than 50: in between nothing changes.
TEST_F(HunterFightTest, ThePointIsOfferedWithHysteresis)
{
    GOGameObj* hunter = ActiveHunter(2);
    struct Case {
        float distance;
        bool offered;
        size_t lists;
    };
    const Case cases[] = {
        {60.0f, false, 0}, {45.0f, false, 0}, {44.9f, true, 1},  {48.0f, true, 1},
        {50.0f, true, 1},  {50.1f, false, 1}, {47.0f, false, 1}, {30.0f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        HeroAt(hunter, c.distance);
        Step({hunter});
        EXPECT_EQ((H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered) != 0, c.offered);
        EXPECT_EQ(PointActive(0), c.offered);
        EXPECT_FALSE(PointActive(1));
        EXPECT_EQ(TraceOf("list " + Hex(kListPointOffered)).size(), c.lists);
    }
}

// While the hero rushes at the offered point nothing changes, however far he
// is; an unavailable hunter withdraws it and every other point.
TEST_F(HunterFightTest, TheRushedPointStaysAndAnUnavailableHunterWithdrawsAll)
{
    GOGameObj* hunter = ActiveHunter(2);
    HeroAt(hunter, 20.0f);
    Step({hunter});
    ASSERT_TRUE(PointActive(0));

    static GameObjHandle sTarget = kNoGameObjHandle;
    sTarget = mInfo.mahWebRushPoints[0];
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == Hunter::kMsgGetHeroTarget)
            *static_cast<GameObjHandle*>(data) = sTarget;
        return 1;
    };
    HeroAt(hunter, 80.0f);
    Step({hunter});
    EXPECT_TRUE(PointActive(0));
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered, 0u);
    EXPECT_TRUE(H(hunter)->VNWebRushMe());

    H(hunter)->SetNextState(Hunter::STATE_SHOCK_WAVE, Hunter::SLOT_MOVE);
    Step({hunter});
    Step({hunter});
    ASSERT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered, 0u);
    EXPECT_FALSE(PointActive(0));
    EXPECT_FALSE(PointActive(1));
}

// The points ride 3 below the hunter's centre: on its own frame with flag
// 0x4, upright and facing away from the hero with flag 0x8.
TEST_F(HunterFightTest, ThePointsRideBelowTheHunter)
{
    GOGameObj* hunter = ActiveHunter(2);
    HeroAt(hunter, 20.0f);
    struct Case {
        const char* what;
        std::vector<uint32_t> placement;
        bool ownFrame;
    };
    const Case cases[] = {
        {"own frame", {1, 0}, true},
        {"facing away", {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Relay(hunter, Hunter::kMsgPointPlacement, c.placement);
        Step({hunter});
        const BXMatrix4& frame = H(hunter)->GetFrame();
        const BXVector3 up = c.ownFrame ? BXVector3(frame.GetRow(1)) : BXVector3(0, 1, 0);
        BXVector3 forward = frame.GetRow(2);
        if (!c.ownFrame) {
            forward = BXVector3(frame.GetRow(3)) - BXVector3(PlayerData::smHeroPos.GetRow(3));
            forward.TryNormalize();
        }
        const BXVector3 expected = BXVector3(frame.GetRow(3)) - up * 3.0f;
        for (uint32_t p = 0; p < 2; ++p) {
            BUVector3 pointUp, at, position;
            GLAPIGameObj::GetPos(mInfo.mahWebRushPoints[p], nullptr, nullptr, &pointUp, &at, &position);
            EXPECT_NEAR(position.x, expected.x, 1e-3f);
            EXPECT_NEAR(position.y, expected.y, 1e-3f);
            EXPECT_NEAR(position.z, expected.z, 1e-3f);
            EXPECT_NEAR(at.x, forward.x, 1e-3f);
            EXPECT_NEAR(at.z, forward.z, 1e-3f);
        }
    }
}

// --- Fight states -----------------------------------------------------------------

// What the fight sends itself, in order: {id, u32 payload or 0}.
struct SelfPost {
    uint32_t id;
    uint32_t value;
    bool operator==(const SelfPost& o) const { return id == o.id && value == o.value; }
};

class HunterFightStatesTest;
HunterFightStatesTest* gFight = nullptr;

class HunterFightStatesTest : public HunterRig {
public:
    std::vector<SelfPost> mSelfPost;
    APILogic* mpSavedLogic = nullptr;
    static inline uint8_t sBusy = 0;

protected:
    static constexpr uint32_t kShockName = 0x5C0C0001;

    void SetUp() override
    {
        HunterRig::SetUp();
        gFight = this;
        sBusy = 0;
        mpSavedLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams* params, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e phase) {
            if (id == Hunter::kMsgStartAttack || id == Hunter::kMsgStopAttack || id == Hunter::kMsgExpireAttack) {
                uint32_t value = 0;
                if (data != nullptr && length >= sizeof(value))
                    std::memcpy(&value, data, sizeof(value));
                gFight->mSelfPost.push_back({id, value});
            }
            gFight->mpSavedLogic->PostMessage(to, params, id, data, length, phase);
        };
        gpAPILogic = &mLogic;
        InstallShockCopies();
        InstallRenderCamera();
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        Logic(mpControl)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == HunterControl::kMsgGetBusy)
                *static_cast<uint8_t*>(data) = sBusy;
            Rig()->Note("control " + Hex(id));
            return 1;
        };
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        gpAPILogic = mpSavedLogic;
        gFight = nullptr;
        HunterRig::TearDown();
    }

    GOGameObj* ActiveHunter(uint32_t index, HunterOptions options, const BXVector3& at)
    {
        options.fightLists = true;
        GOGameObj* hunter = MakeHunter(index, options);
        mInfos[index].muiIndex = index;
        SetUpAndActivate(hunter, mInfos[index], at);
        return hunter;
    }

    std::vector<SelfPost> TakeSelfPost()
    {
        std::vector<SelfPost> taken;
        taken.swap(mSelfPost);
        return taken;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    HunterInfo mInfos[2];
    GOGameObj* mpControl = nullptr;
    APILogic mLogic;
};

// The attack number is the step curve's value at the pacing time: a change
// starts attack n - 1 or stops firing; a waiting pacing or a busy control
// stops firing every frame; past the last key the pacing starts again.
TEST_F(HunterFightStatesTest, ThePacingFollowsTheCurveAndStopsWhenBusy)
{
    GOGameObj* hunter = ActiveHunter(0, HunterOptions{}, BXVector3(0, 10, 0));
    Hunter& h = *H(hunter);
    Step({hunter});
    ASSERT_NE(h.GetHunterFlags() & Hunter::kFlagSpotted, 0u);
    h.SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    // Keys (0, 0) (1, 0) (1.01, 2) (2, 2) (2.01, 0) (3, 0).
    struct Record {
        GLCurveArgs header;
        CurveKey keys[6];
    } record = {{0, 0, sizeof(GLCurveArgs) - GLCurveArgs::kuiKeyOffsetBase, 6},
                {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.01f, 2.0f}, {2.0f, 2.0f}, {2.01f, 0.0f}, {3.0f, 0.0f}}};
    const Curve curve(&record.header);
    h.SetFightPacing(0.0f);
    TakeSelfPost();

    const SelfPost kStart1{Hunter::kMsgStartAttack, 1};
    const SelfPost kStop{Hunter::kMsgStopAttack, 0};
    struct Case {
        float pacingBefore;
        uint8_t busy;
        int32_t attack;
        std::vector<SelfPost> posted;
        bool wrapped;
    };
    const Case cases[] = {
        // Leaving the fight left the attack number at 0.
        {0.0f, 0, 0, {}, false},        {0.5f, 0, 0, {}, false},        {1.0f, 0, 0, {}, false},
        {1.5f, 0, 2, {kStart1}, false}, {2.0f, 0, 2, {}, false},        {2.5f, 0, 0, {kStop}, false},
        {3.0f, 0, 0, {}, true},         {0.0f, 1, 0, {kStop}, false},   {0.5f, 1, 0, {kStop}, false},
        {1.0f, 0, 0, {}, false},        {1.5f, 0, 2, {kStart1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pacingBefore);
        sBusy = c.busy;
        EXPECT_FLOAT_EQ(h.GetFightPacing(), c.pacingBefore);
        EXPECT_EQ(h.UpdateAttackSequence(0.5f, curve), c.wrapped);
        EXPECT_EQ(h.GetAttackSequence(), c.attack);
        EXPECT_EQ(TakeSelfPost(), c.posted);
    }
    // A waiting pacing stops firing too.
    sBusy = 0;
    h.SetFightPacing(-1.0f);
    h.UpdateAttackSequence(0.5f, curve);
    EXPECT_EQ(h.GetAttackSequence(), 0);
    EXPECT_EQ(TakeSelfPost(), std::vector<SelfPost>{kStop});
}

// The variant's curve drives the ordinary fight's pacing; leaving the fight
// expires and stops the attacks.
TEST_F(HunterFightStatesTest, TheFightPacesWithTheVariantsCurveAndStopsOnLeaving)
{
    HunterOptions options;
    options.attackKeys = {{0.0f, 3.0f}, {5.0f, 3.0f}};
    GOGameObj* hunter = ActiveHunter(0, options, BXVector3(0, 10, 0));
    Hunter& h = *H(hunter);
    // Choosing the variant made the pacing wait 0.1 s.
    for (int i = 0; i < 3; ++i) {
        Step({hunter});
        EXPECT_EQ(h.GetAttackSequence(), 0) << i;
    }
    Step({hunter});
    Step({hunter});
    EXPECT_EQ(h.GetAttackSequence(), 3);
    EXPECT_NE(std::find(mSelfPost.begin(), mSelfPost.end(), SelfPost{Hunter::kMsgStartAttack, 2}), mSelfPost.end());
    TakeSelfPost();
    h.SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    EXPECT_EQ(TakeSelfPost(), (std::vector<SelfPost>{{Hunter::kMsgExpireAttack, 0}, {Hunter::kMsgStopAttack, 0}}));
    EXPECT_EQ(h.GetAttackSequence(), 0);
}

// Two hunters ready for the shock wave in one frame: the first to ask owns
// it, the other keeps flying. Without a template the owner's timers still
// end the state; leaving it frees the shock wave, starts the shared delay,
// makes the pacing wait and resumes the fight.
TEST_F(HunterFightStatesTest, OneHunterAtATimeAndAMissingTemplateStillEnds)
{
    HunterOptions options;
    options.shockDelay = 7.0f;
    GOGameObj* first = ActiveHunter(0, options, BXVector3(0, 10, 0));
    GOGameObj* second = ActiveHunter(1, options, BXVector3(10, 10, 0));
    Hunter::smfDelayBeforeNextFGFAttack = -1.0f;
    int frames = 0;
    while (Slot(first, Hunter::SLOT_MOVE) != Hunter::STATE_SHOCK_WAVE && frames < 60) {
        Step({first, second});
        ++frames;
    }
    // In view for 1 s first.
    EXPECT_GE(frames, 30);
    EXPECT_EQ(Hunter::smhFGFOwner, first->GetHandle());
    EXPECT_EQ(Slot(second, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    EXPECT_EQ(Slot(first, Hunter::SLOT_FIGHT), BaseObject::kNoState);
    EXPECT_NE(H(first)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(H(first)->GetShockWave(), kNoGameObjHandle);

    for (int i = 0; i < 3; ++i)
        Step({first, second});
    EXPECT_EQ(H(first)->GetShockSubState(), 2u);
    EXPECT_EQ(Slot(second, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    frames = 0;
    while (Slot(first, Hunter::SLOT_MOVE) == Hunter::STATE_SHOCK_WAVE && frames < 90) {
        Step({first, second});
        ++frames;
    }
    EXPECT_GE(frames, 44);
    EXPECT_LE(frames, 46);
    EXPECT_EQ(Slot(first, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    EXPECT_EQ(Slot(first, Hunter::SLOT_FIGHT), Hunter::STATE_FIGHT_CAT_AND_MOUSE);
    EXPECT_EQ(Hunter::smhFGFOwner, kNoGameObjHandle);
    EXPECT_NEAR(Hunter::smfDelayBeforeNextFGFAttack, 7.0f, 2 * kStep);
    EXPECT_LT(H(first)->GetFightPacing(), -2.9f);
    EXPECT_EQ(H(first)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(TraceOf("list " + Hex(kStateEnterBase + Hunter::STATE_SHOCK_WAVE)).size(), 1u);
    EXPECT_EQ(TraceOf("list " + Hex(kStateExitBase + Hunter::STATE_SHOCK_WAVE)).size(), 1u);
}

// With a real shock-wave copy: it is started naming the hunter, builds up
// once the total time is over, and its end message lets the hunter go.
TEST_F(HunterFightStatesTest, ARealShockWaveCopyEndsTheSlam)
{
    mbRealCopies = true;
    mpShockTemplate = Recorder("template", GAMEOBJ_BASE, kShockName);
    HunterOptions options;
    options.shockWaveTemplate = kShockName;
    options.shockTotalTime = 0.5f;
    options.shockHiddenTime = 100.0f;
    GOGameObj* hunter = ActiveHunter(0, options, BXVector3(0, 10, 0));
    Hunter& h = *H(hunter);
    h.SetNextState(Hunter::STATE_SHOCK_WAVE, Hunter::SLOT_MOVE);
    Step({hunter});
    ASSERT_EQ(mCopies.size(), 1u);
    GOGameObj* copy = mCopies[0];
    ASSERT_EQ(h.GetShockWave(), copy->GetHandle());
    const BXVector3 slam = h.GetSlamPoint();
    EXPECT_NEAR(slam.y, 10.0f, 1e-3f);

    int frames = 0;
    while (h.GetShockSubState() == 0u && frames < 30) {
        Step({hunter, copy});
        ++frames;
    }
    // The total time, not the hidden time, ended the wait.
    EXPECT_GE(frames, 14);
    EXPECT_LE(frames, 16);
    frames = 0;
    while (h.GetShockSubState() == 1u && frames < 30) {
        Step({hunter, copy});
        ++frames;
    }
    EXPECT_EQ(h.GetShockSubState(), 2u);
    EXPECT_NE(h.GetHunterFlags() & Hunter::kFlagShockWaveEnded, 0u);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(copy->GetHandle(), nullptr));
}

// A copy killed before it could report its end no longer holds the hunter
// and the shared shock wave.
TEST_F(HunterFightStatesTest, AKilledCopyStillEndsTheSlam)
{
    mpShockTemplate = Recorder("template", GAMEOBJ_BASE, kShockName);
    HunterOptions options;
    options.shockWaveTemplate = kShockName;
    GOGameObj* hunter = ActiveHunter(0, options, BXVector3(0, 10, 0));
    Hunter& h = *H(hunter);
    Hunter::smhFGFOwner = hunter->GetHandle();
    h.SetNextState(Hunter::STATE_SHOCK_WAVE, Hunter::SLOT_MOVE);
    Step({hunter});
    ASSERT_EQ(mCopies.size(), 1u);
    // No waiting time: the build-up is ordered in the first frame.
    EXPECT_EQ(TraceOf("shock"), (std::vector<std::string>{"shock " + Hex(BossShockwave::kMsgStart),
                                                          "shock " + Hex(BossShockwave::kMsgBuildUp),
                                                          "shock " + Hex(BossShockwave::kMsgHarmless)}));
    // The copy answers nothing: the hunter waits.
    for (int i = 0; i < 10; ++i)
        Step({hunter});
    EXPECT_EQ(h.GetShockSubState(), 1u);
    GLAPIGameObj::Kill(mCopies[0]->GetHandle(), nullptr);
    mGameObjMgr->ProcessKillRequests(false);
    Step({hunter});
    EXPECT_EQ(h.GetShockSubState(), 2u);
    int frames = 0;
    while (Slot(hunter, Hunter::SLOT_MOVE) == Hunter::STATE_SHOCK_WAVE && frames < 90) {
        Step({hunter});
        ++frames;
    }
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 47);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    EXPECT_EQ(Hunter::smhFGFOwner, kNoGameObjHandle);
}

// Leaving the shock wave resumes the fight, except for a hunter beaten into
// the crash meanwhile (the fight would fly it out of the crash) or one being
// switched off.
TEST_F(HunterFightStatesTest, LeavingTheShockWaveResumesTheFightOnlyWhenItGoesOn)
{
    struct Case {
        const char* what;
        uint32_t move;
        uint32_t fight;
    };
    const Case cases[] = {
        {"beaten", Hunter::STATE_STREET_CRASH, BaseObject::kNoState},
        {"switched off", BaseObject::kNoState, BaseObject::kNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One web-rush point: the first counted hit beats the hunter.
        mInfos[0].muiWebRushPointCount = 1;
        GOGameObj* hunter = ActiveHunter(0, HunterOptions{}, BXVector3(0, 10, 0));
        Step({hunter});
        H(hunter)->SetNextState(Hunter::STATE_SHOCK_WAVE, Hunter::SLOT_MOVE);
        Step({hunter});
        ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_SHOCK_WAVE);
        if (c.move == Hunter::STATE_STREET_CRASH)
            Relay(hunter, Hunter::kMsgWebRushHit, {});
        else
            Send(hunter, Hunter::kMsgDeactivate, nullptr);
        for (int i = 0; i < 3; ++i)
            Step({hunter});
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), c.move);
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_FIGHT), c.fight);
        EXPECT_EQ(Hunter::smhFGFOwner, kNoGameObjHandle);
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
        Step({hunter});
    }
}

// The web-rush phase: the hunter follows the streets while the control
// holds it; released, it waits 0.5 s and goes back to the ordinary fight,
// or, while a staged event runs, to the shock wave with no fight.
TEST_F(HunterFightStatesTest, TheWebRushPhaseHandsBack)
{
    struct Case {
        const char* what;
        bool staged;
        uint32_t fight;
        uint32_t move;
    };
    const Case cases[] = {
        {"ordinary", false, Hunter::STATE_FIGHT_CAT_AND_MOUSE, Hunter::STATE_FLY_IN_FRONT_VN},
        {"staged event", true, BaseObject::kNoState, Hunter::STATE_SHOCK_WAVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GOGameObj* hunter = ActiveHunter(0, HunterOptions{}, BXVector3(0, 10, 0));
        Step({hunter});
        Relay(hunter, Hunter::kMsgControlOnHunter, {1});
        Relay(hunter, Hunter::kMsgWebRushPhase, {1});
        for (int i = 0; i < 3; ++i)
            Step({hunter});
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_FIGHT), Hunter::STATE_FIGHT_VN_ON_ME);
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_FOLLOW_ROADS);
        if (c.staged)
            Send(hunter, Hunter::kMsgStartStagedEvent, nullptr);
        Relay(hunter, Hunter::kMsgWebRushPhase, {0});
        Relay(hunter, Hunter::kMsgControlOnHunter, {0});
        int frames = 0;
        while (Slot(hunter, Hunter::SLOT_FIGHT) == Hunter::STATE_FIGHT_VN_ON_ME && frames < 60) {
            Step({hunter});
            ++frames;
        }
        // The release is seen in the first frame, then 0.5 s.
        EXPECT_GE(frames, 16);
        EXPECT_LE(frames, 18);
        for (int i = 0; i < 2; ++i)
            Step({hunter});
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_FIGHT), c.fight);
        EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), c.move);
        EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagStagedEventRuns, 0u);
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
        Step({hunter});
    }
}

// --- Web on the body ----------------------------------------------------------------

class HunterWebTest : public HunterRig {
protected:
    static constexpr uint32_t kWebPartName = 0x3EB00007;
    static constexpr uint32_t kMaterials[4] = {0x52D8FA90, 0xCBD1AB2A, 0xBCD69BBC, 0x22B20E1F};
    static constexpr uint32_t kAnims[4] = {0x696F9D61, 0xC87FA591, 0x1E5F4FFE, 0x512ED230};

    void SetUp() override
    {
        HunterRig::SetUp();
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto* at = std::find(std::begin(kMaterials), std::end(kMaterials), crc);
            return static_cast<uint32_t>(at - std::begin(kMaterials));
        };
        m3dObj.MaterialSetEnable = [](GameObjHandle, GetObjParams*, uint32_t material, bool on) {
            Rig()->Note("material " + std::to_string(material) + (on ? " on" : " off"));
        };
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t,
                                                  uint32_t crc) -> MaterialAnimHandle { return crc; };
        m3dObj.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t material, MaterialAnimHandle anim, uint32_t,
                                     GameObjHandle, GetObjParams*) {
            Rig()->Note("anim " + std::to_string(material) + " " + Hex(anim));
        };
        gpAPI3dObj = &m3dObj;
        mpSavedGameObj = gpAPIGameObj;
        mGameObj = *gpAPIGameObj;
        // Copies of the web part's template are plain recorders.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return static_cast<HunterWebTest*>(Rig())->Recorder("web copy", GAMEOBJ_3DOBJ, 0)->GetHandle();
        };
        gpAPIGameObj = &mGameObj;
    }

    void TearDown() override
    {
        gpAPIGameObj = mpSavedGameObj;
        gpAPI3dObj = mpSaved3dObj;
        HunterRig::TearDown();
    }

    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
};

// Activation hides the four stages; a hit whose damage is exactly a
// quarter, half, three quarters or all of the limit shows that stage, and
// damage that steps over a quarter leaves it hidden.
TEST_F(HunterWebTest, EachExactQuarterOfTheLimitShowsItsStage)
{
    struct Case {
        uint32_t limit;
        uint32_t perHit;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {100,
         25,
         {"material 0 on", "anim 0 696F9D61", "material 1 on", "anim 1 C87FA591", "material 2 on", "anim 2 1E5F4FFE",
          "material 3 on", "anim 3 512ED230"}},
        // 30, 60, 90, 120: no exact quarter.
        {100, 30, {}},
        // 50, 100: half and all.
        {100, 50, {"material 1 on", "anim 1 C87FA591", "material 3 on", "anim 3 512ED230"}},
        // Integer quarters of 6: 1, 3, 4, 6; four hits reach 4.
        {6,
         1,
         {"material 0 on", "anim 0 696F9D61", "material 1 on", "anim 1 C87FA591", "material 2 on", "anim 2 1E5F4FFE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perHit);
        Recorder("web part", GAMEOBJ_3DOBJ, kWebPartName);
        HunterOptions options;
        options.damageLimit = c.limit;
        options.damagePerHit = c.perHit;
        options.webPartTemplate = kWebPartName;
        GOGameObj* hunter = MakeHunter(0, options);
        HunterInfo info;
        info.mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &info);
        ASSERT_NE(As<Hunter>(hunter)->GetBodyPart(7).GetObject(), kNoGameObjHandle);
        mTrace.clear();
        Send(hunter, Hunter::kMsgActivate, nullptr);
        std::vector<std::string> hidden = {"material 0 off", "material 1 off", "material 2 off", "material 3 off"};
        EXPECT_EQ(TraceOf("material"), hidden);
        mTrace.clear();
        for (int i = 0; i < 4; ++i) {
            HitData hit;
            hit.type = Hunter::kWebShotHitKind;
            Send(hunter, HitData::kMsgHit, &hit);
        }
        std::vector<std::string> shown = TraceOf("material");
        for (const std::string& line : TraceOf("anim"))
            shown.push_back(line);
        std::vector<std::string> expected;
        for (size_t i = 0; i < c.hits.size(); i += 2)
            expected.push_back(c.hits[i]);
        for (size_t i = 1; i < c.hits.size(); i += 2)
            expected.push_back(c.hits[i]);
        EXPECT_EQ(shown, expected);
        Send(hunter, Hunter::kMsgDeactivate, nullptr);
    }
}

} // namespace HunterFightTest_cpp
