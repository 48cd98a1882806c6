/*
 * Checks the reference-counted loading of resource groups against a fake resource API that records
 * each load and unload. The tests build a groups block in memory, hand it to SetResourceListGroups
 * and then request or release groups through LoadGroup. The manager keeps pointers into that block
 * in the static sGroups, so a block must outlive every use of its groups, and the fixture clears
 * the array around each test. Malformed blocks and unknown names must lead to skipped entries.
 */
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/GameLogic/GLAPIResource.h"

namespace ResourceListGroupManagerTest_cpp {

namespace {

using RLGM = ResourceListGroupManager;

// Both sizes are in bytes: eight words per description, and four words before the first one.
constexpr uint32_t kDescriptionSize = 32;
constexpr uint32_t kGroupsHeaderSize = 16;

struct Description {
    uint32_t group;
    uint32_t list;  // resource-list name hash
    uint32_t block; // parameter-block name hash
};

// A groups block: the header, the array header, then one 32-byte record per
// description with one list and one block name.
std::vector<uint32_t> GroupsBlock(const std::vector<Description>& descriptions)
{
    const uint32_t size = kGroupsHeaderSize + kDescriptionSize * static_cast<uint32_t>(descriptions.size());
    // The array word holds the byte distance from itself to the first record, 4, and the count in
    // the high half. Two descriptions give a size of 16 + 64 = 80 and an array word of 0x00020004.
    std::vector<uint32_t> words = {size, 0x6E0, 1, 4u | (static_cast<uint32_t>(descriptions.size()) << 16)};
    for (const Description& d : descriptions) {
        // Both name arrays use distance 8, yet reach different words because it is measured from
        // the field: word 4 leads to the list in word 6, word 5 to the block in word 7.
        const uint32_t record[8] = {kDescriptionSize, 0x6D0,           1,      d.group,
                                    8u | (1u << 16),  8u | (1u << 16), d.list, d.block};
        words.insert(words.end(), record, record + 8);
    }
    return words;
}

// A view of the vector's words without a copy, so the vector has to stay alive and unchanged in
// size while the manager uses it.
const ParamDescBlocks::ResourceListGroupsArgs& AsGroups(const std::vector<uint32_t>& words)
{
    return *reinterpret_cast<const ParamDescBlocks::ResourceListGroupsArgs*>(words.data());
}

class ResourceListGroupManagerTest : public ::testing::Test {
protected:
    // Gives the load and unload lambdas, which cannot capture, access to the running test's
    // vectors.
    static ResourceListGroupManagerTest*& Current()
    {
        static ResourceListGroupManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        Clear();
        // Fills the table first; the three entries the tests rely on are then set over it.
        mResource.FillNotInit();
        // Every name is found; the handle tells the type apart.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Parameter blocks get handles raised by 0x10000, so list 20 would be 20 but block 20
            // is 65,556.
            return crc == kMissing ? kNoResourceHandle : crc + (type == CM_RESOURCE_PARAM_BLOCK ? kBlockBias : 0);
        };
        mResource.LoadDiscardableData = [](ResourceHandle h) { Current()->mLoads.push_back(h); };
        mResource.UnloadDiscardableData = [](ResourceHandle h) { Current()->mUnloads.push_back(h); };
        mpPrevious = gpAPIResource;
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        gpAPIResource = mpPrevious;
        // The test's local blocks are already gone here, so pointers to them must not stay in the
        // static groups.
        Clear();
        Current() = nullptr;
    }

    static void Clear()
    {
        for (RLGM::GroupData& group : RLGM::sGroups)
            group = {};
    }

    static constexpr uint32_t kMissing = 0xDEAD;
    static constexpr uint32_t kBlockBias = 0x10000;

