#include <gtest/gtest.h>

#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "VantorTraversalFixture.h"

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
    for (const Case& c : cases) {
        VantorModule& module = c.module(*mHero);
        mHero.Run(&module);
        FakeHero::SetState(module, c.state);
        ContactVelocityHelperStandIn& helper = mHero->GetContactVelocity();
        helper.Reset();
        PSRedirector_Base_MsgData pre;
        pre.step = kfStep;
        PSRedirector_Update_MsgData update;
        update.step = kfStep;
        PSRedirector_Base_MsgData post;
        post.step = kfStep;
        module.HandlePhysicPreUpdate(&pre);
        module.HandlePhysicUpdate(&update);
        module.HandlePhysicPostUpdate(&post);
        EXPECT_EQ(helper.GetPreUpdateCount(), 1u) << c.name;
        EXPECT_FLOAT_EQ(helper.GetLastDt(), kfStep) << c.name;
        EXPECT_EQ(helper.GetUpdateCount(), c.updates) << c.name;
        EXPECT_EQ(helper.GetLastUpdate(), c.updates != 0 ? &update : nullptr) << c.name;
        EXPECT_EQ(helper.GetPostUpdateCount(), 1u) << c.name;
    }
}

} // namespace
