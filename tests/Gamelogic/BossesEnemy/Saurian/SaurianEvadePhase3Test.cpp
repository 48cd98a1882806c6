// The Saurian's phase-3 evade module in the fight rig at the phase-3
// checkpoint (0, 0, 10): target choice among the platforms, leaps and big
// leaps that break platforms, the hand-over to close combat, the combo and
// block tables of the hand-to-hand fight, the dodge sequences that lead to
// the closing sequence and the cutscene, and the throw that hands the hero
// the staged fall. Animations last 1 s unless a test says otherwise; a
// test sets their time.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianEvadePhase3.h"
#include "SaurianPhase3Rig.h"

namespace SaurianEvadePhase3Test_cpp {

namespace {

using namespace saurianphase3rig;
using E = SaurianEvadePhase3;

constexpr uint32_t kRightInput = 79; // the right button: index 0 of the phase-1 block
constexpr uint32_t kWrongInput = 80;
const BXVector3 kFar(60.0f, 0.0f, 60.0f);

class SaurianEvadePhase3Test : public SaurianPhase3Rig {
protected:
    E& Start(GOGameObj* object)
    {
        E& evade = Boss(object).mEvadePhase3;
        Run(object, [&](RecordingSaurian&) {
            LogicModuleEnabled_MsgData enabled{nullptr};
            evade.Activate(enabled);
        });
        return evade;
    }
    void Stop(GOGameObj* object, E& evade)
    {
        Run(object, [&](RecordingSaurian&) {
            LogicModuleDisabled_MsgData disabled{nullptr};
            evade.Deactivate(disabled);
        });
    }
    GameObjHandle Platform(uint32_t i) const { return mpPlatforms[i]->GetHandle(); }

    // Close combat on the platform at P = (20, 0, 10): the Saurian 1.5 on
    // one side, the hero 1.5 on the other, the hero holding the module.
    E& CloseCombat(GOGameObj* object)
    {
        E& evade = Start(object);
        Put(object->GetHandle(), kP + BXVector3(0.0f, 0.0f, 1.5f), BXVector3(0.0f, 0.0f, -1.0f));
        Put(Hero(), kP - BXVector3(0.0f, 0.0f, 1.5f));
        PlayerData::smuiHeroStateFlags = 0x01;
        Run(object, [&](RecordingSaurian&) { EXPECT_TRUE(evade.CheckToAttack()); });
        EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_CLOSE_COMBAT));
        Step(object, evade);
        EXPECT_EQ(Current(evade), static_cast<uint32_t>(E::STATE_CLOSE_COMBAT));
        return evade;
    }
    // One close-combat frame with the two kept face to face across P.
    void Frame(GOGameObj* object, E& evade, float dt, float time, std::set<uint32_t> pressed = {})
    {
        Script().time = time;
        Script().pressed = std::move(pressed);
        Put(object->GetHandle(), kP + BXVector3(0.0f, 0.0f, 1.5f), BXVector3(0.0f, 0.0f, -1.0f));
        Put(Hero(), kP - BXVector3(0.0f, 0.0f, 1.5f));
        Step(object, evade, dt);
        Script().pressed.clear();
    }
    // Waits out the guard: the Saurian opens.
    void Open(GOGameObj* object, E& evade)
    {
        Frame(object, evade, kLongFrame, 0.0f);
        ASSERT_EQ(evade.GetFlags() & E::kFlagGuarded, 0);
    }

    static constexpr float kLongFrame = 3.0f;
    const BXVector3 kP{20.0f, 0.0f, 10.0f};
};