    APIResource mResource{};
    APIResource* mpPrevious = nullptr;
    std::vector<ResourceHandle> mLoads;
    std::vector<ResourceHandle> mUnloads;
};

TEST_F(ResourceListGroupManagerTest, GroupLoadsOnFirstRequestAndUnloadsAfterLastRelease)
{
    // Group 1 has a list but its block name cannot be found; group 2 gets no description at all.
    const std::vector<uint32_t> block = GroupsBlock({{0, 10, 20}, {1, 11, kMissing}});
    RLGM::SetResourceListGroups(AsGroups(block));
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, true);
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, true);
    // A missing name is skipped.
    EXPECT_EQ(mLoads, (std::vector<ResourceHandle>{11}));
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, false);
    // Two requests need two releases, so the first one unloads nothing.
    EXPECT_TRUE(mUnloads.empty());
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, false);
    EXPECT_EQ(mUnloads, (std::vector<ResourceHandle>{11}));
    // Releasing an unrequested group, a group beyond the three and a group
    // without description do nothing.
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, false);
    RLGM::LoadGroup(static_cast<Enums::ResourceListGroupNames_e>(3), true);
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_2, true);
    // The surplus release leaves the unsigned count at 0, where a plain decrement would wrap it to
    // a huge value.
    EXPECT_EQ(RLGM::sGroups[1].muiRequestCount, 0u);
    EXPECT_EQ(RLGM::sGroups[2].muiRequestCount, 0u);
    EXPECT_EQ(mLoads.size(), 1u);
    EXPECT_EQ(mUnloads.size(), 1u);
    // Lists and parameter blocks both follow the group.
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_0, true);
    // The order is part of the check: a group's lists are loaded before its parameter blocks.
    EXPECT_EQ(mLoads, (std::vector<ResourceHandle>{11, 10, 20 + kBlockBias}));
}

TEST_F(ResourceListGroupManagerTest, RequestedGroupKeepsItsDescription)
{
    const std::vector<uint32_t> first = GroupsBlock({{0, 10, 20}, {1, 11, 21}});
    RLGM::SetResourceListGroups(AsGroups(first));
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_0, true);
    // The fourth description names group 3, one past the last valid index, and must be ignored.
    const std::vector<uint32_t> second = GroupsBlock({{0, 30, 40}, {1, 31, 41}, {2, 32, 42}, {3, 33, 43}});
    RLGM::SetResourceListGroups(AsGroups(second));
    // Record n starts at word 4 + 8 * n. Group 0 is in use and keeps its record in the first
    // block, while the idle groups 1 and 2 move to words 12 and 20 of the second.
    EXPECT_EQ(static_cast<const void*>(RLGM::sGroups[0].mpDescription), static_cast<const void*>(&first[4]));
    EXPECT_EQ(static_cast<const void*>(RLGM::sGroups[1].mpDescription), static_cast<const void*>(&second[12]));
    EXPECT_EQ(static_cast<const void*>(RLGM::sGroups[2].mpDescription), static_cast<const void*>(&second[20]));
    // The release unloads what was loaded, not the new description.
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_0, false);
    EXPECT_EQ(mUnloads, (std::vector<ResourceHandle>{10, 20 + kBlockBias}));
}

TEST_F(ResourceListGroupManagerTest, DescriptionsThatLeaveTheBlockAreRefused)
{
    std::vector<uint32_t> block = GroupsBlock({{1, 10, 20}});
    // The description claims more bytes than the block holds.
    block[4] = 64;
    RLGM::SetResourceListGroups(AsGroups(block));
    EXPECT_EQ(RLGM::sGroups[1].mpDescription, nullptr);
    // A block too short for its array header.
    std::vector<uint32_t> empty = {12, 0x6E0, 1};
    RLGM::SetResourceListGroups(AsGroups(empty));
    for (const RLGM::GroupData& group : RLGM::sGroups)
        EXPECT_EQ(group.mpDescription, nullptr);
    // A name array pointing past its description reads as empty.
    block = GroupsBlock({{1, 10, 20}});
    // Word 8 is the record's list array. A distance of 64 bytes from there leads past the 32-byte
    // record, so no list is loaded, while the intact block array still is.
    block[8] = 0x40u | (1u << 16);
    RLGM::SetResourceListGroups(AsGroups(block));
    RLGM::LoadGroup(Enums::RESOURCELISTGROUP_1, true);
    EXPECT_EQ(mLoads, (std::vector<ResourceHandle>{20 + kBlockBias}));
}

} // namespace

} // namespace ResourceListGroupManagerTest_cpp
