// The exo-suit boss's fight flow: the start by level action, the phase values
// by difficulty, phase entry and exit traffic, the ghost behind the boss, the
// Saurian's destinations and walk, the stance machine and turning, the phase
// camera and phase 4's seven presses to the end message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ExoDorrikRig.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace ExoDorrikTest_cpp {

namespace {

using namespace exorig;

class ExoDorrikTest : public ExoDorrikRig {
protected:
    // A sent message counted among the named object's messages.
    size_t SentCount(const std::string& name, const std::string& id)
    {
        // A match adds 1, as the comparison converts to a number. TakeSent empties the log, so a
        // second call counts just what was sent after the first, which the phase 4 test uses to
        // show that the end message is not repeated.
        size_t n = 0;
        for (const std::string& line : TakeSent(name))
            n += line == id;
        return n;
    }
};

// Checks what construction alone does, before any start action, and that a frame without a started
// fight leaves the phase layer empty.
TEST_F(ExoDorrikTest, ConstructionMakesFortyReusableProjectilesAndDropsGravity)
{
    X& boss = Make(Record());
    // An assert rather than an expect, since the loop below indexes mProjectiles up to this count.
    ASSERT_EQ(mProjectiles.size(), X::kProjectileCount);
    for (uint32_t i = 0; i < X::kProjectileCount; ++i) {
        EXPECT_EQ(boss.GetProjectile(i), mProjectiles[i]);
        EXPECT_EQ(mReusable[mProjectiles[i]], 1);
    }
    // The rig's gravity begins at 1, 1, 1, so zero here can come only from a write.
    ExpectNearVector(mGravity, BXVector3(0, 0, 0));
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_ARMS), X::STATE_REMOVE_ARMS);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), X::kNoState) << "no fight before StartFight";
    uint32_t photo = 0;
    // The answer arrives twice: as the message's return value and as the 1 written into the
    // caller's variable.
    EXPECT_EQ(Send(mpBoss, X::kMsgPhotoSubject, &photo), 1u);
    EXPECT_EQ(photo, 1u);
    GameObjHandle notify = mpNotify->GetHandle();
    EXPECT_EQ(Send(mpBoss, X::kMsgSetNotify, &notify), 1u);
    EXPECT_EQ(boss.GetNotify(), notify);
}

// Follows the start action in two parts: what it does at once, before a frame has run, and what
// two frames of updating add.
TEST_F(ExoDorrikTest, TheLevelActionPlacesTheBossAndStartsPhase1)
{
    X& boss = Make(Record());
    // Placed off the origin so that the move made by the action can be seen.
    Place(mpBoss, BXVector3(5, 6, 7), BXVector3(0, 0, 1));
    mLog.clear();
    Act(mpBoss, X::kActionStart, kSaurianName);
    ExpectNearVector(PosOf(mpBoss->GetHandle()), BXVector3(0, 0, 0));
    EXPECT_EQ(mActive[mpBoss->GetHandle()], 1u);
    EXPECT_EQ(boss.GetSaurian(), mpSaurian->GetHandle());
    // The body hangs from the torso bone and plays its own animation.
    ASSERT_EQ(mChildren.size(), 1u);
    EXPECT_EQ(mChildren[0].second, static_cast<uint32_t>(X::BONE_TORSO));
    EXPECT_EQ(mActive[mpBody->GetHandle()], 1u);
    // The body's animation is not in the boss's table, so the log shows its handle in hex.
    EXPECT_EQ(TakeAnimLog(), std::vector<std::string>{"play body object 2A0BBE87 flags 1 start 0.00"});

    Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
    Step();
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_MOVE), X::STATE_MOVE);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), X::STATE_PHASE1);
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_SHOOTING), X::STATE_SHOOTING);
    for (uint32_t arm = 0; arm < X::kArmCount; ++arm)
        EXPECT_TRUE(boss.IsArmPresent(arm));
    // Each projectile gets its own speed of the phase's range.
    for (GameObjHandle p : mProjectiles) {
        // Exactly one speed per copy shows that the phase was entered once in the two frames. The
        // range is phase 1's, 10 to 20.
        ASSERT_EQ(mSpeeds[p].size(), 1u);
        EXPECT_GE(mSpeeds[p][0], 10.0f);
        EXPECT_LE(mSpeeds[p][0], 20.0f);
    }
    // Two copies with different speeds show a draw per projectile rather than one shared value.
    EXPECT_NE(mSpeeds[mProjectiles[0]][0], mSpeeds[mProjectiles[1]][0]);
    EXPECT_EQ(mActive[mpZones[0]->GetHandle()], 1u);
    EXPECT_EQ(mActive[mpZones[1]->GetHandle()], 1u);
    const std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(fired, (std::vector<uint32_t>{kActPhase1, kActShoot1}));
    EXPECT_EQ(mSenders[0], mpBoss->GetHandle());
    EXPECT_EQ(boss.GetWantedStance(), true);
    ExpectNearVector(boss.GetMoveTarget(), BXVector3(0, 0, 3000));
}

