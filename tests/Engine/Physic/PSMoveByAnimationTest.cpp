// The move-by-animation module: root motion becomes the body's velocities
// over the frame's steps (scaled along world or object axes, kept per axis
// where the mode says), a direct velocity applies once, and a body driven
// through whole physics steps follows a scripted root motion exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSMoveByAnimation.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PSWorldSolid.h"

namespace PSMoveByAnimationTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr uint32_t kContext = 0x1;
constexpr float kTolerance = 1e-4f;
// The identity rotation, with w as the last component, for displacements that only translate.
const BUQuaternion kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);

// A quarter turn about y: the third axis is world +x, the first world -z.
BUMatrix QuarterTurn()
{
    BUMatrix m;
    m.SetIdentity();
    m.SetRow(0, BUVector3(0.0f, 0.0f, -1.0f));
    m.SetRow(2, BUVector3(1.0f, 0.0f, 0.0f));
    return m;
}

// Hooks one object to an animation handler that the tests feed by hand. A module on a body owned
// by this object reads its root motion from there, so no animation has to be played.
class PSMoveByAnimationTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        // A function-local static is initialised once, so the pools are set up for the first test
        // and not again for later ones.
        static const bool pools = (GO3dObj::StaticInit(), true);
        (void)pools;
        mpObject = new GO3dObj(0);
        mpObject->GetHandle();
        mpObject->flags |= GOGameObj::kFlagsFullyActive;
        mManager->Register(mpObject);
        mSource.animHandler = &mHandler;
        mpObject->sourceInfo = &mSource;
        // With the object turned, its own axes differ from the world's, so a module that forgot to
        // rotate the motion would put the velocity on the wrong axis.
        mpObject->worldMatrix = QuarterTurn();
        mBody.mpOwner = mpObject;
        mBody.SetContext(kContext);
        mBody.OverrideActivationState(PSBody::kStateActive);
        mHandler.MoveByAnimReset();
    }
    void TearDown() override
    {
        // The solid refers to the object and the physics manager, so it goes first. The source and
        // the handler are members of this fixture, and the object is unhooked from them before the
        // base cleans up.
        mSolid.reset();
        mpObject->sourceInfo = nullptr;
        mSource.animHandler = nullptr;
        GOGameObjPhysicFixture::TearDown();
    }

    // The module belongs to the body after AddModule, so the returned reference is good only as
    // long as that body lives.
    PSMoveByAnimation& Attach(PSRigidBody& body, uint32_t mode, const BUVector3& scales = BUVector3(1, 1, 1))
    {
        auto* module = new PSMoveByAnimation;
        PSMoveByAnimationParams params;
        params.modeFlags = mode;
        params.linearScales = scales;
        module->SetParams(&params);
        module->SetContext(kContext);
        body.AddModule(module);
        return *module;
    }

    ANAnimationHandler mHandler;
    GO3dObjSourceInfo mSource;
    GO3dObj* mpObject = nullptr;
    PSRigidBody mBody{PSRigidBody::kKindGameObjBody};
    std::unique_ptr<PSWorldSolid> mSolid;
};

}  // namespace

