// Dodge scenes: what a dodge press turns into (whiff, roll, the counter's
// search, nothing) by pad, attacker, clearance and state; the roll's
// threshold around the way away from the attacker; the forced roll; the
// roll's start (not hittable, the listener told) and its stop at a wall.
#include <cmath>

#include <gtest/gtest.h>

#include "CombatBoxWorld.h"
#include "Gamelogic/BaseGameplay/Helper/PlayerHelper.h"
#include "VantorCombatFixture.h"

namespace VantorCombatDodgeTest_cpp {

namespace {

constexpr uint32_t kInputDodge = 80;
// Tolerance for direction components, which come out of floating point trigonometry and camera
// math.
constexpr float kfEps = 1e-4f;
constexpr uint8_t kNotHittableBit = 1u << VNCOMBATSTATEFLAG_NOHURT;
// The crawl module's walk-to-wall probe.
constexpr uint32_t kWalkToWallObjects = 0x80042;
// Together with the object mask this tells the crawl probe apart from the other rays a roll update
// casts, so both masks must change along with the crawl module's own probe.
constexpr uint32_t kWalkToWallSurfaces = 0x1C25;

// Drives the hero's dodge check through a simulated pad and a box world. A test sets up pad,
// attacker and boxes, presses dodge, then reads the state the combat module wants; only after a
// Switch is that state the current one. Rays are answered from mWorld, and mRollTold records the
// bytes the roll sends to its camera listener. Several tests call TearDown and SetUp per table
// row, so state held here must be reset in SetUp and not left to a new fixture object.
class VantorCombatDodgeTest : public VantorCombatFixture {
public:
    // The physics hook below captures nothing, so it reaches the running test through Current();
    // the cast holds because only tests of this class install that hook.
    static VantorCombatDodgeTest* Test() { return static_cast<VantorCombatDodgeTest*>(Current()); }

    void SetUp() override
    {
        // The base comes first: it creates mpCamera and gives it the handler that is wrapped
        // below.
        VantorCombatFixture::SetUp();
        PlayerHelper::smuiNbShowHudActive = 0;
        PlayerData::smHeroCombatStateFlags = 0;
        mWorld.Clear();
        mRollTold.clear();
        // Every ray is answered from the boxes of mWorld. The hit callback is empty, so faces met
        // on the way are not reported back to the hero as messages.
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return Test()->mWorld.Cast(in, out, [](PSRayIntersectionOut&) {});
        };
        // The camera's handler is copied before it is replaced, and the copy is called for every
        // message, so registrations are still accepted as the base fixture arranged.
        TestLogic::MessageFn camera = Logic(mpCamera)->mOnMessage;
        Logic(mpCamera)->mOnMessage = [camera](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            // The byte is copied at once, because the pointer belongs to the sender. A roll's
            // start shows up as 1 and its end as 0.
            if (id == VC::kMsgRollListener && data != nullptr)
                Test()->mRollTold.push_back(*static_cast<uint8_t*>(data));
            return camera(logic, id, data);
        };
    }
    void TearDown() override
    {
        // This counter is static: a row that shows a screen would otherwise block dodging in
        // whatever runs next.
        PlayerHelper::smuiNbShowHudActive = 0;
        VantorCombatFixture::TearDown();
    }

    // The pad's world direction for a stick (x, y).
    BXVector3 PadDirection(float x, float y)
    {
        // The stick stays at the probed value afterwards, so a caller that needs another one must
        // set it again.
        mafStick[0] = x;
        mafStick[1] = y;
        float magnitude = 0.0f;
        BXVector3 direction;
        AsHero([&](Vantor&) {
            direction = Combat().GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        });
        return direction;
    }
    // A stick whose world direction is (dx, 0, dz).
    void PushPad(float dx, float dz)
    {
        // The stick's axes in the world, read from two probes.
        const BXVector3 alongX = PadDirection(1.0f, 0.0f);
        // Both probes must be taken before the stick is written, since each probe overwrites it.
        const BXVector3 alongY = PadDirection(0.0f, 1.0f);
        const BXVector3 wanted(dx, 0.0f, dz);
        // The dot products project the wanted direction on the stick's two world axes. If pushing
        // right meant world -x, alongX would be (-1, 0, 0) and a wanted (1, 0, 0) would give a
        // stick x of -1. A wanted zero vector leaves the pad at rest.
        mafStick[0] = wanted * alongX;
        mafStick[1] = wanted * alongY;
    }
    bool Dodge()
    {
        // The input is only added, never released here; a check without a press has to call
        // CheckDodgeAttack itself.
        mInputsDown.insert(kInputDodge);
        bool taken = false;
        AsHero([&](Vantor&) { taken = Combat().CheckDodgeAttack(0.016f); });
        return taken;
    }
    void AnnounceAttacker()
    {
        // Enemy 0 stands at z = 3 with the hero at the origin, so -z is the way away from this
        // attacker.
        DodgeAttackData attacker{mEnemies[0]->Handle(), nullptr};
        Send(VC::kMsgSetDodgeTarget, &attacker);
    }
    void StartRoll()
    {
        // No attacker is announced, so any clear push rolls. The dodge only sets the wanted state,
        // and Switch then makes it current. A failed ASSERT leaves this helper but not the calling
        // test, which goes on without a roll.
        PushPad(0.0f, -1.0f);
        ASSERT_TRUE(Dodge());
        ASSERT_EQ(Combat().GetWantedState(), VC::VNCOMBAT_DODGEROLL);
        Switch();
        ASSERT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_DODGEROLL);
    }