// Checks the order of messages across two receivers when one phase gives way to another, and the
// tap zones left behind after phase 3.
TEST_F(ExoDorrikTest, PhaseEntryAndExitTraffic)
{
    X& boss = Started(Record());
    // Entry: the ghost registered, the hero's camera override with the
    // phase's camera object.
    std::vector<std::string> sent;
    // Reads mLog directly, since TakeSent would lose the order between the two receivers. The
    // prefix "Send hero" has no space after it, so a message to "herocam" would be kept too and
    // break the comparison.
    for (const std::string& line : mLog)
        if (line.rfind("Send webrush", 0) == 0 || line.rfind("Send hero", 0) == 0)
            sent.push_back(line);
    EXPECT_EQ(sent, (std::vector<std::string>{"Send webrush 1556BC28", "Send hero B6E55EFC"}));
    mLog.clear();
    // Set to wide values that differ from the expected ones, so the check at the end cannot pass
    // on values left from before.
    WebRushGhostManager::smfCenterZoneMaxY = 0.9f;
    WebRushGhostManager::smfCenterTapZoneMinY = 0.1f;
    boss.SetNextState(X::STATE_PHASE3, X::LAYER_PHASE);
    Step();
    sent.clear();
    for (const std::string& line : mLog)
        if (line.rfind("Send webrush", 0) == 0 || line.rfind("Send hero", 0) == 0)
            sent.push_back(line);
    // Exit of phase 1 then entry of phase 3.
    EXPECT_EQ(sent, (std::vector<std::string>{"Send webrush D899E5EC", "Send hero EDF5CDB4", "Send webrush 1556BC28",
                                              "Send hero B6E55EFC"}));
    // The list covers everything fired since the boss was made. Phase 3's shooting action is not
    // in it: one frame after the change, just the phase's own list has fired.
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActPhase1, kActShoot1, kActPhase3}));
    // Exit restores the narrow default zones.
    boss.SetNextState(X::STATE_PHASE4, X::LAYER_PHASE);
    Step();
    // Leaving phase 3 narrows the zone from 0.1 to 0.9 down to 0.45 to 0.55, which agrees with the
    // height of 0.1.
    EXPECT_NEAR(WebRushGhostManager::smfCenterZoneMaxY, 0.55f, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterTapZoneMinY, 0.45f, 1e-6f);
    EXPECT_NEAR(WebRushGhostManager::smfCenterTapZoneHeight, 0.1f, 1e-6f);
}

// A value array is indexed by difficulty and a level past its end takes the last entry: level 7
// with three values gives the third, 3, and level 2 with the single value 5 gives 5. Without an
// array the turn rate is a quarter of pi, about 0.785.
TEST_F(ExoDorrikTest, PhaseValuesFollowTheDifficultyAndShortArraysUseTheirLast)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> turnRates; // phase-1 turn rate array; empty: none
        uint32_t difficulty;
        float expected;
    };
    const Case cases[] = {
        {"easy", {FloatBits(1), FloatBits(2), FloatBits(3)}, 0, 1},
        {"normal", {FloatBits(1), FloatBits(2), FloatBits(3)}, 1, 2},
        {"hard", {FloatBits(1), FloatBits(2), FloatBits(3)}, 2, 3},
        {"a level past the array", {FloatBits(1), FloatBits(2), FloatBits(3)}, 7, 3},
        {"one value for all", {FloatBits(5)}, 2, 5},
        {"no values", {}, 1, skfPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the boss is made, so each pass has its own difficulty from construction on.
        // Every pass makes a further boss in the same fixture, and mpBoss refers to the latest.
        muiDifficulty = c.difficulty;
        TriggerArgs args = Record();
        // Record() has already written an array here; a zero word replaces its reference and
        // announces no values.
        if (c.turnRates.empty())
            args.U32(X::kPhase1Args.turnRate, 0);
        else
            args.Values(X::kPhase1Args.turnRate, c.turnRates);
        X& boss = Started(args);
        EXPECT_FLOAT_EQ(boss.GetTurnRate(), c.expected);
    }
}