TEST_F(SaurianEvadePhase3Test, ActivationFloatsTheSaurianAndMakesItUntouchable)
{
    GOGameObj* object = ReadyPhase3({{20.0f, 0.0f, 10.0f}, {-20.0f, 0.0f, 10.0f}});
    Put(Hero(), kFar);
    TakeLogicLog();
    E& evade = Start(object);
    FlushAll();
    const std::vector<std::string> log = TakeLogicLog();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Message table " + std::to_string(CombatTableManager::kMsgNotTargetable)),
        log.end());
    EXPECT_EQ(evade.GetPlatforms().size(), 2u);
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_EVADE));
    EXPECT_NEAR(evade.GetArenaCentre().z, 10.0f, 1e-5f);
    Stop(object, evade);
    FlushAll();
    const std::vector<std::string> after = TakeLogicLog();
    EXPECT_NE(
        std::find(after.begin(), after.end(), "Message table " + std::to_string(CombatTableManager::kMsgTargetable)),
        after.end());
}

// Event 20 starts the evade module only at the phase-3 checkpoint; before
// it, the phase-1 moves answer.
TEST_F(SaurianEvadePhase3Test, EventTwentyAtThePhaseThreeCheckpointStartsTheEvade)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    RecordingSaurian& boss = Boss(object);
    Run(object, [&](RecordingSaurian&) { boss.CatchEvent(S::kEventPhaseMove); });
    EXPECT_EQ(boss.muiCurrentEvent, static_cast<uint8_t>(S::kEventPhaseMove));
    EXPECT_EQ(boss.GetNextModule(0), &boss.mEvadePhase3);
    boss.SetNextModule(nullptr, 0);
    GameManager::smuiCheckpointIndex = 0;
    Run(object, [&](RecordingSaurian&) { boss.CatchEvent(S::kEventPhaseMove); });
    EXPECT_NE(boss.GetNextModule(0), &boss.mEvadePhase3);
}

// The Saurian stands at (0, 0, 14); platform i at the listed place, the
// platforms a case does not list on the Saurian itself, where no search
// takes them.
TEST_F(SaurianEvadePhase3Test, TargetChoiceAmongThePlatforms)
{
    struct Case {
        const char* what;
        std::vector<BXVector3> platforms;
        BXVector3 hero;
        int far;  // index of FindFarTarget, -1 none
        int near; // index of FindNearTarget(10), -1 none
    } const cases[] = {
        {"farthest from the hero wins", {{10, 0, 14}, {-20, 0, 14}, {0, 0, 30}}, {10, 0, 14}, 1, 0},
        {"a platform within 3 of the Saurian is never chosen", {{2, 0, 14}, {-8, 0, 14}}, {2, 0, 14}, 1, 1},
        {"every platform within 3: no target", {{1, 0, 14}, {0, 0, 16}}, {10, 0, 14}, -1, -1},
        {"a tie keeps the earlier", {{10, 0, 14}, {-10, 0, 14}}, {0, 0, 14}, 0, 0},
        {"none near the hero", {{10, 0, 14}}, {40, 0, 14}, 0, -1},
    };
    const BXVector3 saurian(0.0f, 0.0f, 14.0f);
    GOGameObj* object = ReadyPhase3({saurian, saurian, saurian});
    Put(object->GetHandle(), saurian);
    E& evade = Start(object);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t i = 0; i < mpPlatforms.size(); ++i)
            Put(Platform(i), i < c.platforms.size() ? c.platforms[i] : saurian);
        Put(Hero(), c.hero);
        Run(object, [&](RecordingSaurian&) {
            EXPECT_EQ(evade.FindFarTarget(), c.far < 0 ? kNoGameObjHandle : Platform(c.far));
            EXPECT_EQ(evade.FindNearTarget(10.0f), c.near < 0 ? kNoGameObjHandle : Platform(c.near));
        });
    }
}

TEST_F(SaurianEvadePhase3Test, RandomTargetIsTheLastFarEnoughOfTheShuffle)
{
    GOGameObj* object = ReadyPhase3({{10, 0, 14}, {-10, 0, 14}, {1, 0, 14}});
    Put(object->GetHandle(), {0.0f, 0.0f, 14.0f});
    E& evade = Start(object);
    // Swaps 0<->1, 1<->1, 2<->0: order 2, 0, 1 -> the last far enough is 1.
    Script().rands = {1, 1, 0};
    Run(object, [&](RecordingSaurian&) { EXPECT_EQ(evade.FindRandomTarget(), Platform(1)); });
    // Swaps 0<->0, 1<->2, 2<->1: order 0, 1, 2 -> 2 is too near, 1 wins.
    Script().rands = {0, 2, 1};
    Run(object, [&](RecordingSaurian&) { EXPECT_EQ(evade.FindRandomTarget(), Platform(1)); });
}

