// The third destroyer's ride fight driven by a scripted level (cutscene and
// mash objects that report their ends, a fighter that hands phase 2 back):
// a golden trace from activation to the boss's defeat, the fight start by
// the stored stage, the failure and time-out paths of the mashes, the
// volleys, the walk, and the records and messages the level may get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Destroyer03Rig.h"

namespace Destroyer03Test_cpp {

using namespace Destroyer03Rig;

class Destroyer03Test : public Destroyer03TestRig {
protected:
    void Activated()
    {
        Send(mBoss, D03::kMsgActivate, nullptr);
        Flush();
        Step();
        Take();
    }

    // Activated with phase 1 reached before: the ride and the combat run.
    void InPhase1()
    {
        muiStoredStage = D03::STAGE_PHASE1;
        Activated();
        Step();
        Step();
        Take();
    }

    size_t Count(const std::vector<std::string>& trace, const std::string& line)
    {
        return static_cast<size_t>(std::count(trace.begin(), trace.end(), line));
    }
};

TEST_F(Destroyer03Test, GoldenRideFightToTheBossDefeat)
{
    Make(Args());
    Take();
    Note("-- activate");
    Send(mBoss, D03::kMsgActivate, nullptr);
    Flush();
    Trace();
    Note("-- first intro cutscene ends");
    CutsceneEnd("I1");
    Trace();
    Note("-- second intro cutscene");
    Act(D03::kActionIntroSecond);
    CutsceneEnd("I2");
    Trace(2);
    Note("-- combat: the hero in the mash state draws fire");
    PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
    Trace(6);
    Note("-- the enemies leave");
    for (uint32_t i = Boss().GetEnemyCount(); i-- > 0;) {
        GameObjHandle enemy = Boss().GetEnemy(i).mhObject;
        Send(mBoss, D03::kMsgEnemyDestroyed, &enemy);
    }
    PlayerData::smuiHeroStateFlags = 0;
    Trace(2);
    Note("-- first stage change");
    Act(D03::kActionStageChangeB);
    Trace();
    CutsceneEnd("stageA");
    Trace();
    Note("-- the fighter is beaten: phase 2");
    Send(mBoss, D03::kMsgJumpToPhase2, nullptr);
    Flush();
    Trace();
    Note("-- first mash");
    CutsceneEnd("C1");
    Act(D03::kActionMashDone, Handle("M1"));
    Trace();
    Note("-- second mash with a dodge warning");
    CutsceneEnd("C3");
    Trace(6);
    Act(D03::kActionDodged);
    Trace(2);
    Act(D03::kActionMashDone, Handle("M2"));
    Trace();
    Note("-- last mash");
    CutsceneEnd("C5");
    Act(D03::kActionMashDone, Handle("M3"));
    Trace();
    // {repeats, line}
    const std::vector<std::pair<int, std::string>> golden = {
        {1, "-- activate"},
        {1, "obj80 D2ADBFA2"},
        {1, "health 3F5814A2"},
        {1, "hero F52E8358"},
        {1, "on E4"},
        {1, "on E8"},
        {1, "on D4"},
        {1, "on DC"},
        {1, "off D8"},
        {1, "off E0"},
        {1, "act 030"},
        {1, "attach introObj to hero"},
        {1, "I1 9D9A1F70"},
        {1, "fight Intro"},
        {1, "-- first intro cutscene ends"},
        {1, "manager 4541CDD2"},
        {1, "hero DE9BD958"},
        {1, "wallCrawl 56E9C8CB"},
        {1, "fight Intro"},
        {1, "-- second intro cutscene"},
        {1, "I2 9D9A1F70"},
        {1, "act 034"},
        {1, "play boss A13C layer E51B604 flags 1"},
        {1, "play boss A140 layer 8F8837FC flags 1"},
        {1, "detach dorrik"},
        {1, "attach dorrik to boss bone 255"},
        {1, "play dorrik A02C layer 5E26D394 flags 1"},
        {1, "hero E8D78311"},
        {1, "act 038"},
        {1, "hero DE9BD958"},
        {1, "on enemy0"},
        {1, "enemy0 2F6114F8"},
        {1, "fight Phase1 stage P1Combat"},
        {1, "override manager boss"},
        {1, "detach playerCam"},
        {1, "attach camInstance to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager 685093FF"},
        {1, "listener 1 listener"},
        {1, "hero 923FE945"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "-- combat: the hero in the mash state draws fire"},
        {1, "play boss A144 layer E51B604 flags 16"},
        {1, "on proj0"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "on proj1"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj0"},
        {1, "on proj2"},
        {1, "on enemy1"},
        {1, "enemy1 2F6114F8"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj1"},
        {1, "on proj3"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj2"},
        {1, "on proj4"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off proj3"},
        {1, "on proj5"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "-- the enemies leave"},
        {1, "enemy1 4F9B9739"},
        {1, "enemy0 4F9B9739"},
        {1, "off proj4"},
        {1, "ride InstancesActive fight Phase1 stage P1Combat"},
        {1, "off impact"},
        {1, "off projTemplate"},
        {1, "impact F5A9CE6C"},
        {1, "ride InstancesActive fight Phase1"},
        {1, "-- first stage change"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "stageA 9D9A1F70"},
        {1, "listener 1 none"},
        {1, "override manager none"},
        {1, "detach camInstance"},
        {1, "attach playerCam to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager FF438103"},
        {1, "hero DE9BD958"},
        {1, "hero F0B031B7"},
        {1, "fight Phase1"},
        {1, "off D4"},
        {1, "on D8"},
        {1, "hero DE9BD958"},
        {1, "override manager boss"},
        {1, "detach playerCam"},
        {1, "attach camInstance to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager 685093FF"},
        {1, "listener 1 listener"},
        {1, "act 134"},
        {1, "detach dorrik"},
        {1, "fighter 4D9C1AE5"},
        {1, "fighter 48A944B0"},
        {1, "on fighter"},
        {1, "hero E8D78311"},
        {1, "hero 923FE945"},
        {1, "ride InstancesActive fight Phase1 stage P1Dorrik"},
        {1, "-- the fighter is beaten: phase 2"},
        {1, "detach carrier"},
        {1, "detach dorrik"},
        {1, "attach dorrik to carrier"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "C1 9D9A1F70"},
        {1, "listener 1 none"},
        {1, "override manager none"},
        {1, "detach camInstance"},
        {1, "attach playerCam to holder bone 4"},
        {1, "hero 35DFB73A"},
        {1, "manager FF438103"},
        {1, "stop boss layer E51B604"},
        {1, "stop boss layer 8F8837FC"},
        {1, "act 03C"},
        {1, "act 040"},
        {1, "hero DE9BD958"},
        {1, "hero F0B031B7"},
        {1, "fight Phase2"},
        {1, "-- first mash"},
        {1, "M1 E3A48A39"},
        {1, "C2 943BD5CB"},
        {1, "C2 9D9A1F70"},
        {1, "C2 4C5B6EE6"},
        {1, "C3 9D9A1F70"},
        {1, "C4 943BD5CB"},
        {1, "fight Phase2"},
        {1, "-- second mash with a dodge warning"},
        {1, "M2 E3A48A39"},
        {1, "C4 943BD5CB"},
        {1, "C4 9D9A1F70"},
        {5, "fight Phase2 mash Mashing"},
        {1, "hero C5845BAA"},
        {1, "halo dorrik 1"},
        {2, "fight Phase2 mash DodgeWarning"},
        {1, "halo dorrik 0"},
        {1, "fight Phase2"},
        {1, "C4 4C5B6EE6"},
        {1, "C5 9D9A1F70"},
        {1, "C6 943BD5CB"},
        {1, "fight Phase2"},
        {1, "-- last mash"},
        {1, "M3 E3A48A39"},
        {1, "attach grip1 to hero"},
        {1, "on grip1"},
        {1, "attach grip2 to hero"},
        {1, "on grip2"},
        {1, "C6 9D9A1F70"},
        {1, "detach grip1"},
        {1, "off grip1"},
        {1, "detach grip2"},
        {1, "off grip2"},
        {1, "C6 4C5B6EE6"},
        {1, "act 044"},
        {1, "act 0B0"},
        {1, "fight BossDeath"},
    };
    const auto actual = Compress(Take());
    if (actual != golden)
        Print(actual);
    EXPECT_EQ(actual, golden);
    EXPECT_EQ(muiStoredStage, uint32_t(D03::STAGE_PHASE2));
}

// StartFight picks the fight's beginning from the stored stage: no record or
// phase 1 and the second fighter's stage resume the ride, phase 2 jumps
// there, anything else replays the intro. A stage of 0 becomes 1 when the
// ride starts.
TEST_F(Destroyer03Test, StartFightByTheStoredStage)
{
    struct Case {
        bool record;
        uint32_t stage;
        uint32_t fight;
        uint32_t stageLayer;
    };
    for (const Case& c : {Case{false, 0, D03::STATE_PHASE1, D03::STATE_P1_COMBAT},
                          Case{true, D03::STAGE_NONE, D03::STATE_INTRO, D03::kNoState},
                          Case{true, D03::STAGE_PHASE1, D03::STATE_PHASE1, D03::STATE_P1_COMBAT},
                          Case{true, D03::STAGE_DORRIK, D03::STATE_PHASE1, D03::STATE_P1_DORRIK},
                          Case{true, D03::STAGE_PHASE2, D03::STATE_PHASE2, D03::kNoState},
                          Case{true, 4, D03::STATE_INTRO, D03::kNoState}}) {
        SCOPED_TRACE(std::to_string(c.record) + " " + std::to_string(c.stage));
        TearDown();
        SetUp();
        mbHasRecord = c.record;
        muiStoredStage = c.stage;
        Make(Args());
        Activated();
        Step();
        EXPECT_EQ(Boss().GetCurrentState(D03::LAYER_FIGHT), c.fight);
        EXPECT_EQ(Boss().GetCurrentState(D03::LAYER_STAGE), c.stageLayer);
    }
    // Stage 0 replays the intro, and reaching phase 1 raises it to 1.
    mbHasRecord = true;
    muiStoredStage = D03::STAGE_NONE;
    TearDown();
    SetUp();
    Make(Args());
    Activated();
    Act(D03::kActionIntroSecond);
    CutsceneEnd("I2");
    Step();
    EXPECT_EQ(muiStoredStage, uint32_t(D03::STAGE_PHASE1));
}

// A failed mash ends the game; a mash that times out tells the hero which
// one, except the last, which plays the game-over cutscene first.
TEST_F(Destroyer03Test, MashFailureAndTimeOut)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"first mash fails",
         [this] { Act(D03::kActionMashFail, Handle("M1")); },
         {"act 044", "act 0B4", "hero 3F9A75C2"}},
        {"last mash fails",
         [this] { Act(D03::kActionMashFail, Handle("M3")); },
         {"detach grip1", "off grip1", "detach grip2", "off grip2", "act 044", "act 0B4", "hero 3F9A75C2"}},
        {"first mash times out", [this] { CutsceneEnd("C2"); }, {"hero DDDEF9A4"}},
        {"second mash times out", [this] { CutsceneEnd("C4"); }, {"hero DDDEF9A4"}},
        {"last mash times out",
         [this] {
             CutsceneEnd("C6");
             CutsceneEnd("gameOverCs");
         },
         {"detach grip1", "off grip1", "detach grip2", "off grip2", "gameOverCs 9D9A1F70", "act 044", "act 0B4",
          "hero 3F9A75C2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        muiStoredStage = D03::STAGE_PHASE2;
        Make(Args());
        Activated();
        Step();
        Take();
        PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
        c.run();
        Step();
        Step();
        auto trace = Take();
        trace.erase(std::remove_if(trace.begin(), trace.end(),
                                   [](const std::string& line) { return line.rfind("fight", 0) == 0; }),
                    trace.end());
        EXPECT_EQ(trace, c.expected);
    }
}

// A volley is at most nine shots, aimed ten percent closer to the hero's
// bone each; a new volley needs the level's reset action.
TEST_F(Destroyer03Test, VolleysOfNineShotsWithARisingAim)
{
    Make(Args());
    InPhase1();
    PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
    std::vector<float> ramps = {Boss().GetShootRamp()};
    for (int i = 0; i < 40; ++i) {
        Step();
        if (ramps.empty() || ramps.back() != Boss().GetShootRamp())
            ramps.push_back(Boss().GetShootRamp());
    }
    EXPECT_EQ(Boss().GetProjectileIndex(), D03::kVolleyShots);
    ASSERT_EQ(ramps.size(), 10u);
    for (size_t i = 0; i < ramps.size(); ++i)
        EXPECT_NEAR(ramps[i], 0.1f * static_cast<float>(i), 1e-5f);
    Act(D03::kActionVolleyResetA);
    EXPECT_EQ(Boss().GetProjectileIndex(), 0u);
    EXPECT_EQ(Boss().GetShootRamp(), 0.0f);
    Step();
    EXPECT_EQ(Boss().GetProjectileIndex(), 1u);
}

// With the interval equal to the frame step the spawn timer reaches exactly
// 0 every frame, and every such frame spawns until the allowance is met.
TEST_F(Destroyer03Test, SpawnTimerOfExactlyZeroSpawns)
{
    TriggerArgs args = Args();
    args.F32(D03::kArgIntervalWave0, kStep);
    TripleInt(args, D03::kArgEnemiesWave0, {5, 5, 5});
    Make(args);
    InPhase1();
    std::vector<uint32_t> spawned;
    for (int i = 0; i < 5; ++i) {
        Step();
        spawned.push_back(Boss().GetSpawned());
    }
    // One spawn a frame from the first combat frame on.
    EXPECT_EQ(spawned, (std::vector<uint32_t>{4, 5, 5, 5, 5}));
}

// The walk turns round at an end: clamped there, reversed, the turn played
// once; when the turn ends the robot is placed at that end and walks back.
TEST_F(Destroyer03Test, WalkTurnsRoundAtTheSplineEnd)
{
    D03::smfProgress = 95.0f;
    Make(Args());
    InPhase1();
    mWalkPoints.clear();
    Take();
    for (int i = 0; i < 8; ++i)
        Step();
    const auto trace = Take();
    EXPECT_EQ(Count(trace, "play boss A144 layer E51B604 flags 16"), 1u);
    EXPECT_EQ(D03::smfProgress, kSplineLength);
    EXPECT_EQ(D03::smfDirection, -1.0f);
    EXPECT_NE(Boss().GetWalkFlags() & D03::kWalkTurning, 0);
    AnimCueEnd_MsgData end;
    end.muiEndedAnim = kTurnAnim;
    Send(mBoss, D03::kMsgAnimEnd, &end);
    ASSERT_FALSE(mWalkPoints.empty());
    EXPECT_EQ(mWalkPoints.back(), kSplineLength);
    Step();
    EXPECT_LT(mWalkPoints.back(), kSplineLength);
}

// The engine's end names the cue played and, apart, the animation the cue
// played: the turn is known by its cue.
TEST_F(Destroyer03Test, TheTurnsEndIsKnownByItsCue)
{
    constexpr uint32_t kPlayedClip = 0xC11F;
    D03::smfProgress = 95.0f;
    Make(Args());
    InPhase1();
    for (int i = 0; i < 8; ++i)
        Step();
    ASSERT_NE(Boss().GetWalkFlags() & D03::kWalkTurning, 0);
    AnimCueEnd_MsgData end;
    end.muiCue = kTurnAnim;
    end.muiEndedAnim = kPlayedClip;
    Send(mBoss, D03::kMsgAnimEnd, &end);
    EXPECT_EQ(Boss().GetWalkFlags() & D03::kWalkTurning, 0);
}

// The extra override list takes objects only while the ride is on and
// never more than ten.
TEST_F(Destroyer03Test, ExtraOverridesOnlyDuringTheRideAndAtMostTen)
{
    Make(Args());
    GameObjHandle early = Handle("obj84");
    Send(mBoss, D03::kMsgAddOverride, &early);
    EXPECT_EQ(Boss().GetExtraOverrideCount(), 0u);
    InPhase1();
    for (int i = 0; i < 12; ++i) {
        GameObjHandle object = Handle(i % 2 == 0 ? "obj84" : "lookAt");
        Send(mBoss, D03::kMsgAddOverride, &object);
    }
    EXPECT_EQ(Boss().GetExtraOverrideCount(), D03::kMaxOverrides);
    EXPECT_EQ(Send(mBoss, D03::kMsgAddOverride, nullptr), 1u);
    EXPECT_EQ(Boss().GetExtraOverrideCount(), D03::kMaxOverrides);
}

// Reports about objects that are no listed enemy, halo requests without a
// payload or halo object, and the reward question.
TEST_F(Destroyer03Test, MessagesWithoutTheirSubject)
{
    Make(Args());
    InPhase1();
    const uint32_t enemies = Boss().GetEnemyCount();
    GameObjHandle stranger = Handle("obj84");
    Send(mBoss, D03::kMsgEnemyDone, &stranger);
    Send(mBoss, D03::kMsgEnemyDestroyed, nullptr);
    EXPECT_EQ(Boss().GetEnemyCount(), enemies);
    uint8_t on = 1;
    EXPECT_EQ(Send(mBoss, D03::kMsgMashHalo, &on), 0u);
    uint32_t reward = 0;
    Send(mBoss, D03::kMsgGetReward, &reward);
    EXPECT_EQ(reward, D03::kRewardAnswer);
}

// Level records that end early or point outside themselves: the boss reads
// only what lies inside and the fight runs without the rest.
TEST_F(Destroyer03Test, ShortAndHostileRecordsAreRefused)
{
    struct Case {
        const char* name;
        std::function<TriggerArgs()> build;
    };
    const std::vector<Case> cases = {
        {"header only", [] { return TriggerArgs(0x0C); }},
        {"ends before the cutscenes", [] { return TriggerArgs(0x60); }},
        {"links pointing past the end",
         [this] {
             TriggerArgs args = Args();
             auto* words = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(args.Args()));
             for (size_t offset : {D03::kArgGhosts, D03::kArgRideAlong, D03::kArgVelocityMask, D03::kArgRegenRatio,
                                   D03::kArgEnemiesWave0, D03::kArgDodgeWindow, D03::kArgVolleyHit})
                 words[offset / 4] = 0xFFF0u | (200u << 16);
             return args;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        muiStoredStage = D03::STAGE_PHASE1;
        Make(c.build());
        EXPECT_LE(Boss().GetRideAlongCount(), D03::kMaxOverrides);
        Activated();
        PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
        for (int i = 0; i < 12; ++i)
            Step();
        CutsceneEnd("C3");
        for (int i = 0; i < 12; ++i)
            Step();
    }
}

// When the last projectile of a volley has crossed the hero's plane the
// volley hits him once: the impact goes, the hit is posted, the level's
// actions fire and the shooters' pose is reset.
TEST_F(Destroyer03Test, VolleyHitsTheHeroWhenItsLastProjectileLands)
{
    Make(Args());
    InPhase1();
    PlayerData::smuiHeroStateFlags = D03::kHeroMashBit;
    Step();
    Step();
    PlayerData::smuiHeroStateFlags = 0;
    Take();
    for (int i = 0; i < 4; ++i)
        Step();
    const auto trace = Take();
    EXPECT_EQ(Count(trace, "hero CC7564CB"), 1u);
    EXPECT_EQ(Count(trace, "act 18C"), 1u);
    EXPECT_EQ(Count(trace, "reset wave0Obj"), 1u);
    EXPECT_EQ(Count(trace, "impact F5A9CE6C"), 1u);
    EXPECT_EQ(Boss().GetFlags() & D03::kFlagProjectiles, 0);
}

} // namespace Destroyer03Test_cpp