// The velocity is the frame's displacement divided by the time of its steps, so that the body has
// covered the displacement once the frame's last step is done. Scales and keep bits then alter
// single axes.
TEST_F(PSMoveByAnimationTest, RootMotionBecomesVelocityOverTheFramesSteps)
{
    using P = PSMoveByAnimationParams;
    struct Case {
        const char* name;
        uint32_t mode;
        BUVector3 scales;
        BUVector3 translation;
        float firstFrame;  // > 0: a frame of this length, then a 1/60 s frame whose steps count
        BUVector3 before;
        BUVector3 expect;
    };
    // 0.05 in one step of 1/60 s is a speed of 3, and the object's third axis is world +x, hence
    // (3, 0, 0); over two steps it is 1.5. A world x scale of 2 gives 6. Mode 137 reaches the same
    // 6 by scaling the object's third axis. It keeps the fall of -5 only while the motion has no y
    // part; a y motion of 0.05 replaces it with 3.
    const Case cases[] = {
        {"forward along the owner's third axis", P::kModeEnabled, {1, 1, 1}, {0, 0, 0.05f}, 0, {0, 0, 0}, {3, 0, 0}},
        {"two steps spread it", P::kModeEnabled, {1, 1, 1}, {0, 0, 0.05f}, 1.5f * kStep, {0, 0, 0}, {1.5f, 0, 0}},
        {"a steady frame runs one step", P::kModeEnabled, {1, 1, 1}, {0, 0, 0.05f}, kStep, {0, 0, 0}, {3, 0, 0}},
        {"keep y when still lets a body fall", P::kModeEnabled | P::kModeKeepYWhenStill, {1, 1, 1}, {0, 0, 0.05f},
         0, {0, -5, 0}, {3, -5, 0}},
        {"y not kept without the bit", P::kModeEnabled, {1, 1, 1}, {0, 0, 0.05f}, 0, {0, -5, 0}, {3, 0, 0}},
        {"always keep x", P::kModeEnabled | P::kModeKeepX, {1, 1, 1}, {0, 0, 0.05f}, 0, {7, 0, 0}, {7, 0, 0}},
        {"world-axis scales", P::kModeEnabled, {2, 1, 1}, {0, 0, 0.05f}, 0, {0, 0, 0}, {6, 0, 0}},
        {"mode 137 scales in object axes", 137, {1, 1, 2}, {0, 0, 0.05f}, 0, {0, -5, 0}, {6, -5, 0}},
        {"mode 137 keeps no moving y", 137, {1, 1, 1}, {0, 0.05f, 0}, 0, {0, -5, 0}, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        PSPhysicMgr frames;
        if (c.firstFrame > 0.0f) {
            frames.Update(c.firstFrame, 1.0f);
            frames.Update(kStep, 1.0f);
        }
        // The module finds the number of steps through this global pointer, so a case that needs a
        // certain frame history swaps in its own manager.
        gpPhysicMgrPtr = c.firstFrame > 0.0f ? &frames : mPhysics.get();
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.mpOwner = mpObject;
        body.SetContext(kContext);
        Attach(body, c.mode, c.scales);
        // The handler is shared by all cases and adds up displacements, so the previous case's
        // motion has to be cleared first.
        mHandler.MoveByAnimReset();
        mHandler.MoveByAnimAddDisplacement(c.translation, kNoTurn);
        body.mLinearVelocity = c.before;
        body.RigidBodyPreCollisionUpdate(kStep);
        // Restored right after the phase, because the local manager dies at the end of this pass
        // and the pointer would dangle.
        gpPhysicMgrPtr = mPhysics.get();
        EXPECT_NEAR(body.mLinearVelocity.x, c.expect.x, kTolerance) << c.name;
        EXPECT_NEAR(body.mLinearVelocity.y, c.expect.y, kTolerance) << c.name;
        EXPECT_NEAR(body.mLinearVelocity.z, c.expect.z, kTolerance) << c.name;
        // Taking the motion also leaves a mark on the handler, whatever the mode.
        EXPECT_TRUE(mHandler.muiFlags & ANAnimationHandler::kFlagPhysicsTookMove) << c.name;
    }
}

TEST_F(PSMoveByAnimationTest, RootTurnBecomesAWorldAngularVelocity)
{
    Attach(mBody, PSMoveByAnimationParams::kModeEnabled);
    // A small turn about the owner's x axis, which is world -z.
    const float angle = 0.01f;
    // A rotation quaternion holds the sine and cosine of half the angle, hence angle / 2.
    mHandler.MoveByAnimAddDisplacement(BUVector3(0, 0, 0), BUQuaternion(std::sin(angle / 2), 0, 0, std::cos(angle / 2)));
    mBody.RigidBodyPreCollisionUpdate(kStep);
    // 0.01 rad in 1/60 s is 0.6 rad/s. The owner's x axis is world -z, so it appears as -0.6 on z.
    EXPECT_NEAR(mBody.mAngularVelocity.z, -angle / kStep, 1e-2f);
    EXPECT_NEAR(mBody.mAngularVelocity.x, 0.0f, kTolerance);
}

TEST_F(PSMoveByAnimationTest, DirectVelocityAppliesOnceUntilTheNextParameters)
{
    PSMoveByAnimation& module = Attach(mBody, PSMoveByAnimationParams::kModeEnabled);
    PSMoveByAnimationParams params;
    params.directLinearVelocity = BUVector3(1.0f, 0.0f, 0.0f);
    // This second record replaces the one from Attach, and with it a direct velocity is waiting in
    // the module.
    module.SetParams(&params);
    // Put to sleep on purpose: the module still runs, and applying the velocity has to wake the
    // body.
    mBody.OverrideActivationState(PSBody::kStateSleeping);
    mBody.RigidBodyPreCollisionUpdate(kStep);
    EXPECT_EQ(mBody.mLinearVelocity, BUVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(mBody.mActivationState, PSBody::kStateActive) << "woken";

    // A value the module would never produce here, so a second application would show as (1, 0,
    // 0).
    mBody.mLinearVelocity = BUVector3(5.0f, 5.0f, 5.0f);
    mBody.RigidBodyPreCollisionUpdate(kStep);
    EXPECT_EQ(mBody.mLinearVelocity, BUVector3(5.0f, 5.0f, 5.0f)) << "applied once only";

    PSMoveByAnimationParams out;
    module.GetParams(&out);
    EXPECT_EQ(out.directLinearVelocity, BUVector3(0.0f, 0.0f, 0.0f)) << "cleared after use";
    // The mode that is read back carries an extra bit saying that the velocity has been used; a
    // new SetParams arms it again.
    EXPECT_TRUE(out.modeFlags & PSMoveByAnimation::kModeDirectApplied);
}

TEST_F(PSMoveByAnimationTest, AngularFieldsTravelOnlyInAFullSizeRecord)
{
    PSMoveByAnimation module;
    PSMoveByAnimationParams params;
    params.angularScales = BUVector3(3, 3, 3);
    params.linearOffset = BUVector3(1, 2, 3);
    // Sixty bytes include linearOffset but stop short of the angular fields, so the scales of 3
    // must be ignored and the defaults of 1 stay.
    params.size = 60;
    module.SetParams(&params);
    PSMoveByAnimationParams out;
    module.GetParams(&out);
    EXPECT_EQ(out.linearOffset, BUVector3(1, 2, 3));
    EXPECT_EQ(out.angularScales, BUVector3(1, 1, 1)) << "short record: defaults";

    params.size = sizeof(PSMoveByAnimationParams);
    module.SetParams(&params);
    PSMoveByAnimationParams shortOut;
    shortOut.size = 60;
    // A marker that must survive: GetParams may write only as many bytes as the caller's size
    // allows.
    shortOut.angularScales = BUVector3(9, 9, 9);
    module.GetParams(&shortOut);
    EXPECT_EQ(shortOut.angularScales, BUVector3(9, 9, 9)) << "not written into a short record";
    // The full-size record shows that the module did store the 3s and only held them back from the
    // short one.
    module.GetParams(&out);
    EXPECT_EQ(out.angularScales, BUVector3(3, 3, 3));
}

TEST_F(PSMoveByAnimationTest, BodyFollowsAScriptedRootMotionThroughWholeSteps)
{
    ASSERT_TRUE(mPhysics->Init());
    romwriter::ColVolume volume;
    volume.values = {0.5f};
    const BUMatrix turn = QuarterTurn();
    mSolid = std::make_unique<PSWorldSolid>(mpObject, *mPhysics, volume, BUVector3(0, 5, 0), 1.0f,
                                            BUVector3(0.1f, 0.1f, 0.1f), &turn);
    // Without gravity, and high above anything else, the body can move only by the root motion.
    mSolid->body.mParams.gravity = BUVector3(0, 0, 0);
    mSolid->body.SetContext(kContext);
    Attach(mSolid->body, PSMoveByAnimationParams::kModeEnabled);
    mPhysics->Update(kStep, 1.0f);  // the first frame only fills the accumulator

    const BUVector3 script[] = {{0, 0, 0.05f}, {0.02f, 0, 0.03f}, {0, 0.01f, 0}, {-0.04f, 0, 0.01f}};
    for (const BUVector3& local : script) {
        const BUVector3 before = mpObject->worldMatrix.GetRow(3);
        // The expected move is worked out before the update, with the object's matrix as it is
        // then. For example (0.02, 0, 0.03) becomes (0.03, 0, -0.02) in the world.
        const BUVector3 world = mpObject->worldMatrix.RotateVector(local);
        // Each frame replaces the motion; without the reset the displacements of earlier frames
        // would be added in again.
        mHandler.MoveByAnimReset();
        mHandler.MoveByAnimAddDisplacement(local, kNoTurn);
        mPhysics->Update(kStep, 1.0f);
        // Brings the object up to its body; the position is read from row 3 of its matrix only
        // after that.
        mSolid->Follow();
        const BUVector3 moved = mpObject->worldMatrix.GetRow(3) - before;
        EXPECT_NEAR(moved.x, world.x, kTolerance);
        EXPECT_NEAR(moved.y, world.y, kTolerance);
        EXPECT_NEAR(moved.z, world.z, kTolerance);
    }
}

} // namespace PSMoveByAnimationTest_cpp