TEST_F(SaurianEvadePhase3Test, LeapFollowsTheAnimationToBoneBAndLeapsOn)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 14}, {-20, 0, 14}});
    Put(object->GetHandle(), {0.0f, 0.0f, 14.0f});
    Put(Hero(), {30.0f, 0.0f, 14.0f});
    E& evade = Start(object);
    ASSERT_EQ(evade.GetTarget(), Platform(1)); // the far one from the hero
    Script().time = 0.0f;
    Step(object, evade); // enter: the target lies to the Saurian's left
    EXPECT_EQ(PlaysOn(kNoGameObjHandle).back(), E::kAnimJumpLeft);
    Script().time = 0.5f;
    Step(object, evade);
    EXPECT_NEAR(PosOf(object->GetHandle()).x, -10.0f, 1e-4f);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, 13.5f, 1e-4f); // halfway to bone B at z 13
    Script().time = 1.0f;
    Script().rands = {1}; // odd: the far target
    Step(object, evade);
    EXPECT_NEAR(PosOf(object->GetHandle()).x, -20.0f, 1e-4f);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, 13.0f, 1e-4f);
    EXPECT_EQ(evade.GetLastPlatform(), Platform(1));
    EXPECT_EQ(evade.GetTarget(), Platform(0));
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_EVADE));
}

TEST_F(SaurianEvadePhase3Test, SideLeapsTakeTheirOwnAnimation)
{
    // The Saurian faces +z (right axis +x): a target to its right takes the
    // right jump, to its left the left jump.
    GOGameObj* object = ReadyPhase3({{20, 0, 14}, {-20, 0, 20}});
    Put(object->GetHandle(), {0.0f, 0.0f, 14.0f});
    Put(Hero(), {-30.0f, 0.0f, 14.0f});
    E& evade = Start(object);
    ASSERT_EQ(evade.GetTarget(), Platform(0));
    Step(object, evade);
    EXPECT_EQ(PlaysOn(kNoGameObjHandle).back(), E::kAnimJumpRight);
    Put(Hero(), {30.0f, 0.0f, 14.0f});
    Run(object, [&](RecordingSaurian&) { evade.MoveTo(kNoGameObjHandle); });
    ASSERT_EQ(evade.GetTarget(), Platform(1));
    Step(object, evade);
    EXPECT_EQ(PlaysOn(kNoGameObjHandle).back(), E::kAnimJumpLeft);
}

// A move whose animation has no length ends on its first step instead of
// hanging.
TEST_F(SaurianEvadePhase3Test, LeapWithoutAnimationLengthLandsAtOnce)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 14}, {-20, 0, 14}});
    Put(object->GetHandle(), {0.0f, 0.0f, 14.0f});
    Put(Hero(), {30.0f, 0.0f, 14.0f});
    E& evade = Start(object);
    Script().duration = 0.0f;
    Step(object, evade);
    Step(object, evade);
    const BXVector3 pos = PosOf(object->GetHandle());
    EXPECT_TRUE(pos.IsValid());
    EXPECT_NEAR(pos.x, -20.0f, 1e-4f);
    EXPECT_EQ(evade.GetLastPlatform(), Platform(1));
}