    CombatBoxWorld mWorld;
    std::vector<uint8_t> mRollTold;
};

TEST_F(VantorCombatDodgeTest, WhatADodgePressTurnsInto)
{
    // kNothing and kCounterSearch both leave the dodge untaken and no state wanted; only the fill
    // request sent to the attacker separates them.
    enum Outcome { kNothing, kWhiff, kRoll, kCounterSearch };
    struct Case {
        const char* name;
        bool pressed;
        float dx, dz;
        bool attacker;
        bool wall;
        uint32_t heroFlags;
        uint32_t huds;
        Outcome outcome;
    };
    const Case cases[] = {
        {"not pressed", false, 0.0f, 0.0f, false, false, 0, 0, kNothing},
        {"pad at rest", true, 0.0f, 0.0f, false, false, 0, 0, kWhiff},
        {"pad pushed", true, 1.0f, 0.0f, false, false, 0, 0, kRoll},
        {"away from the attacker", true, 0.0f, -1.0f, true, false, 0, 0, kRoll},
        {"sideways to the attacker", true, 1.0f, 0.0f, true, false, 0, 0, kCounterSearch},
        {"at rest before the attacker", true, 0.0f, 0.0f, true, false, 0, 0, kCounterSearch},
        {"attacker behind a wall", true, 0.0f, 0.0f, true, true, 0, 0, kWhiff},
        {"in the air", true, 1.0f, 0.0f, false, false, 0x8, 0, kNothing},
        {"a screen shown", true, 1.0f, 0.0f, false, false, 0, 1, kNothing},
        {"airborne without attacker", true, 1.0f, 0.0f, false, false, 0x4000, 0, kNothing},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh hero and level. The pairs stay balanced: this closes the
        // SetUp before it, and the framework's final TearDown closes the last one.
        TearDown();
        SetUp();
        if (c.wall)
            mWorld.AddBox(BXVector3(-5.0f, -1.0f, 1.0f), BXVector3(5.0f, 5.0f, 1.5f));
        if (c.attacker)
            AnnounceAttacker();
        // Flags and screen count are set after SetUp, which zeroes both.
        PlayerData::smuiHeroStateFlags = c.heroFlags;
        PlayerHelper::smuiNbShowHudActive = c.huds;
        PushPad(c.dx, c.dz);
        // Taken right before the press, so that requests sent during setup do not count as a
        // search.
        const uint32_t fills = mEnemies[0]->Count(VC::kMsgFillCombatData);
        bool taken = false;
        if (c.pressed) {
            taken = Dodge();
        } else {
            // The same check as in Dodge, but without adding the input.
            AsHero([&](Vantor&) { taken = Combat().CheckDodgeAttack(0.016f); });
        }
        const bool searched = mEnemies[0]->Count(VC::kMsgFillCombatData) > fills;
        switch (c.outcome) {
        case kNothing:
        case kCounterSearch:
            // A dodge target without attack kinds has no counter.
            EXPECT_FALSE(taken) << c.name;
            EXPECT_EQ(Combat().GetWantedState(), VC::kNoCombatState) << c.name;
            EXPECT_EQ(searched, c.outcome == kCounterSearch) << c.name;
            break;
        case kWhiff:
        case kRoll:
            EXPECT_TRUE(taken) << c.name;
            EXPECT_EQ(Combat().GetWantedState(),
                      c.outcome == kWhiff ? VC::VNCOMBAT_DODGEATTACKWHIFF : VC::VNCOMBAT_DODGEROLL)
                << c.name;
            EXPECT_FALSE(searched) << c.name;
            break;
        }
    }
}