// An array reference packs the offset into the low 16 bits and the count into the high 16. Here
// that is offset 0xFFFC, or 65532, with 3 values, far past the record. The result is the same
// default as with no array, so nothing is read from there.
TEST_F(ExoDorrikTest, AValueArrayOutsideTheRecordIsNotRead)
{
    TriggerArgs args = Record();
    // Three values announced 64 KB away.
    args.U32(X::kPhase1Args.turnRate, 0xFFFCu | (3u << 16));
    X& boss = Started(args);
    EXPECT_FLOAT_EQ(boss.GetTurnRate(), skfPi / 4);
}

// The cases close in on the limit from both sides, 115 and 125 degrees, and repeat it with
// negative bearings to show that the side does not matter.
TEST_F(ExoDorrikTest, TheGhostIsLiveWhileTheHeroIsMoreThan120DegreesOffTheFacing)
{
    Started(Record());
    struct Case {
        float degrees; // hero's bearing from the boss's facing
        unsigned int active;
    };
    const Case cases[] = {{0, 0}, {90, 0}, {115, 0}, {125, 1}, {180, 1}, {-125, 1}, {-115, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // The boss turns while it is updated, so it is put back before each case; otherwise the
        // bearing would be measured from a facing that had drifted.
        Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
        const float a = c.degrees * skfDegToRad;
        // Bearing 0 lies along +z and 90 along +x: at 90 degrees the hero stands at 10, 0, 3000.
        HeroAt(BXVector3(10 * std::sin(a), 0, 3000 + 10 * std::cos(a)));
        Step();
        EXPECT_EQ(mActive[mpGhost->GetHandle()], c.active);
    }
}

// The destination is drawn 4 to 15 units from the arena centre, at height 0, and is already there
// after the single frame that Started runs.
TEST_F(ExoDorrikTest, TheSaurianGetsItsFirstDestinationAtTheFirstPhaseUpdate)
{
    X& boss = Started(Record());
    const BXVector3 destination = boss.GetSaurianDestination();
    const BXVector3 fromCentre = destination - BXVector3(0, 0, 3000);
    EXPECT_NEAR(destination.y, 0.0f, 1e-6f);
    EXPECT_GE(fromCentre.Length(), 4.0f - 1e-3f);
    EXPECT_LE(fromCentre.Length(), 15.0f + 1e-3f);
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_SAURIAN), X::STATE_SAURIAN_MOVE);
    // The next one comes 2 to 5 s later, not before.
    for (int i = 0; i < 50; ++i)
        Step(); // 1.7 s
    // 51 frames have passed since Started, 1.7 s, which is below the 2 s minimum, so the
    // destination must be unchanged.
    ExpectNearVector(boss.GetSaurianDestination(), destination);
    // Up to 100 more frames bring the total to 151, or 5.03 s, just past the 5 s maximum. The loop
    // stops at the first change.
    for (int i = 0; i < 100 && (boss.GetSaurianDestination() - destination).Length() < 1e-6f; ++i)
        Step();
    EXPECT_GT((boss.GetSaurianDestination() - destination).Length(), 1e-3f);
}