TEST_F(SaurianEvadePhase3Test, BigLeapBreaksItsPlatformButNotTheMarker)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 14}, {-20, 0, 14}, {0, 0, 40}});
    Put(object->GetHandle(), {0.0f, 0.0f, 14.0f});
    Put(Hero(), {30.0f, 0.0f, 40.0f});
    E& evade = Start(object);
    Run(object, [&](RecordingSaurian&) { evade.LeapBigAttackTo(Platform(1)); });
    Step(object, evade);
    EXPECT_EQ(PlaysOn(Platform(1)).back(), E::kAnimPlatformHit);
    Script().time = 1.0f;
    Step(object, evade);
    EXPECT_NEAR(PosOf(object->GetHandle()).z, 15.0f, 1e-4f); // bone A
    const std::vector<GameObjHandle> left = evade.GetPlatforms();
    EXPECT_EQ(left, std::vector<GameObjHandle>({Platform(0), Platform(2)}));
    Step(object, evade); // leaves for the next leap
    EXPECT_EQ(PlaysOn(Platform(1)).back(), E::kAnimPlatformLeft);

    // The marker near the centre: a big leap there breaks nothing.
    Script().time = 0.0f;
    Put(Hero(), {3.0f, 0.0f, 12.0f});
    Run(object, [&](RecordingSaurian&) { EXPECT_TRUE(evade.CheckLeapAttackToCenter()); });
    EXPECT_EQ(evade.GetTarget(), mpMarker->GetHandle());
    EXPECT_NEAR(PosOf(mpMarker->GetHandle()).x, 3.0f, 1e-5f);
    Step(object, evade);
    Script().time = 1.0f;
    Step(object, evade);
    EXPECT_EQ(evade.GetPlatforms().size(), 2u);

    // Switched on again, the module has every platform back.
    Stop(object, evade);
    Start(object);
    EXPECT_EQ(evade.GetPlatforms().size(), 3u);
}

TEST_F(SaurianEvadePhase3Test, HeroNextToTheSaurianStartsCloseCombatOrEndsTheMoveNearTheCentre)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}, {-20, 0, 10}});
    E& evade = Start(object);
    // Not on the ground: no attack.
    Put(object->GetHandle(), {20.0f, 0.0f, 12.0f});
    Put(Hero(), {20.0f, 0.0f, 9.0f});
    PlayerData::smuiHeroStateFlags = 0;
    Run(object, [&](RecordingSaurian&) { EXPECT_FALSE(evade.CheckToAttack()); });
    // On an outer platform: the hero is held for close combat.
    PlayerData::smuiHeroStateFlags = 0x01;
    Run(object, [&](RecordingSaurian&) { EXPECT_TRUE(evade.CheckToAttack()); });
    ASSERT_EQ(Script().handed.size(), 1u);
    EXPECT_EQ(Script().handed[0], &evade.GetHold());
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_CLOSE_COMBAT));
    // Near the centre: the module ends, nothing more is handed.
    Put(object->GetHandle(), {0.0f, 0.0f, 12.0f});
    Put(Hero(), {0.0f, 0.0f, 9.0f});
    Run(object, [&](RecordingSaurian&) { EXPECT_TRUE(evade.CheckToAttack()); });
    EXPECT_EQ(Script().handed.size(), 1u);
}

TEST_F(SaurianEvadePhase3Test, CloseCombatCentresOnTheNearestPlatform)
{
    GOGameObj* object = ReadyPhase3({{-20, 0, 10}, {20, 0, 10}});
    E& evade = CloseCombat(object);
    EXPECT_NEAR(evade.GetFightCentre().x, 20.0f, 1e-5f);
    EXPECT_NEAR(evade.GetFightCentre().z, 10.0f, 1e-5f);
    EXPECT_NE(evade.GetFlags() & E::kFlagGuarded, 0);
    EXPECT_GE(evade.GetBlockCounter(), 1u);
    EXPECT_LE(evade.GetBlockCounter(), 2u);
    EXPECT_EQ(Boss(object).mbHeadTracking, 1);
}

