/*
 * Checks the registry of game objects on a running engine, mostly by calling g_pRegistryMgr
 * directly and then reading the fields of the registered object. An object lives by its reference
 * count: registration holds one reference, GetObjAndAddref adds another, and the object can
 * outlast its registration until the last is released. The setters tested with an unregistered id
 * return SE_Fail. QueuedCallsReachTheRegistry goes through the queued calls instead, which take
 * effect in Frame().
 */
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"

namespace CSeRegistryMgrTest_cpp {

namespace {

using namespace SE::SoundEngine;

constexpr SeGameObjectID kObj = 5;
// 198 mod 193 is 5, so the two ids collide and a lookup has to compare ids, not just buckets.
constexpr SeGameObjectID kOther = 5 + 193; // the same bucket

class CSeRegistryMgrTest : public SeEngineTest {
protected:
    // The added reference is dropped before returning, so the result is borrowed: it stays valid
    // while the registry holds the object, and reference counts checked later are not disturbed.
    // An unknown id gives null.
    CSeRegisteredObj* Get(SeGameObjectID id)
    {
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(id);
        if (obj)
            obj->Release();
        return obj;
    }
};

TEST_F(CSeRegistryMgrTest, ObjectZeroExistsWithOneZeroPositionAndStays)
{
    CSeRegisteredObj* origin = Get(SE_DEFAULT_GAME_OBJECT);
    ASSERT_NE(origin, nullptr);
    ASSERT_EQ(origin->m_PosKeep.m_uNumPos, 1u);
    EXPECT_EQ(origin->m_PosKeep.m_aPos[0].Position.X, 0.0f);
    EXPECT_EQ(origin->m_PosKeep.m_aPos[0].Orientation.Z, 0.0f);
    EXPECT_EQ(origin->m_PosKeep.m_iListenerIdx, 0);
    EXPECT_EQ(origin->m_PosKeep.m_uListenerMask, 1u);
    ASSERT_NE(g_pRegistryMgr->RegisterObject(kObj), nullptr);
    ASSERT_NE(g_pRegistryMgr->RegisterObject(kOther), nullptr);
    g_pRegistryMgr->UnregisterAll();
    EXPECT_EQ(Get(kObj), nullptr);
    EXPECT_EQ(Get(kOther), nullptr);
    EXPECT_EQ(Get(SE_DEFAULT_GAME_OBJECT), origin);
    EXPECT_EQ(g_pRegistryMgr->NumRegistered(), 1u);
    // Object 0 refuses listener changes.
    EXPECT_EQ(g_pRegistryMgr->SetActiveListeners(SE_DEFAULT_GAME_OBJECT, 3), SE_Fail);
}

TEST_F(CSeRegistryMgrTest, RegisteringTwiceKeepsTheFirstObjectAndItsSettings)
{
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->m_fDryLevelValue, 1.0f);
    EXPECT_EQ(obj->m_fScalingFactor, 1.0f);
    EXPECT_EQ(obj->m_PosKeep.m_iListenerIdx, -1);
    EXPECT_EQ(g_pRegistryMgr->SetGameObjectDryLevelValue(kObj, 0.5f), SE_Success);
    // A second registration hands back the existing object without resetting it, so the dry level
    // of 0.5 survives. It also takes no further reference, so the count stays at 1.
    EXPECT_EQ(g_pRegistryMgr->RegisterObject(kObj), obj);
    EXPECT_EQ(obj->m_fDryLevelValue, 0.5f);
    EXPECT_EQ(obj->m_refCount, 1);
}

TEST_F(CSeRegistryMgrTest, AnObjectInUseOutlivesItsUnregistration)
{
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    // The count is now 2. Unregistering takes the object out of the lookup and drops the
    // registry's reference, which leaves the 1 held here.
    CSeRegisteredObj* held = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_EQ(held, obj);
    g_pRegistryMgr->UnregisterObject(kObj);
    EXPECT_EQ(Get(kObj), nullptr);
    EXPECT_EQ(held->m_refCount, 1);
    EXPECT_EQ(held->ID(), kObj);
    CSeRegisteredObj* again = g_pRegistryMgr->RegisterObject(kObj);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, held);
    // This last release ends the old object. It must not disturb the new entry that now carries
    // the same id.
    held->Release();
    EXPECT_EQ(Get(kObj), again);
}

