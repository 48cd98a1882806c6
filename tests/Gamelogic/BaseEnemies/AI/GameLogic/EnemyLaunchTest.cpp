// The thrown enemy's flight: the throw velocity against the hero's facing,
// the landing checks and the throw target the module keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyLaunch.h"
#include "ReactionRig.h"

namespace EnemyLaunchTest_cpp {

namespace {

// Replaces the physics calls with fakes backed by three fields, so a test can read the velocity
// the module sets and also decide what velocity it sees.
class EnemyLaunchTest : public ReactionRig {
protected:
    // The fakes are lambdas without captures and find the fixture through the current rig. The
    // cast is valid only while that rig is an EnemyLaunchTest.
    static EnemyLaunchTest* Rig() { return static_cast<EnemyLaunchTest*>(Current()); }

    void SetUp() override
    {
        ReactionRig::SetUp();
        // The hero's matrix is static, so it is saved here and put back in TearDown to keep a
        // changed facing out of other tests.
        mSavedHeroPos = PlayerData::smHeroPos;
        mPhysic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& velocity) {
            Rig()->mVelocity = velocity;
        };
        mPhysic.GetLinearVelocity = [](GameObjHandle, GetObjParams*, BUVector3& velocity) {
            velocity = Rig()->mVelocity;
        };
        // Gravity is the one parameter filled in; the rest of params keeps what the caller had
        // there.
        mPhysic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& params) {
            params.gravity = BUVector3(0.0f, Rig()->mfGravity, 0.0f);
        };
        mPhysic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& params) {
            Rig()->mfGravity = params.gravity.y;
        };
        mPhysic.SetContext = [](GameObjHandle, GetObjParams*, unsigned int context) { Rig()->muiContext = context; };
        mPhysic.GetContext = [](GameObjHandle, GetObjParams*) -> unsigned int { return Rig()->muiContext; };
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = mSavedHeroPos;
        ReactionRig::TearDown();
    }

    // Changes row 2, the forward row, on a copy and stores the whole matrix back. The other rows,
    // the position among them, stay as they were.
    void SetHeroForward(const BXVector3& forward)
    {
        BXMatrix4 hero = PlayerData::smHeroPos;
        hero.SetRow(2, forward);
        PlayerData::smHeroPos = hero;
    }

    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    float mfGravity = -10.0f;
    unsigned int muiContext = 0;
    BXMatrix4 mSavedHeroPos;
};

TEST_F(EnemyLaunchTest, AThrowAwayFromTheHerosFacingIsReplacedByTheDefaultThrow)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    SetHeroForward(BXVector3(1.0f, 0.0f, 0.0f));
    struct Case {
        BXVector3 throwVelocity;
        bool set;
        BXVector3 expected;
        // A throw velocity is used up; one passed over stays for later.
        bool kept;
    };
    // With the hero facing +x, the x part of the throw decides: 5 is accepted, while -5 and 0 are
    // not, so a throw exactly sideways is refused too. The default throw is 20 along the facing
    // and 3.5 upwards.
    const Case cases[] = {
        {BXVector3(5.0f, 2.0f, 1.0f), true, BXVector3(5.0f, 2.0f, 1.0f), false},
        {BXVector3(-5.0f, 2.0f, 1.0f), true, BXVector3(20.0f, 3.5f, 0.0f), true},
        {BXVector3(0.0f, 2.0f, 5.0f), true, BXVector3(20.0f, 3.5f, 0.0f), true},
        {BXVector3(0.0f, 0.0f, 0.0f), false, BXVector3(20.0f, 3.5f, 0.0f), false},
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        for (const Case& c : cases) {
            // Infinity in the velocity stands for no throw given, which is why HasLaunchVelocity
            // is false for the last row.
            e.mLaunch.mvLaunchVelocity = c.set ? c.throwVelocity : BXVector3(INFINITY, INFINITY, INFINITY);
            // Activation replaces the gravity, so it is reset for each row; otherwise the next one
            // would save the launch gravity instead of -10.
            mfGravity = -10.0f;
            LogicModuleEnabled_MsgData on{nullptr};
            e.mLaunch.Activate(on);
            EXPECT_FLOAT_EQ(mVelocity.x, c.expected.x);
            EXPECT_FLOAT_EQ(mVelocity.y, c.expected.y);
            EXPECT_FLOAT_EQ(mVelocity.z, c.expected.z);
            EXPECT_FLOAT_EQ(mfGravity, EnemyLaunch::kfLaunchGravity);
            EXPECT_FLOAT_EQ(e.mLaunch.mfSavedGravity, -10.0f);
            EXPECT_EQ(e.mLaunch.HasLaunchVelocity(), c.kept);
        }
    });
}

