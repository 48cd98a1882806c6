#include <gtest/gtest.h>

#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "VantorTraversalFixture.h"

namespace VantorContactVelocityTest_cpp {

namespace {

// The airborne and traversal modules drive the hero's contact-velocity
// helper from the physics phases they run in.
class VantorContactVelocityTest : public VantorTraversalFixture {};

TEST_F(VantorContactVelocityTest, PhysicPhasesReachTheHelper)
{
    using Get = VantorModule& (*)(Vantor&);
    struct Case {
        const char* name;
        Get module;
        uint32_t state;
        uint32_t updates;
    };
    const Get jump = [](Vantor& h) -> VantorModule& { return h.GetJump(); };
    const Get avoid = [](Vantor& h) -> VantorModule& { return h.GetObstacleAvoidance(); };
    // The interaction takes no part in the contact update.
    const Case cases[] = {
        {"jump in", jump, VantorJump::STATE_JUMPIN, 1},
        {"jump", jump, VantorJump::STATE_JUMP, 1},
        {"jump out", jump, VantorJump::STATE_JUMPOUT, 1},
        {"fall", [](Vantor& h) -> VantorModule& { return h.GetFall(); }, VantorFall::kStateFall, 1},
        {"aerial fall", [](Vantor& h) -> VantorModule& { return h.GetAerialFall(); }, VantorAerialFall::kStateFall, 1},
        {"avoid", avoid, VantorObstacleAvoidance::STATE_AVOID, 1},
        {"avoid out", avoid, VantorObstacleAvoidance::STATE_AVOIDOUT, 1},
        {"stumble", [](Vantor& h) -> VantorModule& { return h.GetStumble(); }, 0, 1},
        {"interaction", [](Vantor& h) -> VantorModule& { return h.GetInteraction(); }, 0, 0},
    };
    constexpr float kfStep = 1.0f / 60.0f;
    constexpr float kfRetained = 0.5f;
    constexpr GameObjHandle kOther = 0x1234;
    // Every manifold holds one floor contact.
    gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int { return 1; };
    gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) {
        *out = PSContactPoint_Info();
        out->normal = BUVector3(0.0f, 1.0f, 0.0f);
    };
    for (const Case& c : cases) {
        VantorModule& module = c.module(*mHero);
        mHero.Run(&module);
        FakeHero::SetState(module, c.state);
        ContactVelocityHelper& helper = mHero->GetContactVelocity();
        helper.SetRetainedFraction(kfRetained);
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        PSRedirector_Base_MsgData pre;
        pre.step = kfStep;
        module.HandlePhysicPreUpdate(&pre);
        // The fraction kept grows back before the contacts.
        EXPECT_FLOAT_EQ(helper.GetRetainedFraction(),
                        kfRetained + ContactVelocityHelper::kfDefaultRecoveryRate * kfStep)
            << c.name;

        // Falling onto another object's floor: a contact the helper sees.
        mWorld.mVelocity = BUVector3(0.0f, -10.0f, 0.0f);
        PSRedirector_Update_MsgData update;
        update.step = kfStep;
        update.ownerA = mHero->GetHandle();
        update.ownerB = kOther;
        module.HandlePhysicUpdate(&update);
        EXPECT_EQ(helper.HadContact(), c.updates != 0) << c.name;

        // At rest after the frame, nothing of the approach is kept.
        mWorld.mVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        PSRedirector_Base_MsgData post;
        post.step = kfStep;
        module.HandlePhysicPostUpdate(&post);
        EXPECT_EQ(helper.GetRetainedFraction(), 0.0f) << c.name;
    }
}

} // namespace

} // namespace VantorContactVelocityTest_cpp
