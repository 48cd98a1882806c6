// Modules inside whole physics steps: the redirector's four messages come
// in phase order every step and its handler can take a contact's friction
// away; the ground grip holds a frictionless ball on a slope it would
// otherwise slide down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRedirector.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "PSWorldSolid.h"

namespace PSModuleWorldTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
// All volumes share this one collision bit, so any two of them can touch.
constexpr uint32_t kMask = 0x1;
constexpr uint32_t kContext = 0x4;

// Keeps the redirector's message ids; can zero the friction it is shown.
class RedirectedLogic : public LogicRecorder {
public:
    // Notes the id of a phase message, changes the payload if asked to, and only then hands the
    // message to the base, which sees the changed values.
    int SendMessage(GLLogicInstance* instance, unsigned id, void* payload, bool fromGL) override
    {
        const bool phase = id == PSRedirector::kMsgPreUpdate || id == PSRedirector::kMsgUpdate ||
                           id == PSRedirector::kMsgPostUpdate || id == PSRedirector::kMsgFinalUpdate;
        if (phase)
            mIds.push_back(id);
        // The cast below is valid only for the update message, so the id has to be checked before
        // the payload is touched.
        if (id == PSRedirector::kMsgUpdate && mbZeroFriction) {
            auto& message = *static_cast<PSRedirector_Update_MsgData*>(payload);
            for (float& friction : message.friction)
                friction = 0.0f;
        }
        return LogicRecorder::SendMessage(instance, id, payload, fromGL);
    }

    std::vector<unsigned> mIds;
    bool mbZeroFriction = false;
};

// Builds small worlds out of solids that each belong to a listed object with logic, so that
// messages from a module arrive at mHooks. Tests add solids, attach modules and then call Step.
class PSModuleWorldTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        // The base has to come first, since the physics manager used below is the fixture's.
        GOGameObjPhysicFixture::SetUp();
        GOLogicStandIn::SetHooks(&mHooks);
        ASSERT_TRUE(mPhysics->Init());
    }
    void TearDown() override
    {
        // The solids were built on the physics manager and on their owner objects, so they have to
        // go before the base takes those down.
        mSolids.clear();
        GOGameObjPhysicFixture::TearDown();
    }

    PSWorldSolid& Add(const romwriter::ColVolume& volume, const BUVector3& at, float mass,
                      const BUMatrix* rotation = nullptr)
    {
        GOGameObj* owner = Listed();
        AddLogic(owner);
        // The same inertia on all three axes, whatever the shape or size: 0.4 * mass is that of a
        // solid ball of radius 1. With mass 0, as used for the floor and the slope, it is 0 too.
        const float i = 0.4f * mass;
        mSolids.push_back(
            std::make_unique<PSWorldSolid>(owner, *mPhysics, volume, at, mass, BUVector3(i, i, i), rotation));
        // The vector holds pointers, so the reference stays valid while more solids are added,
        // until mSolids is cleared.
        return *mSolids.back();
    }
    PSWorldSolid& Box(const BUVector3& at, const BUVector3& half, float mass, const BUMatrix* rotation = nullptr)
    {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {half.x, half.y, half.z};
        volume.collisionMask = kMask;
        return Add(volume, at, mass, rotation);
    }
    PSWorldSolid& Ball(const BUVector3& at, float radius, float mass)
    {
        romwriter::ColVolume volume;
        // The kind is left at its default, which is used as a ball here, with the radius as its
        // only value.
        volume.values = {radius};
        volume.collisionMask = kMask;
        return Add(volume, at, mass);
    }
    // A floor whose top is at y = 0.
    PSWorldSolid& Floor() { return Box(BUVector3(0.0f, -0.5f, 0.0f), BUVector3(20.0f, 0.5f, 20.0f), 0.0f); }

    // Gives module and body the same context, without which the module would never run. The body's
    // earlier context is overwritten, and the body owns the module that is returned.
    static PSModule* Attach(PSRigidBody& body, unsigned kind)
    {
        PSModule* module = PSPhysicMgr::CreateModule(kind);
        module->SetContext(kContext);
        body.SetContext(kContext);
        body.AddModule(module);
        return module;
    }

    void Step(unsigned count = 1)
    {
        for (unsigned i = 0; i < count; ++i) {
            mPhysics->Update(kStep, 1.0f);
            // Each solid follows its body after every single update, so the objects are never more
            // than one step behind.
            for (auto& solid : mSolids)
                solid->Follow();
        }
    }

    RedirectedLogic mHooks;
    std::vector<std::unique_ptr<PSWorldSolid>> mSolids;
};

}  // namespace

