// The fall: which contacts land the enemy, and the end without a landing
// animation.
#include <gtest/gtest.h>

#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyFall.h"
#include "ReactionRig.h"

namespace EnemyFallTest_cpp {

namespace {

constexpr ResourceHandle kLandAnim = 0xF0056;

using EnemyFallTest = ReactionRig;

TEST_F(EnemyFallTest, OnlyAFloorContactBelowOneMetreLandsTheEnemy)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    struct Case {
        float contactHeight;
        float normalY;
        bool lands;
    };
    // The height limit is strict: 0.99 lands and 1.0 does not. A vertical surface, with normal y
    // 0, does not land the enemy even at 0.2, while the last row lands with a normal that points
    // down.
    const Case cases[] = {
        {0.0f, 1.0f, true}, {0.99f, 0.5f, true}, {1.0f, 1.0f, false}, {0.2f, 0.0f, false}, {-0.5f, -1.0f, true},
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mFall.mhFallLandAnim = kLandAnim;
        e.mFall.AddFlags(BaseObject::kFlagActive);
        for (const Case& c : cases) {
            // A landing changes the requested next state, so each row is put back into falling
            // first; otherwise it would inherit the result of the row before.
            PutInState(e.mFall, EnemyFall::kStateFalling);
            PhysicPrimCollisionWithEnv_MsgData contact{};
            contact.contactPos = BUVector3(0.0f, c.contactHeight, 0.0f);
            contact.normal = BUVector3(0.0f, c.normalY, 0.0f);
            e.mFall.HandleMessageWhenActive(PhysicPrimCollisionWithEnv_MsgData::kMsgId, &contact);
            EXPECT_EQ(e.mFall.GetNextState(0), c.lands ? BaseObject::kNoState : EnemyFall::kStateFalling)
                << c.contactHeight << " " << c.normalY;
        }
    });
}

TEST_F(EnemyFallTest, WithoutALandingAnimationTheFallEndsNearTheGround)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [](FixtureEnemy& e) {
        // Activate is called directly, without the event being thrown, so the current event is set
        // by hand for the fall to have something to end.
        e.muiCurrentEvent = BaseEnemy::EVENT_FALL;
        LogicModuleEnabled_MsgData on{nullptr};
        e.mFall.Activate(on);
        EXPECT_EQ(e.mbOutOfReach, 1);
        // Entering the state presets the height above ground to the falling distance. The first
        // update therefore does not end the fall on an old, small height; only the 0.1 written
        // below does.
        e.mFall.EnterFalling(BaseObject::kNoState);
        EXPECT_FLOAT_EQ(e.mEnemyBank.mfHeightAboveGround, EnemyFall::kfFallingGroundDistance);
        e.mFall.UpdateFalling(0.1f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_FALL);
        e.mEnemyBank.mfHeightAboveGround = 0.1f;
        e.mFall.UpdateFalling(0.1f);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        LogicModuleDisabled_MsgData off{nullptr};
        // Activate put the enemy out of reach, and Deactivate has to undo it; the two calls belong
        // together.
        e.mFall.Deactivate(off);
        EXPECT_EQ(e.mbOutOfReach, 0);
    });
}

} // namespace

} // namespace EnemyFallTest_cpp
