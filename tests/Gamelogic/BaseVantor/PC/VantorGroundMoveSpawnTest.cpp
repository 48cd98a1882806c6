// The hero switched on standing on the ground, as a level spawns him:
// ground movement must give his body the physics context its handlers run
// in, and must hand over to the fall when the ground drops away even
// though a module switch (the spawn's own) has already happened (to the
// fall, or to the aerial fall when no landing is foreseen).
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"

namespace VantorGroundMoveSpawnTest_cpp {

namespace {

constexpr uint32_t kRedirectorContextBit = 2;
constexpr float kStep = 1.0f / 30.0f;

class VantorGroundMoveSpawnTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        mpHero = CreateHero();
        ActivateHero();
    }

    // One frame of the running ground-move module, as the runtime runs it:
    // its pending state change, then its state's update.
    void UpdateGroundMove()
    {
        GLLogicInstance* module = Instance(mHero)->GetModuleRecursive(&mpHero->GetGroundMove());
        ASSERT_NE(module, nullptr);
        GLLogicMgrBC::PushLogicInstance(module);
        module->HandleStateTransition();
        module->UpdateState(kStep);
        GLLogicMgrBC::PopLogicInstance();
    }

    Vantor* mpHero = nullptr;
};

TEST_F(VantorGroundMoveSpawnTest, SwitchingOnOnTheGroundWakesTheBodyInTheRedirectorsContext)
{
    ASSERT_EQ(mpHero->GetCurrentMainModuleType(), Vantor::VNMODULE_GROUNDMOVE);
    EXPECT_NE(mBody.muiContext & kRedirectorContextBit, 0u);
    EXPECT_EQ(mBody.meActivation, PSBody::kStateActive);
}

TEST_F(VantorGroundMoveSpawnTest, GroundDroppingAwayAfterTheSpawnHandsOverToTheFall)
{
    ASSERT_EQ(mpHero->GetCurrentModule(Vantor::kMainSlot), &mpHero->GetGroundMove());
    struct Case {
        float height;
        bool falls;
    };
    // The fall takes over beyond 0.8 of ground below the feet.
    const Case cases[] = {{0.5f, false}, {2.0f, true}};
    for (const Case& c : cases) {
        PlaceHero(BXVector3(0.0f, c.height, 0.0f));
        mBody.mVelocity = BUVector3(0.0f, -1.0f, 0.0f);
        ++muiFrame;
        UpdateGroundMove();
        const BaseObject* next = mpHero->GetNextModule(Vantor::kMainSlot);
        const bool falls = next == &mpHero->GetFall() || next == &mpHero->GetAerialFall();
        EXPECT_EQ(falls, c.falls) << c.height;
    }
}

} // namespace

} // namespace VantorGroundMoveSpawnTest_cpp
