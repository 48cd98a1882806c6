// The Skink's leap grab on a plain enemy standing in for the Skink: it
// grabs a hero who is not crawling, looks only 10 behind its target, finds
// its animations by name, holds its boss still on every leap step, and hands
// the hero the Skink's hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../BaseEnemies/NPC/EnemyFightRig.h"
#include "../Saurian/LeapGrabScript.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Skink/SkinkLeapGrab.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace SkinkLeapGrabTest_cpp {

namespace {

using namespace leapgrabscript;
using K = SkinkLeapGrab;

constexpr float kFrame = 1.0f / 30.0f;

// Holds one leap grab outside any boss class and drives it by hand. Start registers it with a
// plain enemy, Step advances it by a frame, and TearDown unregisters it from the same enemy.
class SkinkLeapGrabTest : public EnemyFightRig {
protected:
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        // Puts the eight animation names the leap grab uses into the rig's cue set before a test
        // starts it.
        for (uint32_t name : {K::kAnimLeap, K::kAnimMissWall, K::kAnimMissGround, K::kAnimMissCeiling, K::kAnimGrab,
                              K::kAnimHeroGrab, K::kAnimGrabCeiling, K::kAnimHeroGrabCeiling})
            mAnimCues.insert(name);
        // Made after the base set-up and dropped before the base tear-down, so the scripted rays
        // live strictly inside the rig's lifetime.
        mpRays = std::make_unique<ScriptedRays>();
    }
    void TearDown() override
    {
        // Unregistering names its owner as the current logic, so it has to run as the enemy, and
        // before the leap grab is destroyed. A test that never called Start has nothing to
        // unregister.
        if (mpLeap != nullptr)
            AsEnemy(mpOwner, [&](FixtureEnemy&) { mpLeap->UnregisterOwner(GOGameObjMgrBC::kHandleCurrentLogic); });
        mpLeap.reset();
        mpRays.reset();
        EnemyFightRig::TearDown();
    }

    // The leap grab registered with a plain enemy and switched on.
    K& Start(GOGameObj* object)
    {
        mpLeap = std::make_unique<K>();
        mpOwner = object;
        // Registration comes before activation, and both run as the enemy, because the handle
        // passed stands for whichever logic is running.
        AsEnemy(object, [&](FixtureEnemy& enemy) {
            mpLeap->RegisterOwner(&enemy, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
            LogicModuleEnabled_MsgData enabled{nullptr};
            mpLeap->Activate(enabled);
        });
        return *mpLeap;
    }
    bool Step(GOGameObj* object)
    {
        // The generic lambda wraps the work of the step, so that each piece handed to it runs with
        // the enemy as the current logic.
        return StepLeap(
            *mpLeap, [&](auto fn) { AsEnemy(object, [&](FixtureEnemy&) { fn(); }); }, kFrame);
    }
    static void Put(GameObjHandle object, const BXVector3& pos)
    {
        // Everything is placed upright and facing +z. An enemy at z = -10 therefore looks straight
        // at a hero at the origin.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where = pos;
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }
    static float ZOf(GameObjHandle object)
    {
        BUVector3 pos;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
        return pos.z;
    }

    std::unique_ptr<ScriptedRays> mpRays;
    std::unique_ptr<K> mpLeap;
    GOGameObj* mpOwner = nullptr;
};

TEST_F(SkinkLeapGrabTest, AHeroWhoIsNotCrawlingIsGrabbed)
{
    GOGameObj* object = Ready();
    // Cleared flags make him a hero who is not crawling, the condition this grab needs.
    PlayerData::smuiHeroStateFlags = 0;
    Put(Hero(), {0.0f, 0.0f, 0.0f}); // his first bone: the origin
    Put(object->GetHandle(), {0.0f, 0.0f, -10.0f});
    // Scripts one hit 3 units beyond the hero, with its second vector pointing back along -z
    // toward the leaping enemy.
    ScriptedRays::Hits() = {{{0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}}};
    K& leap = Start(object);
    EXPECT_EQ(leap.GetHold().GetBossHandle(), object->GetHandle());
    // Drops what was logged during the start, so the search below covers the two steps alone.
    TakeLogicLog();
    Step(object);
    // The first step covers 7.5 of the 10 units, from z = -10 to -2.5, and already asks for the
    // move to the grab. The second covers the remaining 2.5.
    EXPECT_NEAR(ZOf(object->GetHandle()), -2.5f, 1e-5f);
    EXPECT_EQ(leap.GetNextState(0), static_cast<uint32_t>(K::STATE_MOVE_TO_GRAB));
    Step(object);
    const std::vector<std::string> log = TakeLogicLog();
    // Looks for the one message instead of comparing the whole log, so other entries around it do
    // not matter.
    EXPECT_NE(std::find(log.begin(), log.end(), "Message hero " + std::to_string(Vantor::kMsgHandModule)), log.end());
    EXPECT_NEAR(ScriptedRays::Rays().back().rayVector.z, K::kfGrabRay, 1e-4f);
    EXPECT_NEAR(ZOf(object->GetHandle()), 0.0f, 1e-5f);
    EXPECT_NEAR(ZOf(Hero()), 0.0f, 1e-5f);
}

TEST_F(SkinkLeapGrabTest, AMissLooksOnlyTenBehindTheTarget)
{
    GOGameObj* object = Ready();
    Put(Hero(), {0.0f, 0.0f, 0.0f});
    Put(object->GetHandle(), {0.0f, 0.0f, -10.0f});
    K& leap = Start(object);
    Step(object);
    // Calls the detection directly, as the enemy. Its result is dropped because the test reads the
    // ray it cast and the start point it left.
    AsEnemy(object, [&](FixtureEnemy&) { (void)leap.DetectStartOut(); });
    // Stops the test here if no ray was cast, since back() on an empty vector is undefined.
    ASSERT_FALSE(ScriptedRays::Rays().empty());
    EXPECT_NEAR(ScriptedRays::Rays().back().rayVector.z, K::kfMissRay, 1e-4f);
    // The hero stands at z = 0, so the start point's z and the length of the ray come out as the
    // same number.
    EXPECT_NEAR(leap.GetStart().z, K::kfMissRay, 1e-4f);
}

} // namespace
} // namespace SkinkLeapGrabTest_cpp
