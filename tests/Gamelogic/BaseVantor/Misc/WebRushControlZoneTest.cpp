/*
 * Checks the static list of web-rush control zones and, separately, the indoor selector effect
 * object. Zones are listed in the order they are made until the limit is reached, and a removal
 * moves the last entry into the gap. The list outlives the level, so the fixture clears it before
 * and after each test. The effect is driven only through actions, and the engine's active state
 * shows the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../Manager/TraversalLevelFixture.h"
#include "Gamelogic/BaseVantor/Misc/WebRushControlZone.h"

namespace WebRushControlZoneTest_cpp {

namespace {

class WebRushControlZoneTest : public TraversalLevelFixture {
protected:
    void SetUp() override
    {
        TraversalLevelFixture::SetUp();
        // Handles left by another test would take up places and shift the indices compared below.
        WebRushControlZone::smZoneList.Clear();
    }
    void TearDown() override
    {
        TraversalLevelFixture::TearDown();
        WebRushControlZone::smZoneList.Clear();
    }

    GOGameObj* MakeZone() { return Make("WebRushControlZone", GAMEOBJ_ZONE, BXVector3(0, 0, 0)); }
};

// The 33rd zone is not listed; destroying a listed one lets the next
// post-initialised zone in, in the freed place's stead at the end.
TEST_F(WebRushControlZoneTest, ThirtyTwoZonesAreListed)
{
    std::vector<GOGameObj*> zones;
    // Runs one past the limit, so the 33rd zone exists in the level but has no place in the list.
    for (uint32_t i = 0; i <= WebRushControlZone::kuiMaxZones; ++i)
        zones.push_back(MakeZone());
    ASSERT_EQ(WebRushControlZone::smZoneList.GetCount(), WebRushControlZone::kuiMaxZones);
    for (uint32_t i = 0; i < WebRushControlZone::kuiMaxZones; ++i)
        EXPECT_EQ(WebRushControlZone::smZoneList[i], zones[i]->GetHandle());

    // With 32 entries, the handle at index 31 moves to index 3 and 31 remain. The next zone is
    // then appended at index 31.
    Destroy(zones[3]);
    EXPECT_EQ(WebRushControlZone::smZoneList.GetCount(), WebRushControlZone::kuiMaxZones - 1);
    EXPECT_EQ(WebRushControlZone::smZoneList[3], zones[WebRushControlZone::kuiMaxZones - 1]->GetHandle());
    GOGameObj* next = MakeZone();
    EXPECT_EQ(WebRushControlZone::smZoneList.GetCount(), WebRushControlZone::kuiMaxZones);
    EXPECT_EQ(WebRushControlZone::smZoneList[WebRushControlZone::kuiMaxZones - 1], next->GetHandle());
}

TEST_F(WebRushControlZoneTest, UnlistedHandleLeavesTheListAlone)
{
    GOGameObj* a = MakeZone();
    GOGameObj* b = MakeZone();
    WebRushControlZone::UnregisterZone(0x7777);
    EXPECT_EQ(Listed(WebRushControlZone::smZoneList), (std::vector<GameObjHandle>{a->GetHandle(), b->GetHandle()}));
    // The unlisted 33rd zone's destruction takes nothing either.
    WebRushControlZone::smZoneList.Clear();
    // Leaves a alive but unlisted, which is the position of a zone that came after the list was
    // full.
    WebRushControlZone::smZoneList.PushBack(b->GetHandle());
    Destroy(a);
    EXPECT_EQ(Listed(WebRushControlZone::smZoneList), std::vector<GameObjHandle>{b->GetHandle()});
}

// The effect object is switched by the base logic's two actions.
TEST_F(WebRushControlZoneTest, IndoorSelectorEffectTogglesByActions)
{
    GOGameObj* effect = Make("FXWebRushSelectorIndoor", GAMEOBJ_BASE, BXVector3(0, 0, 0));
    // The effect has to start active, or the deactivation below would show nothing.
    ASSERT_TRUE(GLAPIGameObj::IsActive(effect->GetHandle(), nullptr));
    EXPECT_EQ(Action(effect, BaseLogic::kActionDeactivate), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(effect->GetHandle(), nullptr));
    EXPECT_EQ(Action(effect, BaseLogic::kActionActivate), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(effect->GetHandle(), nullptr));
    // An action that is not known is answered with 0, unlike the two handled ones.
    EXPECT_EQ(Action(effect, 0x12345678), 0u);
}

} // namespace

} // namespace WebRushControlZoneTest_cpp