// Two rules in one frame: the Saurian is first pulled back to the arena's edge, then walks one
// step from there, and it faces the boss rather than the way it walks.
TEST_F(ExoDorrikTest, TheSaurianWalksFiveUnitsASecondInsideTheArenaFacingTheBoss)
{
    X& boss = Started(Record());
    Step();
    const BXVector3 destination = boss.GetSaurianDestination();
    // Far outside the arena: first brought back to 15 units from the centre.
    Place(mpSaurian, BXVector3(0, 0, 3000) + (destination - BXVector3(0, 0, 3000)) * -10.0f, BXVector3(0, 0, 1));
    TakeAnimLog();
    // Forgets what is playing, so that the walk animation is seen as a new play in the next frame.
    mPlaying.clear();
    Step();
    const BXVector3 fromCentre = PosOf(mpSaurian->GetHandle()) - BXVector3(0, 0, 3000);
    // The start lies opposite the destination at ten times its distance, so at least 40 units out.
    // Pulled back to 15 and walking straight in for one frame at 5 units a second, it ends at 15 -
    // 5/30, about 14.83.
    EXPECT_NEAR(fromCentre.Length(), 15.0f - 5.0f * kFrame, 1e-2f);
    BXVector3 facing = PosOf(mpBoss->GetHandle()) - PosOf(mpSaurian->GetHandle());
    facing.Normalize();
    ExpectNearVector(AtOf(mpSaurian->GetHandle()), facing, 1e-3f);
    // Walking toward the boss side: the forward animation.
    const std::vector<std::string> anims = TakeAnimLog();
    ASSERT_FALSE(anims.empty());
    EXPECT_EQ(anims.back(), "play saurian object 15 flags 1 start 0.00");
    // At the destination it stops and idles.
    Place(mpSaurian, destination + BXVector3(0.1f, 0, 0), BXVector3(0, 0, 1));
    TakeAnimLog();
    Step();
    // A tenth of a unit from the destination counts as arrived: the position stays as placed and
    // the animation is entry 14, the idle.
    ExpectNearVector(PosOf(mpSaurian->GetHandle()), destination + BXVector3(0.1f, 0, 0), 1e-4f);
    EXPECT_EQ(TakeAnimLog().back(), "play saurian object 14 flags 1 start 0.00");
}

