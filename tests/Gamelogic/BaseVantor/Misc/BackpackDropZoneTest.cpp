/*
 * Checks how the static list of drop zones grows and shrinks: zones join it in order of creation,
 * it stops at kuiMaxZones, and a removal fills the gap with the last entry. The list outlives a
 * test, so the fixture empties it before and after each one.
 */
#include "Gamelogic/BaseVantor/Misc/BackpackDropZone.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../Common/Util/UtilityObjFixture.h"

namespace BackpackDropZoneTest_cpp {

namespace {

class BackpackDropZoneTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        BackpackDropZone::smZoneList.Clear();
    }

    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        BackpackDropZone::smZoneList.Clear();
    }

    GOGameObj* Zone()
    {
        GOGameObj* object = Game("BackpackDropZone");
        Instance(object)->PostInit();
        return object;
    }

    static std::vector<GameObjHandle> Listed()
    {
        return std::vector<GameObjHandle>(BackpackDropZone::smZoneList.begin(), BackpackDropZone::smZoneList.end());
    }
};

TEST_F(BackpackDropZoneTest, ThirtyThirdZoneIsNotListedAndLeavesTheListWhole)
{
    std::vector<GameObjHandle> zones;
    // Runs one past the limit on purpose; the extra handle is then dropped from the expected list.
    for (uint32_t i = 0; i <= BackpackDropZone::kuiMaxZones; ++i)
        zones.push_back(Zone()->GetHandle());
    zones.pop_back();
    EXPECT_EQ(Listed(), zones);
}

TEST_F(BackpackDropZoneTest, UnknownZoneChangesNothingAndADestroyedZoneLeavesTheList)
{
    GOGameObj* first = Zone();
    GOGameObj* second = Zone();
    GOGameObj* third = Zone();

    BackpackDropZone::UnregisterZone(0x1234);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{first->GetHandle(), second->GetHandle(), third->GetHandle()}));

    Instance(first)->Terminate();
    // The order shows the removal: the last zone moves into the freed first place instead of all
    // others shifting down.
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{third->GetHandle(), second->GetHandle()}));
}

TEST_F(BackpackDropZoneTest, DestroyingAnUnlistedZoneKeepsTheListedOnes)
{
    std::vector<GOGameObj*> zones;
    for (uint32_t i = 0; i <= BackpackDropZone::kuiMaxZones; ++i)
        zones.push_back(Zone());
    const std::vector<GameObjHandle> before = Listed();
    // The last zone never got a place, so ending it must not remove another.
    Instance(zones.back())->Terminate();
    EXPECT_EQ(Listed(), before);
}

} // namespace

} // namespace BackpackDropZoneTest_cpp
