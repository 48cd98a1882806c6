// Dropping the Saurian's fight camera takes it out of its slot and leaves
// the other cameras registered; with no fight camera found there is nothing
// to drop, and the cameras of every slot stay.
#include <gtest/gtest.h>

#include "../../Common/Camera/CameraRig.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"

namespace SaurianFightCameraTest_cpp {

namespace {

class SaurianFightCameraTest : public CameraRig {};

TEST_F(SaurianFightCameraTest, DropTakesOutTheFightCameraOnlyAndNothingWithoutOne)
{
    constexpr uint32_t kHeroPriority = 2;
    GOGameObj* manager = Manager();
    GOGameObj* hero = Camera("Hero", {0, 0, 0});
    GOGameObj* fight = Camera("Fight", {5, 0, 0});
    Register(hero, kHeroPriority, 0);
    Register(fight, SaurianFightCamera::kPriority, SaurianFightCamera::kLayer);
    RunFrame(manager);
    ASSERT_EQ(TheManager(manager)->GetActiveCamera(), fight->GetHandle());

    SaurianFightCamera::Drop(kNoGameObjHandle);
    RunFrame(manager);
    EXPECT_EQ(TheManager(manager)->GetSlot(kHeroPriority, 0), hero->GetHandle());
    EXPECT_EQ(TheManager(manager)->GetActiveCamera(), fight->GetHandle());

    SaurianFightCamera::Drop(fight->GetHandle());
    RunFrame(manager);
    EXPECT_EQ(TheManager(manager)->GetSlot(SaurianFightCamera::kPriority, SaurianFightCamera::kLayer),
              kNoGameObjHandle);
    EXPECT_EQ(TheManager(manager)->GetActiveCamera(), hero->GetHandle());
}

} // namespace

} // namespace SaurianFightCameraTest_cpp