TEST_F(CSeRegistryMgrTest, DestroyingAnObjectMakesItsNodesForgetIt)
{
    CSeParameterNodeBase* node = MakeNode(300);
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    // Marking the same node twice succeeds both times but adds one entry, so the node is told just
    // once when the object goes.
    EXPECT_EQ(obj->SetNodeAsModified(node), SE_Success);
    EXPECT_EQ(obj->SetNodeAsModified(node), SE_Success);
    ASSERT_EQ(obj->m_pListModifiedNodes->Length(), 1u);
    g_pRegistryMgr->SetNodeIDAsModified(node);
    g_pRegistryMgr->SetNodeIDAsModified(node);
    EXPECT_EQ(g_pRegistryMgr->ModifiedNodes().Length(), 1u);
    g_pRegistryMgr->UnregisterObject(kObj);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=300 unregister obj=5"}));
}

TEST_F(CSeRegistryMgrTest, EnvironmentValuesKeepOnlyUsableSends)
{
    // Sends with id 0 or a control value of zero or less are dropped and the rest move up: {11,
    // 0.0} and {12, 0.5} leave 12 in slot 0 and an empty slot 1. Three values exceed the two
    // slots, so the call fails and changes neither.
    const struct {
        std::vector<SeEnvironmentValue> values;
        SERESULT result;
        SeEnvironmentValue slot0;
        SeEnvironmentValue slot1;
    } cases[] = {
        {{{11, 0.5f}, {12, 0.25f}}, SE_Success, {11, 0.5f}, {12, 0.25f}},
        {{{11, 0.0f}, {12, 0.5f}}, SE_Success, {12, 0.5f}, {0, 0.0f}},
        {{{0, 0.7f}, {12, -1.0f}}, SE_Success, {0, 0.0f}, {0, 0.0f}},
        {{}, SE_Success, {0, 0.0f}, {0, 0.0f}},
        {{{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, SE_Fail, {7, 0.5f}, {8, 0.5f}},
    };
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        // Refilled before each case, so an untouched slot is recognised by 7 or 8: wrong after a
        // success, required after the refused call.
        obj->m_EnvironmentValues[0] = SeEnvironmentValue{7, 0.5f};
        obj->m_EnvironmentValues[1] = SeEnvironmentValue{8, 0.5f};
        EXPECT_EQ(g_pRegistryMgr->SetGameObjectEnvironmentsValues(kObj, c.values.data(),
                                                                  static_cast<uint32_t>(c.values.size())),
                  c.result);
        EXPECT_EQ(obj->m_EnvironmentValues[0].EnvID, c.slot0.EnvID);
        EXPECT_EQ(obj->m_EnvironmentValues[0].fControlValue, c.slot0.fControlValue);
        EXPECT_EQ(obj->m_EnvironmentValues[1].EnvID, c.slot1.EnvID);
        EXPECT_EQ(obj->m_EnvironmentValues[1].fControlValue, c.slot1.fControlValue);
    }
}

TEST_F(CSeRegistryMgrTest, ObstructionAndOcclusionArePackedPerListener)
{
    // A level is limited to 0..1 and then scaled to a byte with truncation: 0.5 * 255 = 127.5
    // gives 127. Without the limit 1.004 would give 256, which does not fit a byte. NaN needs a
    // defined outcome, 0.
    const struct {
        float level;
        uint8_t packed;
    } cases[] = {
        {1.0f, 255},
        {0.5f, 127},
        {0.0f, 0},
        {1.004f, 255},
        {-0.5f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(g_pRegistryMgr->SetObjectObstructionAndOcclusion(kObj, 7, c.level, 1.0f - c.level), SE_Success);
        EXPECT_EQ(obj->m_fObstructionValue[7], c.packed);
    }
    EXPECT_EQ(g_pRegistryMgr->SetObjectObstructionAndOcclusion(kObj, 8, 1.0f, 1.0f), SE_Fail);
    EXPECT_EQ(g_pRegistryMgr->SetObjectObstructionAndOcclusion(kOther, 0, 1.0f, 1.0f), SE_Fail);
}

TEST_F(CSeRegistryMgrTest, PositionsReallocateOnlyWhenTheirCountChanges)
{
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(kObj);
    const SeSoundPosition three[3] = {{{1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, 1}}, {{3, 0, 0}, {0, 0, 1}}};
    ASSERT_EQ(g_pRegistryMgr->SetPosition(kObj, three, 1, MultiPositionType_SingleSource, 2), SE_Success);
    const SeSoundPosition* single = obj->m_PosKeep.m_aPos;
    ASSERT_EQ(g_pRegistryMgr->SetPosition(kObj, three + 1, 1, MultiPositionType_SingleSource, 2), SE_Success);
    // One position replaces one position in place, so the array keeps its address.
    EXPECT_EQ(obj->m_PosKeep.m_aPos, single);
    EXPECT_EQ(obj->m_PosKeep.m_aPos[0].Position.X, 2.0f);
    EXPECT_EQ(obj->m_PosKeep.m_iListenerIdx, 2);
    const uint32_t before = Used();
    // Three positions need a larger array, visible as more heap in use. The last argument is a
    // listener index: 2 was stored as 2, and 0xFFFFFFFF reads back as -1.
    ASSERT_EQ(g_pRegistryMgr->SetPosition(kObj, three, 3, MultiPositionType_MultiDirections, 0xFFFFFFFFu), SE_Success);
    EXPECT_EQ(obj->m_PosKeep.m_uNumPos, 3u);
    EXPECT_GT(Used(), before);
    EXPECT_EQ(obj->m_PosKeep.m_aPos[2].Position.X, 3.0f);
    EXPECT_EQ(obj->m_PosKeep.m_eMultiPositionType, MultiPositionType_MultiDirections);
    EXPECT_EQ(obj->m_PosKeep.m_iListenerIdx, -1);
    // A count of 0 is a valid call that leaves a null array, so code reading m_aPos must check
    // m_uNumPos first.
    ASSERT_EQ(g_pRegistryMgr->SetPosition(kObj, nullptr, 0, MultiPositionType_SingleSource, 0), SE_Success);
    EXPECT_EQ(obj->m_PosKeep.m_aPos, nullptr);
    EXPECT_EQ(obj->m_PosKeep.m_uNumPos, 0u);
    EXPECT_EQ(g_pRegistryMgr->SetPosition(kOther, three, 1, 0, 0), SE_Fail);
}

TEST_F(CSeRegistryMgrTest, SwitchHistoryPerContainer)
{
    CSeRegisteredObj* a = g_pRegistryMgr->RegisterObject(kObj);
    CSeRegisteredObj* b = g_pRegistryMgr->RegisterObject(kOther);
    for (SeUniqueID container = 1; container <= 7; ++container)
        ASSERT_EQ(g_pRegistryMgr->SetSwitchHistItem(a, container, {container * 10, container}), SE_Success);
    EXPECT_EQ(g_pRegistryMgr->SetSwitchHistItem(a, 3, {99, 9}), SE_Success);
    EXPECT_EQ(g_pRegistryMgr->SetSwitchHistItem(b, 3, {55, 5}), SE_Success);
    EXPECT_EQ(g_pRegistryMgr->SetSwitchHistItem(nullptr, 3, {55, 5}), SE_Fail);
    EXPECT_EQ(a->m_SwitchHist.Length(), 7u);
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(a, 3).LastSwitch, 99u);
    // A container without history, like a null object, reads as a zeroed item instead of failing.
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(a, 8).LastSwitch, 0u);
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(nullptr, 3).NumPlayBack, 0u);
    // Removing container 2 closes the gap and keeps the order, so index 1 now holds container 3.
    g_pRegistryMgr->ClearSwitchHist(2, a);
    EXPECT_EQ(a->m_SwitchHist.Length(), 6u);
    EXPECT_EQ(a->m_SwitchHist[1].containerID, 3u);
    // A null object clears the container across objects: both a and b lose container 3, while
    // container 4 stays.
    g_pRegistryMgr->ClearSwitchHist(3, nullptr);
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(a, 3).LastSwitch, 0u);
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(b, 3).LastSwitch, 0u);
    EXPECT_EQ(g_pRegistryMgr->GetSwitchHistItem(a, 4).LastSwitch, 40u);
}

