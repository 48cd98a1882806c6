/*
 * Sends a water contact to a complete hero and follows the module change through the runtime. The
 * contact makes the fall-in-water module next in the main slot, and Switch() then activates it.
 * That module finds no landing and passes the hero on to the fall in the same switch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/Common/Pathfinding/NavMeshSearchRecorder.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorFallInWaterLevelTest_cpp {

namespace {

// The hero of a level touching water: the contact report reaches it as the
// collision model sends it, and the runtime switches its modules.
class VantorFallInWaterLevelTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        mSearches.Install();
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
    }

    void TearDown() override
    {
        VantorFixture::TearDown();
    }

    uint32_t Touch(uint32_t flags)
    {
        // The report is raw bytes, so flags and point are copied to the offsets the module reads,
        // and the rest stays zero.
        std::vector<uint8_t> report(48, 0);
        std::memcpy(report.data() + VantorFallInWater::kContactFlagsOffset, &flags, sizeof(flags));
        const float point[3] = {1.0f, -2.0f, 3.0f};
        std::memcpy(report.data() + VantorFallInWater::kContactPointOffset, point, sizeof(point));
        return Send(VantorFallInWater::kMsgEnvContact, report.data());
    }

    NavMeshSearchRecorder mSearches;
};

TEST_F(VantorFallInWaterLevelTest, WaterWithNowhereToLandHandsTheHeroToTheFall)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    ASSERT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_GROUNDMOVE);

    // A contact without the water bit must leave ground move in place.
    Touch(0x1);
    EXPECT_EQ(hero->GetNextModule(Vantor::kMainSlot), &hero->GetGroundMove());

    Touch(VantorFallInWater::kCollisionFlagWater);
    EXPECT_EQ(hero->GetNextModule(Vantor::kMainSlot), &hero->GetFallInWater());
    Switch();
    // One search shows that the module really ran before the fall took over and gravity came back.
    EXPECT_EQ(mSearches.muiSearches, 1u);
    EXPECT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_FALL);
    EXPECT_EQ(mBody.mParams.gravity.y, -30.0f);
}

} // namespace

} // namespace VantorFallInWaterLevelTest_cpp