// The walk animation depends on the walk direction relative to the facing, which is held at -z
// here while the walk takes the four directions in turn.
TEST_F(ExoDorrikTest, TheSaurianAnimationFollowsItsWalkAgainstItsFacing)
{
    X& boss = Started(Record());
    Step();
    const BXVector3 destination = boss.GetSaurianDestination();
    struct Case {
        const char* name;
        BXVector3 walk; // the facing is -z
        const char* entry;
    };
    const Case cases[] = {{"forward", BXVector3(0, 0, -1), "15"},
                          {"to the facing's left", BXVector3(-1, 0, 0), "16"},
                          {"to the facing's right", BXVector3(1, 0, 0), "17"},
                          {"backward", BXVector3(0, 0, 1), "18"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boss far away along -z from the destination: facing is -z.
        Place(mpBoss, destination + BXVector3(0, 0, -1000), BXVector3(0, 0, 1));
        // The Saurian half a unit short of the destination along the walk.
        Place(mpSaurian, destination - c.walk * 0.5f, BXVector3(0, 0, 1));
        // Each case needs its play to be logged even if the same animation was running before.
        mPlaying.clear();
        TakeAnimLog();
        Step();
        const std::string expected = std::string("play saurian object ") + c.entry + " flags 1 start 0.00";
        bool found = false;
        // Searches all lines of the frame, as the boss and the other objects may log plays in it
        // too.
        for (const std::string& line : TakeAnimLog())
            found |= line == expected;
        EXPECT_TRUE(found);
    }
}

// The stance change must reach its full duration before the loop follows, and turning by code is
// limited per frame.
TEST_F(ExoDorrikTest, StanceChangeThenLoopAndBoundedTurning)
{
    // Set before the boss starts, so that the change animation has its length of 2 s from the
    // first frame. With no entry it would last 0 and count as ended at once.
    mDurations[X::skauiAnimNames[0]] = 2.0f;
    X& boss = Started(Record());
    std::vector<std::string> anims = TakeAnimLog();
    // Stance 1 is wanted at phase entry: the change plays, held at its end.
    bool change = false;
    for (const std::string& line : anims)
        change |= line == "play boss main 0 flags 8 start 0.00";
    EXPECT_TRUE(change);
    EXPECT_TRUE(boss.GetStance());
    // Not yet at its end: no loop.
    mCueTime[{mpBoss->GetHandle(), X::kBossLayer}] = 1.0f;
    Step();
    for (const std::string& line : TakeAnimLog())
        EXPECT_NE(line, "play boss main 1 flags 1 start 0.00");
    // The cue time now equals the duration, and the loop follows in the same frame.
    mCueTime[{mpBoss->GetHandle(), X::kBossLayer}] = 2.0f;
    Step();
    anims = TakeAnimLog();
    ASSERT_FALSE(anims.empty());
    EXPECT_EQ(anims[0], "play boss main 1 flags 1 start 0.00");

    // Planted, the boss turns by code toward the look target, at most the
    // turn rate (1 rad/s here) a frame.
    const float before = std::atan2(AtOf(mpBoss->GetHandle()).x, AtOf(mpBoss->GetHandle()).z);
    Step();
    const float after = std::atan2(AtOf(mpBoss->GetHandle()).x, AtOf(mpBoss->GetHandle()).z);
    // At 1 rad/s one frame allows 1/30, about 0.033 rad; the extra 1e-4 absorbs rounding.
    EXPECT_LE(std::fabs(after - before), boss.GetTurnRate() * kFrame + 1e-4f);
}

// Shows the turn carried to its end and the velocity toward the arena centre, both with the
// Saurian held still.
TEST_F(ExoDorrikTest, ThePlantedBossTurnsTowardItsLookTargetAndWalksToTheCentre)
{
    X& boss = Started(Record());
    // Shooting tracking sets the look target halfway between hero and Saurian.
    SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
    // Hero and Saurian stand one unit either side of z 3000 at x 20, so the point halfway between
    // them is 20, 1, 3000: straight along +x from the torso and level with it.
    HeroAt(BXVector3(20, 1, 3001));
    Place(mpSaurian, BXVector3(20, 1, 2999), BXVector3(0, 0, 1));
    // Clears the Saurian's layer, so that it does not walk away and shift the halfway point.
    boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
    for (int i = 0; i < 120; ++i)
        Step();
    // Facing +x now (1 rad/s for 4 s covers the quarter turn).
    ExpectNearVector(AtOf(mpBoss->GetHandle()), BXVector3(1, 0, 0), 2e-2f);
    // Away from the centre it walks back at 3 units a second.
    Place(mpBoss, BXVector3(10, 0, 3000), BXVector3(1, 0, 0));
    Step();
    // Velocities are recorded without moving anything, so the boss is still 10 units out after the
    // frame. The direction is back along -x.
    ExpectNearVector(mVelocities[mpBoss->GetHandle()], BXVector3(-3, 0, 0), 1e-4f);
    Place(mpBoss, BXVector3(2, 0, 3000), BXVector3(1, 0, 0));
    Step();
    // At 2 units from the centre it is near enough and the velocity becomes zero.
    ExpectNearVector(mVelocities[mpBoss->GetHandle()], BXVector3(0, 0, 0));
    (void)boss;
}

// Goes through the camera's cases one after another. Their order matters, because the pan depends
// on a timer started by an earlier frame.
TEST_F(ExoDorrikTest, PhaseCameraFollowsTheStickAndPansAfterTheHeroMoves)
{
    Started(Record());
    // Drops what the first frame logged, so each comparison covers a single step.
    TakeCameraLog();
    BaseCameraController::smbManualControlActivated = 1;
    // The stick: auto rotation on, nothing more.
    mInputs[67] = 0.5f;
    Step();
    EXPECT_EQ(TakeCameraLog(), std::vector<std::string>{"auto 1"});
    mInputs.clear();
    // The hero at rest: auto rotation on.
    Step();
    // With neither stick nor movement the result is the same as with the stick.
    EXPECT_EQ(TakeCameraLog(), std::vector<std::string>{"auto 1"});
    // The hero moving: the first update only starts the timer, later ones pan.
    mVelocities[mpHero->GetHandle()] = BXVector3(3, 0, 0);
    Step();
    EXPECT_TRUE(TakeCameraLog().empty());
    Step();
    // The pan comes before auto rotation is switched off, and the log keeps that order.
    EXPECT_EQ(TakeCameraLog(), (std::vector<std::string>{"pan", "auto 0"}));
    // Not while the web-rush selector is up.
    PlayerData::mbIsWebRushSelectorActive = true;
    Step();
    // The hero is still moving here, so it is the selector alone that silences the camera.
    EXPECT_TRUE(TakeCameraLog().empty());
}

// Drives phase 4 by hand: each press starts an attack, and the end message for its animation frees
// the next press. After the seventh the notify object is told once and the phase layer empties.
TEST_F(ExoDorrikTest, Phase4SevenPressesPlaySevenAttacksThenTheEndMessage)
{
    X& boss = Started(Record());
    GameObjHandle notify = mpNotify->GetHandle();
    Send(mpBoss, X::kMsgSetNotify, &notify);
    // The four linked animations get different lengths, so the start times in the entry log show
    // whose duration was used. Each starts 0.01 s before its end: 3 gives 2.99, 2 gives 1.99, 1
    // gives 0.99 and the body's 4 gives 3.99.
    mDurations[X::skauiAnimNames[48]] = 3.0f;
    mDurations[X::skauiAnimNames[47]] = 2.0f;
    mDurations[X::skauiAnimNames[46]] = 1.0f;
    mDurations[X::kBodyAnimName] = 4.0f;
    // As after a web-rush phase: only the phase layer runs.
    boss.SetNextState(X::kNoState, X::LAYER_MOVE);
    boss.SetNextState(X::kNoState, X::LAYER_SHOOTING);
    boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
    boss.SetNextState(X::STATE_PHASE4, X::LAYER_PHASE);
    // Clears both logs, so that the comparisons after the step hold phase 4's entry alone.
    TakeAnimLog();
    Fired();
    Step();
    const std::vector<std::string> entry = {
        "play boss main 83 flags 1 start 0.00",      "play saurian object 83 flags 1 start 0.00",
        "play hero herolayer 83 flags 1 start 0.00", "play body object 83 flags 1 start 0.00",
        "play boss add 85 flags 1 start 0.00",       "factor boss add 1.00",
        "play saurian add 84 flags 1 start 0.00",    "factor saurian add 1.00",
        "play hero add 84 flags 1 start 0.00",       "factor hero add 1.00",
        "play body add 86 flags 1 start 0.00",       "factor body add 1.00",
        "play boss linked 48 flags 8 start 2.99",    "play saurian linked 47 flags 8 start 1.99",
        "play hero linked 46 flags 8 start 0.99",    "play body linked 2A0BBE87 flags 8 start 3.99",
    };
    EXPECT_EQ(TakeAnimLog(), entry);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActPhase4});
    for (uint32_t arm = 0; arm < X::kArmCount; ++arm)
        EXPECT_FALSE(boss.IsArmPresent(arm));

    for (uint32_t n = 0; n < X::kPhase4AttackCount; ++n) {
        SCOPED_TRACE(n);
        // Stays down for two steps: the first starts the attack, the second must do nothing.
        mDown = {79};
        Step();
        const std::vector<std::string> attack = TakeAnimLog();
        ASSERT_EQ(attack.size(), 4u);
        // Attacks use table entries four apart, one for each of the four objects. The boss's is 57
        // + 4n, from 57 for the first attack to 81 for the seventh.
        EXPECT_EQ(attack[2], "play boss linked " + std::to_string(57 + 4 * n) + " flags 18 start 0.00");
        EXPECT_EQ(Fired(), std::vector<uint32_t>{kActAttack});
        // Held or pressed again while the attack plays: ignored.
        Step();
        EXPECT_TRUE(TakeAnimLog().empty());
        EXPECT_TRUE(Fired().empty());
        mDown.clear();
        AnimCueEnd_MsgData end;
        // Names the boss's own entry of this attack, which is what ends it; the next pass can then
        // start another.
        end.muiEndedAnim = X::skauiAnimNames[57 + 4 * n];
        EXPECT_EQ(Send(mpBoss, 0, &end), 0u);
    }
    EXPECT_EQ(boss.GetAttackCount(), 7u);
    mLog.clear();
    Step();
    // The message goes out in the frame after the last attack ended, and the phase layer is
    // cleared one frame later.
    EXPECT_EQ(SentCount("notify", "733E5BAF"), 1u);
    Step();
    EXPECT_EQ(boss.GetCurrentState(X::LAYER_PHASE), X::kNoState);
    EXPECT_EQ(mHierarchyResets, std::vector<GameObjHandle>{mpHero->GetHandle()});
    const std::vector<std::string> stops = TakeAnimLog();
    // Twelve stops match the twelve cues played at entry: three on each of the four objects.
    ASSERT_EQ(stops.size(), 12u);
    EXPECT_EQ(stops[0], "stop boss linked");
    EXPECT_EQ(stops[2], "stop boss main");
    EXPECT_EQ(stops[11], "stop body object");
    // Further frames give a repeated message its chance to show; the log was emptied by the count
    // above.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(SentCount("notify", "733E5BAF"), 0u) << "sent once";
}