TEST_F(VantorCombatDodgeTest, RollsOnlyWithinTwentyFiveDegreesOfAwayFromTheAttacker)
{
    struct Case {
        float degrees;
        bool rolls;
    };
    // The rows bracket the limit on both sides: 24 degrees still rolls, 30 does not, and the sign
    // must make no difference.
    const Case cases[] = {{0.0f, true}, {20.0f, true}, {-24.0f, true}, {30.0f, false}, {-30.0f, false}};
    for (const Case& c : cases) {
        const float radians = c.degrees * 0.017453292f;
        // Zero degrees is (0, 0, -1), straight away from the enemy at +z. At 30 degrees the pad is
        // about (0.5, 0, -0.866): its cosine to the way away is 0.866, below the 0.906 of 25
        // degrees, while 24 degrees gives 0.914.
        const BXVector3 pad(std::sin(radians), 0.0f, -std::cos(radians));
        EXPECT_EQ(Combat().CheckRollTreshold(mEnemies[0]->Handle(), pad), c.rolls) << c.degrees;
    }
    // A pad barely pushed, or an attacker on the hero, never rolls.
    EXPECT_FALSE(Combat().CheckRollTreshold(mEnemies[0]->Handle(), BXVector3(0.0f, 0.0f, -0.1f)));
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    // Attacker and hero now share a position, so there is no direction away, even for a full push.
    // This comes last because it moves the enemy the rows above rely on.
    GLAPIGameObj::SetPos(mEnemies[0]->Handle(), nullptr, nullptr, nullptr, &origin);
    EXPECT_FALSE(Combat().CheckRollTreshold(mEnemies[0]->Handle(), BXVector3(0.0f, 0.0f, -1.0f)));
}

TEST_F(VantorCombatDodgeTest, ForcedRollWithThePadAtRestGoesAwayFromTheFirstTarget)
{
    uint8_t force = 1;
    Send(VC::kMsgForceRoll, &force);
    // The pad is at rest and no attacker is announced, which without the force message would end
    // in a whiff.
    ASSERT_TRUE(Dodge());
    EXPECT_EQ(Combat().GetWantedState(), VC::VNCOMBAT_DODGEROLL);
    ASSERT_FALSE(Combat().GetCandidates().IsEmpty());
    BUVector3 candidate;
    GLAPIGameObj::GetPos(Combat().GetCandidates()[0].mhEnemy, nullptr, nullptr, nullptr, nullptr, &candidate);
    const BXVector3 wanted = Combat().GetWantedDirection();
    // With the hero at the origin the negated position is itself the way away. It is not
    // normalized, so the wanted direction is expected to keep the distance as its length.
    const BXVector3 away = -BXVector3(candidate);
    EXPECT_NEAR(wanted.x, away.x, kfEps);
    EXPECT_NEAR(wanted.z, away.z, kfEps);
    // Without candidates: straight back.
    TearDown();
    SetUp();
    // Must follow SetUp, which lists three enemies again.
    CombatTableManager::smEnemiesArray.Clear();
    Send(VC::kMsgForceRoll, &force);
    ASSERT_TRUE(Dodge());
    EXPECT_NEAR(Combat().GetWantedDirection().z, -1.0f, kfEps);
}