// Each attack of a combo is answered in the frame it starts, then ends.
// The answers, attack by attack, and the damages that land.
TEST_F(SaurianEvadePhase3Test, ComboAnswersDecideWhetherTheAttackLands)
{
    struct Case {
        const char* what;
        std::vector<std::set<uint32_t>> answers;
        std::vector<uint32_t> damages;
    } const cases[] = {
        {"no answer: the first attack lands", {{}}, {5000}},
        {"a wrong button lands it too", {{kWrongInput}}, {5000}},
        {"wrong and right in one frame count as wrong", {{kRightInput, kWrongInput}}, {5000}},
        {"right once: the second lands", {{kRightInput}, {}}, {4000}},
        {"right twice: the third lands", {{kRightInput}, {kRightInput}, {}}, {3000}},
        {"right to the end: the fourth returns to idle", {{kRightInput}, {kRightInput}, {kRightInput}, {}}, {}},
    };
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script().damages.clear();
        E& evade = CloseCombat(object);
        Open(object, evade);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // The attack starts (or goes on) and is answered.
            Frame(object, evade, i == 0 ? kLongFrame : 0.0f, 0.0f, c.answers[i]);
            ASSERT_EQ(evade.GetCombo(), i);
            // It ends.
            Frame(object, evade, 0.0f, 1.0f);
        }
        EXPECT_EQ(Script().damages, c.damages);
        // A hit plays out, then the Saurian is back on guard.
        if (!c.damages.empty()) {
            EXPECT_NE(evade.GetFlags() & E::kFlagHeroHit, 0);
            Frame(object, evade, 0.0f, 1.0f);
        }
        EXPECT_EQ(evade.GetCombo(), E::kNone);
        EXPECT_NE(evade.GetFlags() & E::kFlagGuarded, 0);
    }
}

// Attacks on the guarded Saurian are blocked as many times as its block
// counter says (1 or 2 on entry); the next one is caught and thrown, and
// the counter starts again at 2 or 3.
TEST_F(SaurianEvadePhase3Test, GuardedSaurianBlocksThenThrows)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    std::set<uint32_t> seen;
    for (uint32_t seed : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        MathUtil::smRandGen.SetSeed(seed);
        E& evade = CloseCombat(object);
        seen.insert(evade.GetBlockCounter());
        const uint32_t blocks = evade.GetBlockCounter();
        uint32_t attacks = 0;
        while (Next(evade) != E::STATE_BLOCK_THROW && attacks < 5) {
            Frame(object, evade, 0.0f, 0.0f, {kRightInput});
            ++attacks;
            if (Next(evade) == E::STATE_BLOCK_THROW)
                break;
            EXPECT_EQ(PlaysOn(kNoGameObjHandle).back(), E::kAnimHeroBlocked);
            // The block ends in a counter-attack, which lands and plays out.
            Frame(object, evade, 0.0f, 1.0f);
            Frame(object, evade, 0.0f, 0.0f);
            Frame(object, evade, 0.0f, 1.0f);
            Frame(object, evade, 0.0f, 1.0f);
        }
        EXPECT_EQ(attacks, blocks + 1);
        EXPECT_GE(evade.GetBlockCounter(), 2u);
        EXPECT_LE(evade.GetBlockCounter(), 3u);
    }
    EXPECT_EQ(seen, std::set<uint32_t>({1, 2}));
}

TEST_F(SaurianEvadePhase3Test, BlockThrowHandsTheHeroTheStagedFall)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    E& evade = CloseCombat(object);
    Vantor_StagedFall& fall = Boss(object).mStagedFall;
    fall.SetStartWithHit(true);
    fall.SetStartWithEvade(true);
    Run(object, [&](RecordingSaurian&) { evade.SetNextState(E::STATE_BLOCK_THROW, 0); });
    Put(Hero(), {60.0f, 0.0f, 60.0f});
    Step(object, evade);
    EXPECT_EQ(PlaysOn(kNoGameObjHandle).back(), E::kAnimHeroBlockThrow);
    Script().time = 0.5f;
    Step(object, evade);
    // Halfway from 2 in front of the Saurian (20, 0, 9.5) to 10 beyond the
    // arena's centre along its front (0, 0, 0).
    const BXVector3 hero = PosOf(Hero());
    EXPECT_NEAR(hero.x, 10.0f, 1e-3f);
    EXPECT_NEAR(hero.z, 4.75f, 1e-3f);
    Script().time = 1.0f;
    Step(object, evade);
    ASSERT_FALSE(Script().handed.empty());
    EXPECT_EQ(Script().handed.back(), static_cast<BaseModule*>(&fall));
    EXPECT_FALSE(fall.IsStartWithHit());
    EXPECT_FALSE(fall.IsStartWithEvade());
}

