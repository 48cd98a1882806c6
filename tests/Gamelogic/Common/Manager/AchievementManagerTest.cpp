/*
 * Checks that the achievement manager object answers a deactivate action with 1 yet stays active,
 * and that its PostInit then kills it.
 */
#include "Gamelogic/Common/Manager/AchievementManager.h"

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace AchievementManagerTest_cpp {

namespace {

class AchievementManagerTest : public UtilityObjFixture {};

} // namespace

TEST_F(AchievementManagerTest, RemovesItselfAndSwallowsActions)
{
    GOGameObj* manager = Game("AchievementManager");
    const uint32_t record[] = {16, BaseLogic::kActionDeactivate, 1, 0};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record);
    EXPECT_EQ(As<AchievementManager>(manager)->HandleAction(&context), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(manager->GetHandle(), nullptr));
    EXPECT_FALSE(Killed(manager));
    // PostInit is called by hand and last, because it kills the object and the checks above need
    // it alive.
    Instance(manager)->PostInit();
    EXPECT_TRUE(GLAPIGameObj::IsKilled(manager->GetHandle(), nullptr));
}

} // namespace AchievementManagerTest_cpp