TEST_F(EnemyLaunchTest, TheThrowVelocityPointsAtTheTargetWithTheThrowSpeeds)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    GOGameObj* target = Built("target");
    target->worldMatrix.SetRow(3, BUVector3(3.0f, 5.0f, 4.0f));
    AsEnemy(object, [&](FixtureEnemy& e) {
        CombatLaunchEnemyData none{kNoGameObjHandle, 10.0f, 2.0f};
        e.mLaunch.HandleMessage(EnemyLaunch::kMsgLaunchData, &none);
        // Without a target there is no direction to throw in, so the message must leave the
        // velocity unset.
        EXPECT_FALSE(e.mLaunch.HasLaunchVelocity());
        // The target lies 3 and 4 units away along x and z, a horizontal distance of 5. The
        // direction (0.6, 0.8) times the speed 10 gives 6 and 8. The upward speed is 2 as given,
        // whatever the target's height of 5.
        CombatLaunchEnemyData data{target->GetHandle(), 10.0f, 2.0f};
        e.mLaunch.HandleMessage(EnemyLaunch::kMsgLaunchData, &data);
        EXPECT_FLOAT_EQ(e.mLaunch.mvLaunchVelocity.x, 6.0f);
        EXPECT_FLOAT_EQ(e.mLaunch.mvLaunchVelocity.y, 2.0f);
        EXPECT_FLOAT_EQ(e.mLaunch.mvLaunchVelocity.z, 8.0f);
    });
}

TEST_F(EnemyLaunchTest, AnEnemyStillForThreeChecksAfterHalfASecondCompletesInTheAir)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        e.mHealth.muiCurrent = 10;
        // Set by hand so that its end can be observed when the flight completes.
        e.muiCurrentEvent = BaseEnemy::EVENT_LAUNCH;
        PutInState(e.mLaunch, EnemyLaunch::kStateLaunch);
        e.mLaunch.EnterLaunch(BaseObject::kNoState);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround, 0u);
        // Set after the entry, so that a velocity given by EnterLaunch cannot count as movement in
        // the checks.
        mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        // Before 0.5 s nothing is checked.
        e.mLaunch.UpdateLaunch(0.25f);
        e.mLaunch.UpdateLaunch(0.2f);
        // 0.25 + 0.2 = 0.45 is still under half a second, so the count is untouched. The next step
        // reaches 0.55 and makes the first check, which takes the count from 3 to 2.
        EXPECT_EQ(e.mLaunch.muiStillFrames, EnemyLaunch::kStillChecks);
        e.mLaunch.UpdateLaunch(0.1f);
        EXPECT_EQ(e.mLaunch.muiStillFrames, 2u);
        // A moving body starts the count again.
        mVelocity = BUVector3(0.0f, -1.0f, 0.0f);
        e.mLaunch.UpdateLaunch(0.1f);
        EXPECT_EQ(e.mLaunch.muiStillFrames, EnemyLaunch::kStillChecks);
        mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        e.mLaunch.UpdateLaunch(0.1f);
        e.mLaunch.UpdateLaunch(0.1f);
        // Since the restart two still checks have been made, 3 to 2 to 1, which is one short. The
        // third ends the flight.
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_LAUNCH);
        e.mLaunch.UpdateLaunch(0.1f);
        // No landing animation: the event ends at completion.
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_EQ(e.mLaunch.GetNextState(0), BaseObject::kNoState);
        // Completion also sets the lowest bit of the physics context; a mask is used because the
        // other bits do not matter here.
        EXPECT_NE(muiContext & 1u, 0u);
    });
}

TEST_F(EnemyLaunchTest, TheThrowTargetIsKeptAsACopyThatOutlivesTheMessage)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    GOGameObj* target = Built("target");
    target->worldMatrix.SetRow(3, BUVector3(0.0f, 0.0f, 10.0f));
    const GameObjHandle handle = target->GetHandle();
    AsEnemy(object, [&](FixtureEnemy& e) {
        // Held by a unique_ptr so that it can be destroyed right after the message. A module that
        // kept the pointer instead of a copy would then read freed memory.
        auto sent = std::make_unique<PositionHelper>(handle, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
        e.mLaunch.HandleMessage(EnemyLaunch::kMsgThrowTarget, sent.get());
        sent.reset();
        EXPECT_TRUE(e.mLaunch.mbHoming);
        EXPECT_EQ(e.mLaunch.mHomingTarget.GetObjHandle(), handle);
        PutInState(e.mLaunch, EnemyLaunch::kStateLaunch);
        e.mLaunch.EnterLaunch(BaseObject::kNoState);
        // Raised again after the entry, so that the update homes whatever EnterLaunch did with the
        // flag.
        e.mLaunch.mbHoming = true;
        e.mLaunch.UpdateLaunch(0.1f);
        // The target is straight ahead along +z, so the whole homing speed appears in z.
        EXPECT_FLOAT_EQ(mVelocity.z, EnemyLaunch::kfHomingSpeed);
    });
}

} // namespace

} // namespace EnemyLaunchTest_cpp
