/*
 * Checks the static list of zones that force an aerial fall and the point query that walks it.
 * Placed zones enter the list up to a fixed limit and leave it when terminated, and the query asks
 * the engine's zone family about listed zones that are active. The fixture replaces that one
 * engine call, so a test chooses by handle which zones contain the point and can see which points
 * were asked about. The list and the hero's position are static, so both are reset around the
 * tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ForcedAerialFallZoneTest_cpp {

namespace {

// Zones of the test: the handles listed in mInside contain every point; the
// points asked about are recorded.
class ForcedAerialFallZoneTest : public UtilityObjFixture {
protected:
    // Gives the captureless IsPointInZone lambda below a way to the running test.
    static ForcedAerialFallZoneTest*& Current()
    {
        static ForcedAerialFallZoneTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        ForcedAerialFallZone::smZoneList.Clear();
        Current() = this;
        mZoneFamily.Init();
        // A copy of the initialised family keeps its other entries as they were and leaves the
        // family itself untouched when one is replaced.
        mZone = *mZoneFamily.GetAPI();
        mZone.IsPointInZone = [](GameObjHandle zone, GetObjParams*, const BUVector3& point) {
            Current()->mAsked.push_back(point);
            return Current()->mInside.count(zone) != 0;
        };
        mpPrevious = gpAPIZone;
        gpAPIZone = &mZone;
    }

    void TearDown() override
    {
        gpAPIZone = mpPrevious;
        Current() = nullptr;
        // One test moves the hero; the default matrix keeps that position out of later tests.
        PlayerData::smHeroPos = BXMatrix4();
        UtilityObjFixture::TearDown();
        ForcedAerialFallZone::smZoneList.Clear();
    }

    GOGameObj* Zone()
    {
        GOGameObj* object = Game("ForcedAerialFallZone");
        Instance(object)->PostInit();
        return object;
    }

    std::vector<GameObjHandle> Listed() const
    {
        return std::vector<GameObjHandle>(ForcedAerialFallZone::smZoneList.begin(),
                                          ForcedAerialFallZone::smZoneList.end());
    }

    GLAPIZone mZoneFamily;
    APIZone mZone;
    APIZone* mpPrevious = nullptr;
    std::set<GameObjHandle> mInside;
    std::vector<BUVector3> mAsked;
};

TEST_F(ForcedAerialFallZoneTest, NinthZoneIsNeverListedNorForcesAFall)
{
    std::vector<GOGameObj*> zones;
    for (int i = 0; i < 9; ++i)
        zones.push_back(Zone());
    ASSERT_EQ(ForcedAerialFallZone::smZoneList.GetCount(), ForcedAerialFallZone::kuiMaxZones);
    // Index 7 being last shows that the eight earliest zones hold the places and the ninth was
    // dropped.
    EXPECT_EQ(Listed().back(), zones[7]->GetHandle());

    // Only the ninth zone claims to contain the point, so a false answer means it was never
    // consulted. Handing the point to a listed zone then proves that the query itself works.
    mInside = {zones[8]->GetHandle()};
    const BXVector3 point(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(ForcedAerialFallZone::IsInZone(&point));
    mInside = {zones[3]->GetHandle()};
    EXPECT_TRUE(ForcedAerialFallZone::IsInZone(&point));
}

TEST_F(ForcedAerialFallZoneTest, DestroyingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    GOGameObj* first = Zone();
    GOGameObj* second = Zone();
    GOGameObj* third = Zone();

    // A handle that is not in the list must leave both its length and its order alone.
    ForcedAerialFallZone::UnregisterZone(0x1234);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{first->GetHandle(), second->GetHandle(), third->GetHandle()}));

    // Removal fills the gap with the last entry: first, second, third becomes third, second.
    // Nothing may rely on the zones staying in creation order.
    Instance(first)->Terminate();
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{third->GetHandle(), second->GetHandle()}));
}

TEST_F(ForcedAerialFallZoneTest, InactiveZoneIsSkippedButStaysListed)
{
    GOGameObj* zone = Zone();
    mInside = {zone->GetHandle()};
    // Activity is looked up at query time, so clearing and setting the flags is enough and no new
    // registration is needed.
    zone->flags &= ~GOGameObj::kFlagsFullyActive;
    const BXVector3 point(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(ForcedAerialFallZone::IsInZone(&point));
    EXPECT_EQ(ForcedAerialFallZone::smZoneList.GetCount(), 1u);

    zone->flags |= GOGameObj::kFlagsFullyActive;
    EXPECT_TRUE(ForcedAerialFallZone::IsInZone(&point));
}

TEST_F(ForcedAerialFallZoneTest, NoPointAsksAboutTheHeroPosition)
{
    GOGameObj* zone = Zone();
    mInside = {zone->GetHandle()};
    PlayerData::smHeroPos.SetTranslation(BXVector3(4.0f, -5.0f, 6.0f));

    EXPECT_TRUE(ForcedAerialFallZone::IsInZone(nullptr));
    // One listed zone means one question, and the recorded point must be the hero's translation.
    ASSERT_EQ(mAsked.size(), 1u);
    EXPECT_EQ(mAsked[0].x, 4.0f);
    EXPECT_EQ(mAsked[0].y, -5.0f);
    EXPECT_EQ(mAsked[0].z, 6.0f);
}

} // namespace

} // namespace ForcedAerialFallZoneTest_cpp