TEST_F(VantorCombatDodgeTest, RollStartMakesTheHeroUnhittableAndTellsTheListener)
{
    StartRoll();
    EXPECT_NE(PlayerData::smHeroCombatStateFlags & kNotHittableBit, 0);
    // The whole list is compared, so a second message for the same start would fail too.
    EXPECT_EQ(mRollTold, (std::vector<uint8_t>{1}));
    EXPECT_EQ(mBody.muiContext, 7u);
    EXPECT_TRUE(mpHero->GetCrawl().IsDodgeRollActive());
    // Leaving the roll gives all of it back.
    SwitchTo(&mpHero->GetGroundMove());
    EXPECT_EQ(PlayerData::smHeroCombatStateFlags & kNotHittableBit, 0);
    EXPECT_EQ(mRollTold, (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(mpHero->GetCrawl().IsDodgeRollActive());
}

TEST_F(VantorCombatDodgeTest, RollStopsAtAWallButNotAtALedge)
{
    struct Case {
        const char* name;
        // Distance at which the upper ray should meet the upper box; a negative value means no
        // upper box.
        float upperFrom;
        bool stops;
    };
    const Case cases[] = {
        // Both rays meet the wall 1.0 ahead.
        {"wall", 1.0f, true},
        // The upper ray meets a wall set back 0.5: a step, not a wall.
        {"step", 1.5f, false},
        // Nothing above the low block.
        {"ledge", -1.0f, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The roll starts while the world is still empty, so the boxes added below affect only the
        // wall check.
        StartRoll();
        // The hero rolls from the origin toward +z.
        PlayerData::smHeroPos.SetIdentity();
        // The rays are swept by 0.1: boxes meet them 0.1 early.
        mWorld.AddBox(BXVector3(-5.0f, 0.0f, 1.1f), BXVector3(5.0f, 0.3f, 3.0f));
        if (c.upperFrom > 0.0f)
            mWorld.AddBox(BXVector3(-5.0f, 0.3f, c.upperFrom + 0.1f), BXVector3(5.0f, 3.0f, 3.0f));
        // The velocity must not be zero beforehand, or a stop could not be told from no reaction.
        mBody.mVelocity = BUVector3(0.0f, 0.0f, 5.0f);
        AsHero([&](Vantor&) { Combat().CheckWallForDodgeRoll(); });
        EXPECT_EQ(BXVector3(mBody.mVelocity).SquaredLength() == 0.0f, c.stops) << c.name;
    }
}

// Entering the dodge attack fires the hero's dodge-attack actions; its
// still variant does not.
TEST_F(VantorCombatDodgeTest, OnlyTheDodgeAttackFiresItsActionList)
{
    struct Case {
        uint32_t state;
        size_t fired;
    } const cases[] = {{VC::VNCOMBAT_DODGEATTACK, 1}, {VC::VNCOMBAT_DODGEATTACKSTILL, 0}};
    // The module's list of fired actions is cumulative, so the rows compare counts taken before
    // and after the enter call.
    const auto fired = [this] {
        size_t n = 0;
        for (uint32_t list : Combat().GetFiredActionLists())
            n += list == VC::ACTIONS_DODGE_ATTACK ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        const size_t before = fired();
        const BaseObjectStateEntry* entry = Combat().GetStateEntry(c.state);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->mEnter, nullptr);
        BaseObject& module = Combat();
        // The enter method is called directly through its member pointer, with no previous state,
        // so nothing but entering can fire the list. The pointer belongs to BaseObject, hence the
        // base reference.
        AsHero([&](Vantor&) { (module.*(entry->mEnter))(VC::kNoCombatState); });
        EXPECT_EQ(fired() - before, c.fired) << c.state;
    }
}

// A roll may turn into wall crawling only in its first 0.135 s: the crawl
// module looks for a wall along the pad only until then.
TEST_F(VantorCombatDodgeTest, RollLooksForAWallToCrawlOnlyEarly)
{
    struct Case {
        float elapsed;
        bool looks;
    };
    // The limit itself still counts: 0.135 looks for a wall, 0.14 no longer does.
    const Case cases[] = {{0.1f, true}, {0.135f, true}, {0.14f, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StartRoll();
        mBody.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        // Drops the rays cast while the roll started, leaving only those of the update under test.
        mWorld.mRays.clear();
        const BaseObjectStateEntry* entry = Combat().GetStateEntry(VC::VNCOMBAT_DODGEROLL);
        ASSERT_NE(entry, nullptr);
        BaseObject& module = Combat();
        // One update covers the whole elapsed time, so the roll timer goes from zero to exactly
        // that value, as checked at the end.
        AsHero([&](Vantor&) { (module.*(entry->mUpdate))(c.elapsed); });
        size_t walkProbes = 0;
        for (const PSRayIntersectionIn& ray : mWorld.mRays)
            walkProbes += ray.objectMask == kWalkToWallObjects && ray.environmentMask == kWalkToWallSurfaces ? 1 : 0;
        // The world holds no boxes; it is the casting of the probe that counts, not a hit.
        EXPECT_EQ(walkProbes != 0, c.looks) << c.elapsed;
        EXPECT_FLOAT_EQ(Combat().GetRollTimer(), c.elapsed);
    }
}

} // namespace

} // namespace VantorCombatDodgeTest_cpp