// Each phase entry sends every projectile a new speed, so the list per copy grows by one each
// time, and the arms follow the phase: the first two are gone in phase 3 and back in phase 1.
TEST_F(ExoDorrikTest, BackInPhase1AfterPhase3AllArmsAndNewSpeeds)
{
    X& boss = Started(Record());
    boss.SetNextState(X::STATE_PHASE3, X::LAYER_PHASE);
    Step();
    EXPECT_FALSE(boss.IsArmPresent(0));
    EXPECT_FALSE(boss.IsArmPresent(1));
    EXPECT_TRUE(boss.IsArmPresent(2));
    EXPECT_TRUE(boss.IsArmPresent(3));
    EXPECT_FLOAT_EQ(boss.GetTurnRate(), 2.0f);
    for (GameObjHandle p : mProjectiles) {
        // Index 1 is the speed from entering phase 3; index 0 is still the one from the start.
        ASSERT_EQ(mSpeeds[p].size(), 2u);
        EXPECT_GE(mSpeeds[p][1], 30.0f);
        EXPECT_LE(mSpeeds[p][1], 40.0f);
    }
    boss.SetNextState(X::STATE_PHASE1, X::LAYER_PHASE);
    Step();
    for (uint32_t arm = 0; arm < X::kArmCount; ++arm)
        EXPECT_TRUE(boss.IsArmPresent(arm));
    EXPECT_FLOAT_EQ(boss.GetTurnRate(), 1.0f);
    for (GameObjHandle p : mProjectiles) {
        ASSERT_EQ(mSpeeds[p].size(), 3u);
        // The upper bound is enough to tell the phases apart, since phase 3's speeds begin at 30.
        EXPECT_LE(mSpeeds[p][2], 20.0f);
    }
}