TEST_F(CSeRegistryMgrTest, QueuedCallsReachTheRegistry)
{
    const SeSoundPosition position{{1, 2, 3}, {0, 0, 1}};
    // These calls wait until the next Frame(). Registration must come first because the later
    // calls need the object to exist.
    RegisterGameObj(kObj);
    SetPosition(kObj, position, 1);
    SetActiveListeners(kObj, 3);
    SetObjectObstructionAndOcclusion(kObj, 1, 0.5f, 1.0f);
    Frame();
    CSeRegisteredObj* obj = Get(kObj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->m_PosKeep.m_aPos[0].Position.Z, 3.0f);
    EXPECT_EQ(obj->m_PosKeep.m_iListenerIdx, 1);
    EXPECT_EQ(obj->m_PosKeep.m_uListenerMask, 3u);
    EXPECT_EQ(obj->m_fObstructionValue[1], 127u);
    EXPECT_EQ(obj->m_fOcclusionValue[1], 255u);
    UnregisterGameObj(kObj);
    Frame();
    EXPECT_EQ(Get(kObj), nullptr);
}

TEST_F(CSeRegistryMgrTest, WithoutMemoryRegistrationGivesNothing)
{
    FillDevice();
    EXPECT_EQ(g_pRegistryMgr->RegisterObject(kObj), nullptr);
    // The failed registration leaves no entry behind; the one counted is object 0.
    EXPECT_EQ(g_pRegistryMgr->NumRegistered(), 1u);
    ReleaseFill();
}

} // namespace

} // namespace CSeRegistryMgrTest_cpp
