/*
 * Checks the zones that forbid swinging and those that force it, which are kept in two separate
 * static lists. A query takes a point, or the hero's position when given null, and tests it
 * against the active zones of its own list. Tests place unit boxes along the x axis, so which box
 * holds a point follows from its x alone. The last test drives the lists directly with bare
 * handles.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../Manager/TraversalLevelFixture.h"
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"

namespace SwingControlZoneTest_cpp {

namespace {

class SwingControlZoneTest : public TraversalLevelFixture {
protected:
    // A unit box whose lower corner is at x along the x axis.
    GOGameObj* ZoneAt(float x, bool forced) { return Zone({BXVector3(x, 0, 0), BXVector3(x + 1, 1, 1)}, forced); }
};

TEST_F(SwingControlZoneTest, WithoutZonesSwingingIsPermittedAndNothingIsForced)
{
    const BXVector3 point(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(&point));
    EXPECT_FALSE(SwingControlZone::IsInForcedZone(&point));
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(nullptr));
}

// The zone counts only while its object is active; activating it forbids
// at once, without a message to its logic.
TEST_F(SwingControlZoneTest, ActivationOfTheObjectDecides)
{
    // Both boxes cover the same space, so the two queries can differ only by the list they look
    // in.
    GOGameObj* zone = ZoneAt(0, false);
    GOGameObj* forced = ZoneAt(0, true);
    const BXVector3 inside(0.5f, 0.5f, 0.5f);
    const BXVector3 outside(1.5f, 0.5f, 0.5f);
    EXPECT_FALSE(SwingControlZone::IsSwingPermitted(&inside));
    EXPECT_TRUE(SwingControlZone::IsInForcedZone(&inside));
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(&outside));
    EXPECT_FALSE(SwingControlZone::IsInForcedZone(&outside));

    // Without kActivateOn the call switches the object off; both answers must flip although the
    // zones still stand where they were.
    GLAPIGameObj::Activate(zone->GetHandle(), nullptr, 0);
    GLAPIGameObj::Activate(forced->GetHandle(), nullptr, 0);
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(&inside));
    EXPECT_FALSE(SwingControlZone::IsInForcedZone(&inside));
    GLAPIGameObj::Activate(zone->GetHandle(), nullptr, GLAPIGameObj::kActivateOn);
    EXPECT_FALSE(SwingControlZone::IsSwingPermitted(&inside));

    // From here the point is null and the hero's position decides, first inside the box and then
    // outside it.
    PlayerData::smHeroPos.SetTranslation(inside);
    EXPECT_FALSE(SwingControlZone::IsSwingPermitted(nullptr));
    PlayerData::smHeroPos.SetTranslation(outside);
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(nullptr));
}

// Each kind has its own 32 places; a destroyed zone frees one for the next
// post-initialised zone.
TEST_F(SwingControlZoneTest, EachKindListsThirtyTwo)
{
    std::vector<GOGameObj*> zones;
    // The loop includes the limit and so makes 33 boxes, at x = 0, 2, 4 up to 64, with a gap of
    // one unit between neighbours so that a point lies in one box at most.
    for (uint32_t i = 0; i <= SwingControlZone::kuiMaxZones; ++i)
        zones.push_back(ZoneAt(static_cast<float>(2 * i), false));
    GOGameObj* forced = ZoneAt(-10, true);
    EXPECT_EQ(SwingControlZone::smZoneList.GetCount(), SwingControlZone::kuiMaxZones);
    EXPECT_EQ(Listed(SwingControlZone::smForcedZoneList), std::vector<GameObjHandle>{forced->GetHandle()});
    // With a limit of 32 this is x = 64.5, within the 33rd box alone. Swinging stays permitted
    // there because that box found no place.
    const BXVector3 inLast(2.0f * SwingControlZone::kuiMaxZones + 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(SwingControlZone::IsSwingPermitted(&inLast));

    // The freed place goes to the next zone made, not to the 33rd, which is not tried again.
    Instance(zones[3])->Terminate();
    GOGameObj* next = ZoneAt(100, false);
    EXPECT_EQ(SwingControlZone::smZoneList.GetCount(), SwingControlZone::kuiMaxZones);
    const BXVector3 inNext(100.5f, 0.5f, 0.5f);
    EXPECT_FALSE(SwingControlZone::IsSwingPermitted(&inNext));
    EXPECT_EQ(SwingControlZone::smZoneList[SwingControlZone::kuiMaxZones - 1], next->GetHandle());
}

TEST_F(SwingControlZoneTest, UnregisteringTakesTheNoSwingListFirst)
{
    // Registering takes any handle, with or without an object. Handle 7 is put in both lists to
    // show that one call removes it from one list only.
    SwingControlZone::RegisterZone(7, false);
    SwingControlZone::RegisterZone(7, true);
    SwingControlZone::RegisterZone(8, false);
    SwingControlZone::UnregisterZone(99);
    SwingControlZone::UnregisterZone(7);
    EXPECT_EQ(Listed(SwingControlZone::smZoneList), std::vector<GameObjHandle>{8});
    EXPECT_EQ(Listed(SwingControlZone::smForcedZoneList), std::vector<GameObjHandle>{7});
    // Handle 7 is no longer in the no-swing list, so this second call reaches the forced list.
    SwingControlZone::UnregisterZone(7);
    EXPECT_TRUE(SwingControlZone::smForcedZoneList.IsEmpty());
}

} // namespace

} // namespace SwingControlZoneTest_cpp