// Twenty seconds of phase 1 with a seeded generator, the hero circling the
// boss: the stance change, the Saurian's destinations, the volleys with their
// muzzles, the pauses and the ghost, as a trace.
TEST_F(ExoDorrikTest, TwentySecondsOfPhase1)
{
    constexpr float kLoopTime = 0.5f;
    constexpr float kPauseTime = 1.0f;
    constexpr float kCircleSpeed = 0.5f; // rad/s
    X& boss = Make(Record());
    // Muzzle k is put at x = k, so the x of a launch names the muzzle it came from: "2 4" means
    // muzzles 2 and 4.
    for (uint32_t k = 1; k <= 7; ++k)
        SetBone(X::BONE_MUZZLE1 + k - 1, BXVector3(static_cast<float>(k), 10, 3000));
    SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
    mDurations[X::skauiAnimNames[0]] = 1.0f;
    // The start action comes before the placement, as it moves the boss itself.
    Act(mpBoss, X::kActionStart, kSaurianName);
    Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
    std::vector<std::string> trace;
    char line[96];
    float cueTime = 0.0f;
    float t = 0.0f;
    BXVector3 destination;
    // Matches neither state of the ghost, so the first frame logs the state it finds.
    unsigned int ghost = 99;
    ResourceHandle shooting = kNoResourceHandle;
    // 600 frames of 1/30 s make the 20 seconds. Lines logged in a pass carry the time at which its
    // step began.
    for (int frame = 0; frame < 600; ++frame, t += kFrame) {
        HeroAt(BXVector3(10 * std::sin(kCircleSpeed * t), 1, 3000 + 10 * std::cos(kCircleSpeed * t)));
        // Runs the main cue's time up to 1, the duration given to the stance change, and holds it
        // there. The loop therefore appears at 1.00.
        mCueTime[{mpBoss->GetHandle(), X::kBossLayer}] = std::min(t, 1.0f);
        Step();
        for (const std::string& anim : TakeAnimLog())
            if (anim.rfind("play boss main", 0) == 0) {
                // Skips the five characters of "play ", so the line reads "0.00 boss main 0 ...".
                std::snprintf(line, sizeof(line), "%.2f %s", t, anim.c_str() + 5);
                trace.push_back(line);
            }
        // The destination is logged when it changes, with z relative to the arena centre.
        if ((boss.GetSaurianDestination() - destination).Length() > 1e-4f) {
            destination = boss.GetSaurianDestination();
            std::snprintf(line, sizeof(line), "%.2f saurian to %.2f %.2f", t, destination.x, destination.z - 3000);
            trace.push_back(line);
        }
        for (const std::string& volley : [&] {
                 std::vector<std::string> out;
                 // Launches are taken in pairs, two to a volley, and the list is emptied each
                 // frame so that a volley is logged in the frame it was fired.
                 for (size_t i = 0; i + 1 < mLaunches.size(); i += 2)
                     out.push_back(std::to_string(static_cast<int>(mLaunches[i].pos.x)) + " " +
                                   std::to_string(static_cast<int>(mLaunches[i + 1].pos.x)));
                 mLaunches.clear();
                 return out;
             }()) {
            std::snprintf(line, sizeof(line), "%.2f volley %s", t, volley.c_str());
            trace.push_back(line);
        }
        if (mActive[mpGhost->GetHandle()] != ghost) {
            ghost = mActive[mpGhost->GetHandle()];
            std::snprintf(line, sizeof(line), "%.2f ghost %u", t, ghost);
            trace.push_back(line);
        }
        // The shooting cue: each loop lasts 0.5 s, the pause 1 s.
        const auto started = mPlaying.find({mpBoss->GetHandle(), X::kShootLayer});
        // The first shooting animation is picked up from the play log; after that the loop follows
        // the answers to its own end messages.
        if (shooting == kNoResourceHandle && started != mPlaying.end()) {
            shooting = started->second;
            cueTime = 0.0f;
        }
        cueTime += kFrame;
        // Taken before the end message is sent, so it describes the cue that is ending and not the
        // one that follows.
        const bool pause = shooting == X::skauiAnimNames[X::ANIM_SHOOT_PAUSE];
        // Plays the engine's part: when the cue's time is up, the boss gets the end message and
        // fills in the next cue. It is sent after Step, so its effect shows a frame later: a loop
        // begun at 0.03 ends at 0.50, and the next volley comes at 0.53.
        if (shooting != kNoResourceHandle && cueTime >= (pause ? kPauseTime : kLoopTime)) {
            cueTime = 0.0f;
            AnimCueEnd_MsgData end;
            end.muiEndedAnim = shooting;
            Send(mpBoss, X::kMsgAnimEnd, &end);
            shooting = end.muiNextCue;
            // A loop that follows a loop is not logged. Leaving the loop is written as "pause" and
            // leaving the pause as "resume".
            if (shooting != X::skauiAnimNames[X::ANIM_SHOOT_LOOP] || pause) {
                std::snprintf(line, sizeof(line), "%.2f %s", t, pause ? "resume" : "pause");
                trace.push_back(line);
            }
        }
    }
    // Loops of 0.5 s and a shooting time of 1 s: two volleys, then a pause
    // of 1 s; muzzles 2 and 4, then 1 and 3.
    const std::vector<std::string> golden = {
        "0.00 boss main 0 flags 8 start 0.00",
        "0.00 saurian to 6.85 1.77",
        "0.00 ghost 0",
        "0.03 volley 2 4",
        "0.53 volley 1 3",
        "1.00 boss main 1 flags 1 start 0.00",
        "1.00 pause",
        "2.00 resume",
        "2.03 volley 2 4",
        "2.53 volley 1 3",
        "3.00 pause",
        "3.87 saurian to 5.69 7.32",
        "4.00 resume",
        "4.03 volley 2 4",
        "4.53 volley 1 3",
        "5.00 pause",
        "5.90 saurian to 13.53 -2.80",
        "6.00 resume",
        "6.03 volley 2 4",
        "6.53 volley 1 3",
        "7.00 pause",
        "8.00 resume",
        "8.03 volley 2 4",
        "8.53 volley 1 3",
        "9.00 pause",
        "10.00 resume",
        "10.03 volley 2 4",
        "10.20 ghost 1",
        "10.53 volley 1 3",
        "10.70 saurian to -3.76 7.17",
        "11.00 pause",
        "12.00 resume",
        "12.03 volley 2 4",
        "12.43 ghost 0",
        "12.53 volley 1 3",
        "13.00 pause",
        "13.90 saurian to -11.52 0.83",
        "14.00 resume",
        "14.03 volley 2 4",
        "14.53 volley 1 3",
        "15.00 pause",
        "16.00 resume",
        "16.03 volley 2 4",
        "16.53 volley 1 3",
        "17.00 pause",
        "17.67 saurian to -5.11 -3.19",
        "18.00 resume",
        "18.03 volley 2 4",
        "18.53 volley 1 3",
        "19.00 pause",
    };
    // Compares the whole trace, times and order included. The Saurian's lines depend on the seed
    // and on every earlier draw, so a change that adds or reorders random draws alters them even
    // if the behaviour is otherwise the same.
    EXPECT_EQ(trace, golden);
}

} // namespace

} // namespace ExoDorrikTest_cpp