TEST_F(PSModuleWorldTest, RedirectorDeliversItsFourMessagesInOrderEachStep)
{
    Floor();
    // With radius 0.5 and its centre at 0.5 the ball touches the floor's top at y = 0 from the
    // start.
    PSWorldSolid& ball = Ball(BUVector3(0.0f, 0.5f, 0.0f), 0.5f, 1.0f);
    Attach(ball.body, PSMODULE_REDIRECTOR);
    // A few steps let the contact settle before anything is compared.
    Step(3);
    for (int frame = 0; frame < 3; ++frame) {
        // Cleared before each step, so the comparison also catches a message that is sent twice.
        mHooks.mIds.clear();
        Step();
        // These are the ids of pre, update, post and final, in that order.
        EXPECT_EQ(mHooks.mIds, (std::vector<unsigned>{100, 101, 102, 109})) << frame;
    }

    // Active flags 0x5 leave the update and final phases out.
    PSRedirectorParams params;
    params.activeFlags = PSModule::kActivePre | PSModule::kActivePost;
    // The redirector is the only module on the ball, so it has index 0. The new flags take effect
    // on a module that is already attached.
    ball.body.GetModule(0)->SetParams(&params);
    mHooks.mIds.clear();
    Step();
    EXPECT_EQ(mHooks.mIds, (std::vector<unsigned>{100, 102}));
}

// The friction values in the update message are live: what the handler writes there is what the
// solver uses. The same push is given with and without the change.
TEST_F(PSModuleWorldTest, RedirectorThatZeroesFrictionLetsTheBoxSlide)
{
    struct Case {
        const char* name;
        bool zeroFriction;
        float minSpeed;
        float maxSpeed;
    };
    const Case cases[] = {
        {"friction zeroed", true, 2.95f, 3.05f},
        {"friction kept", false, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // Both cases share one physics manager, so the solids of the first have to leave before
        // the second builds its own at the same place.
        mSolids.clear();
        mHooks.mbZeroFriction = c.zeroFriction;
        Floor();
        PSWorldSolid& box = Box(BUVector3(0.0f, 0.5f, 0.0f), BUVector3(0.5f, 0.5f, 0.5f), 1.0f);
        Attach(box.body, PSMODULE_REDIRECTOR);
        // The box rests on the floor before it is pushed, so friction can act from the first
        // sliding step.
        Step(2);
        box.body.mLinearVelocity = BUVector3(3.0f, 0.0f, 0.0f);
        // Thirty steps are half a second. Without friction the speed stays within 0.05 of 3; with
        // it, at least 1 must be lost.
        Step(30);
        EXPECT_GE(box.body.mLinearVelocity.x, c.minSpeed) << c.name;
        EXPECT_LE(box.body.mLinearVelocity.x, c.maxSpeed) << c.name;
    }
}

TEST_F(PSModuleWorldTest, GroundGripHoldsAFrictionlessBallOnASlope)
{
    struct Case {
        const char* name;
        bool grip;
        float minTravel;
        float maxTravel;
    };
    const Case cases[] = {
        {"with grip", true, 0.0f, 0.05f},
        {"without grip", false, 1.0f, 100.0f},
    };
    // A slab tilted 30 degrees about z; its top's normal is its second row.
    const float angle = std::numbers::pi_v<float> / 6.0f;
    BUMatrix tilt;
    tilt.SetIdentity();
    // For 30 degrees the rows are (0.866, 0.5, 0) along the slope and (-0.5, 0.866, 0) for the
    // normal. Row 2 stays z, so the matrix remains a pure rotation.
    tilt.SetRow(0, BUVector3(std::cos(angle), std::sin(angle), 0.0f));
    tilt.SetRow(1, BUVector3(-std::sin(angle), std::cos(angle), 0.0f));
    const BUVector3 up = tilt.GetRow(1);
    for (const Case& c : cases) {
        mSolids.clear();
        Box(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(20.0f, 0.5f, 20.0f), 0.0f, &tilt);
        // Half the slab's thickness plus the radius is 0.5 + 0.5 = 1, so the ball starts in
        // contact with the slope.
        PSWorldSolid& ball = Ball(up * 1.0f, 0.5f, 1.0f);
        // Takes away friction as a cause, so only the module can hold the ball.
        ball.body.mParams.friction = 0.0f;
        if (c.grip)
            Attach(ball.body, PSMODULE_GROUND_GRIP);
        const BUVector3 start = ball.Position();
        // Sixty steps are one second. The ball without grip must have moved at least 1 by then,
        // while 0.05 leaves the held ball room to settle.
        Step(60);
        const float travel = (ball.Position() - start).Length();
        EXPECT_GE(travel, c.minTravel) << c.name;
        EXPECT_LE(travel, c.maxTravel) << c.name;
    }
}

} // namespace PSModuleWorldTest_cpp