TEST_F(SaurianEvadePhase3Test, HeroOnTheSaurianSideIsThrownAside)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    E& evade = CloseCombat(object);
    // The hero stands on the Saurian's side of the platform's centre.
    Put(object->GetHandle(), kP + BXVector3(0.0f, 0.0f, 1.5f), BXVector3(0.0f, 0.0f, -1.0f));
    Put(Hero(), kP + BXVector3(2.0f, 0.0f, 1.0f));
    Script().time = 0.0f;
    Step(object, evade, 0.0f);
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_SIDE_THROW));
    Step(object, evade);
    Script().time = 1.0f;
    Step(object, evade);
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_CLOSE_COMBAT));
}

TEST_F(SaurianEvadePhase3Test, HeroLeavingTheHoldSendsTheSaurianLeapingAgain)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}, {-20, 0, 10}});
    E& evade = CloseCombat(object);
    evade.GetHold().UnregisterOwner(Hero());
    Frame(object, evade, kFrame, 0.0f);
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_EVADE));
}

// Two dodge sequences of three dodges each: the first returns to a guarded
// fight, the second starts the closing sequence, which ends in the
// cutscene with the Saurian gone.
TEST_F(SaurianEvadePhase3Test, TwoDodgeSequencesLeadToTheCutscene)
{
    GOGameObj* object = ReadyPhase3({{20, 0, 10}});
    E& evade = CloseCombat(object);
    for (uint32_t sequence = 1; sequence <= 2; ++sequence) {
        SCOPED_TRACE(sequence);
        Open(object, evade);
        Frame(object, evade, 0.0f, 0.0f, {kRightInput});
        EXPECT_EQ(evade.GetDodge(), 0u);
        Frame(object, evade, 0.0f, 1.0f);
        Frame(object, evade, 0.0f, 1.0f);
        EXPECT_EQ(evade.GetDodge(), 2u);
        Frame(object, evade, 0.0f, 1.0f);
        EXPECT_EQ(evade.GetCompletedDodges(), sequence);
    }
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(E::STATE_MASH_IN_PART1));
    EXPECT_TRUE(Script().damages.empty());

    Script().time = 0.0f;
    Step(object, evade);
    EXPECT_EQ(Current(evade), static_cast<uint32_t>(E::STATE_MASH_IN_PART1));
    // The two face each other across the pivot, 1 from it.
    Step(object, evade);
    const BXVector3 hero = PosOf(Hero());
    const BXVector3 saurian = PosOf(object->GetHandle());
    EXPECT_NEAR(((hero + saurian) * 0.5f - kP).SquaredLength(), 0.0f, 1e-6f);
    EXPECT_NEAR((hero - saurian).SquaredLength(), 4.0f, 1e-4f);
    EXPECT_EQ(Script().cutscenes, 0u);
    Script().time = 1.0f;
    Step(object, evade);
    // The state machine stops; its exit, which the runtime runs at the
    // Saurian's next update, hands the hero back to his ground move, and
    // only then the Saurian leaves for the cutscene (an object switched
    // off would never run it, leaving the hero held).
    EXPECT_EQ(Next(evade), static_cast<uint32_t>(BaseObject::kNoState));
    EXPECT_EQ(Script().cutscenes, 0u);
    EXPECT_TRUE(object->IsActive());
    Run(object, [&evade](RecordingSaurian&) {
        const BaseObjectStateEntry* entry = evade.GetStateEntry(E::STATE_MASH_IN_PART1);
        (evade.*(entry->mExit))(BaseObject::kNoState);
    });
    EXPECT_EQ(Script().cutscenes, 1u);
    EXPECT_FALSE(object->IsActive());
    Vantor* held = evade.GetHold().GetVantor();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(evade.GetHold().GetRequest(), &held->GetGroundMove());
}

} // namespace

} // namespace SaurianEvadePhase3Test_cpp
