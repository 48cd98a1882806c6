// Foliage: a set's records and sphere clip entries by group, the set's
// render-camera mask, the manager's 512 slots, the sway of both phases, and
// sets refused when their counts do not fit the chunk.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace GRFoliageMgrBCTest_cpp {

namespace {

using namespace romwriter;

constexpr unsigned kPackage = 9;
constexpr float kTwoPi = 6.2831855f;

bool LoadSet(GRFoliageInfo& set, const ChunkWriter& writer)
{
    // The bytes are kept in a local that lives as long as the stream reading from them.
    const Bytes bytes = writer.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    if (!chunk.Read(stream))
        return false;
    // A false result means that either the chunk's header or the set itself was refused. The
    // position is checked in both outcomes of Load, so a refused set must not read beyond its
    // chunk either.
    const bool loaded = set.Load(chunk, stream, kPackage);
    EXPECT_LE(stream.GetPos(), chunk.GetEnd());
    return loaded;
}

class GRFoliageMgrBCTest : public testing::Test {
protected:
    // Sets take their clip entries through this global pointer, so it has to be in place before
    // any set is registered.
    void SetUp() override { gpClippingMgrPtr = &mClip; }
    void TearDown() override
    {
        // Unregistering comes first, while the sets, the manager and the clipping manager are all
        // alive, so that entries and slots are given back before their owners go. A set that holds
        // no slot is left alone by it.
        for (auto& set : mSets)
            mManager.Unregister(set.get());
        mSets.clear();
        gpClippingMgrPtr = nullptr;
    }

    GRFoliageInfo& Load(uint32_t first, uint32_t second, uint32_t instances)
    {
        // The set lives on the heap, so the reference handed out stays good when the vector grows;
        // one test keeps its first set while more than 500 others are added.
        mSets.push_back(std::make_unique<GRFoliageInfo>());
        EXPECT_TRUE(LoadSet(*mSets.back(), FoliageChunk(first, second, instances)));
        return *mSets.back();
    }

    unsigned CountKind(GRClipObjType_e kind)
    {
        GRClipEntryArray<GRClipEntrySphere>& spheres = mClip.GetEntryArray<GRClipEntrySphere>();
        unsigned count = 0;
        // Freed entries can lie below the high-water mark, and they are told by their null owner.
        // The comparison adds 1 for a match and 0 otherwise.
        for (uint32_t i = 0; i < spheres.GetHighWater(); ++i)
            count += spheres[i].mpOwner != nullptr && spheres[i].mucKind == kind;
        return count;
    }

    GRClipTreeNode* Root() { return mClip.GetClipTree().GetRoot(); }

    GRClippingMgrImp mClip;
    GRFoliageMgrImp mManager;
    std::vector<std::unique_ptr<GRFoliageInfo>> mSets;
};

} // namespace

TEST_F(GRFoliageMgrBCTest, ASetTakesSphereEntriesForItsFirstGroupAndItsInstances)
{
    GRFoliageInfo& set = Load(2, 0, 3);
    EXPECT_EQ(set.GetCount(GRFoliageInfo::kFirstGroup), 2u);
    EXPECT_EQ(set.GetCount(GRFoliageInfo::kInstances), 3u);
    EXPECT_EQ(set.GetSlot(), GRFoliageInfo::kNoSlot);
    EXPECT_EQ(set.GetRenderCamMask(), 0u);
    const GRFoliage* object = set.GetObject(GRFoliageInfo::kFirstGroup, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetSwaySpeed(), GRFoliageBC::kDefaultSwaySpeed);
    EXPECT_EQ(object->GetSphere().mRadius, GRFoliageBC::kDefaultRadius);
    EXPECT_EQ(object->GetPackage(), kPackage);
    // Both lookups are just past the end: the second group has no objects, so index 0 is out of
    // range, and three instances end at index 2.
    EXPECT_EQ(set.GetObject(GRFoliageInfo::kSecondGroup, 0), nullptr);
    EXPECT_EQ(set.GetInstance(3), nullptr);

    ASSERT_TRUE(mManager.Register(&set));
    EXPECT_EQ(set.GetSlot(), 0);
    EXPECT_EQ(CountKind(GRFoliageInfo::kObjectClipKind), 2u);
    EXPECT_EQ(CountKind(GRFoliageInfo::kInstanceClipKind), 3u);
    EXPECT_EQ(Root()->GetEntryCount(), 0u) << "the set's mask is 0 until the package gives one";

    // Entries exist from registration on, but are linked into the tree only while the mask is not
    // 0. The five are the 2 objects of the first group and the 3 instances.
    set.SetRenderCamMask(0x3);
    EXPECT_EQ(Root()->GetEntryCount(), 5u);
    EXPECT_EQ(set.GetInstance(0)->mClip.GetEntry()->muiRenderCamMask, 0x3u);
    set.SetRenderCamMask(0);
    EXPECT_EQ(Root()->GetEntryCount(), 0u) << "mask 0 unlinks every entry";
    set.SetRenderCamMask(0xF);
    EXPECT_EQ(Root()->GetEntryCount(), 5u) << "linked again at the root";

    mManager.Unregister(&set);
    EXPECT_EQ(set.GetSlot(), GRFoliageInfo::kNoSlot);
    EXPECT_EQ(mClip.GetEntryArray<GRClipEntrySphere>().GetLiveCount(), 0u);
    EXPECT_EQ(Root()->GetEntryCount(), 0u);
}

TEST_F(GRFoliageMgrBCTest, SetsTakeTheFirstFreeSlotOnceAndNoMoreThan512)
{
    GRFoliageInfo& a = Load(1, 0, 0);
    GRFoliageInfo& b = Load(0, 1, 0);
    EXPECT_TRUE(mManager.Register(&a));
    EXPECT_TRUE(mManager.Register(&b));
    EXPECT_FALSE(mManager.Register(&a)) << "registered already";
    EXPECT_EQ(mClip.GetEntryArray<GRClipEntrySphere>().GetLiveCount(), 1u) << "the second group takes no entry";
    mManager.Unregister(&a);
    GRFoliageInfo& c = Load(0, 0, 0);
    EXPECT_TRUE(mManager.Register(&c));
    EXPECT_EQ(c.GetSlot(), 0) << "the freed slot is taken again";
    // The set a is unregistered a second time, after c has taken its old slot 0. Going by a
    // remembered slot number would throw out c.
    mManager.Unregister(&a);
    EXPECT_EQ(mManager.GetSlot(0), &c) << "a set not registered changes nothing";

    // Loading adds to mSets, which ends the loop. With a, b and c there already, 509 sets are
    // added; a is not registered at this point, so 511 slots are in use and a then takes the last.
    while (mSets.size() < GRFoliageMgrBC::kSlots)
        ASSERT_TRUE(mManager.Register(&Load(0, 0, 0)));
    mManager.Register(&a);
    GRFoliageInfo& extra = Load(1, 0, 0);
    EXPECT_FALSE(mManager.Register(&extra)) << "all 512 slots are taken";
    EXPECT_FALSE(extra.IsRegistered());
    // The one entry belongs to a, the only registered set with an object in its first group.
    EXPECT_EQ(mClip.GetEntryArray<GRClipEntrySphere>().GetLiveCount(), 1u) << "a refused set takes no entry";
}

TEST_F(GRFoliageMgrBCTest, BothPhasesSwayAndWrapOnceAFullTurn)
{
    GRFoliageInfo& set = Load(1, 1, 0);
    ASSERT_TRUE(mManager.Register(&set));
    // One second moves phase A by 1.9 and phase B by 6.0, both still below a full turn of about
    // 6.283.
    mManager.Update(1.0f);
    for (auto group : {GRFoliageInfo::kFirstGroup, GRFoliageInfo::kSecondGroup}) {
        EXPECT_FLOAT_EQ(set.GetObject(group, 0)->GetSwayPhaseA(), 1.9f) << group;
        EXPECT_FLOAT_EQ(set.GetObject(group, 0)->GetSwayPhaseB(), 6.0f) << group;
    }
    // After two seconds phase A is at 3.8 and needs no wrap, while phase B reaches 12.0 and has
    // one turn taken off, which leaves about 5.717.
    mManager.Update(1.0f);
    EXPECT_FLOAT_EQ(set.GetObject(GRFoliageInfo::kFirstGroup, 0)->GetSwayPhaseA(), 3.8f);
    EXPECT_FLOAT_EQ(set.GetObject(GRFoliageInfo::kFirstGroup, 0)->GetSwayPhaseB(), 12.0f - kTwoPi);
    mManager.Unregister(&set);
    mManager.Update(1.0f);
    EXPECT_FLOAT_EQ(set.GetObject(GRFoliageInfo::kFirstGroup, 0)->GetSwayPhaseA(), 3.8f) << "unregistered: still";
}

struct RefusedCase {
    const char* name;
    ChunkWriter chunk;
};

TEST(GRFoliageInfoTest, CountsThatDoNotFitTheChunkAreRefused)
{
    // The chunk holds the three counts and nothing behind them, so a count above zero promises
    // records that are not there.
    auto counts = [](uint32_t first, uint32_t second, uint32_t instances) {
        return ChunkWriter(kChunkFoliage).Sub(ChunkWriter(0).U32(first).U32(second).U32(instances));
    };
    // The header promises three objects, but the group holds a single empty one. The 24 raw bytes
    // make the chunk longer without adding an object to the group, so its length alone does not
    // show the shortage.
    ChunkWriter shortGroup = counts(3, 0, 0);
    shortGroup.Sub(ChunkWriter(0).Sub(ChunkWriter(0))).Raw(Bytes(24));
    const RefusedCase cases[] = {
        {"a huge object count", counts(0xFFFFFFFFu, 0, 0)},
        {"a huge instance count", counts(0, 0, 0xFFFFFFFFu)},
        {"object counts past the chunk", counts(2, 2, 0)},
        {"a group holding fewer objects", shortGroup},
        {"counts cut short", ChunkWriter(kChunkFoliage).Sub(ChunkWriter(0).U32(1).U32(0))},
        {"nothing", ChunkWriter(kChunkFoliage)},
    };
    for (const RefusedCase& c : cases) {
        // Each case gets a new set, so the counts of 0 checked below cannot come from, or be
        // hidden by, an earlier case.
        GRFoliageInfo set;
        EXPECT_FALSE(LoadSet(set, c.chunk)) << c.name;
        EXPECT_EQ(set.GetCount(GRFoliageInfo::kFirstGroup) + set.GetCount(GRFoliageInfo::kInstances), 0u) << c.name;
    }
}

} // namespace GRFoliageMgrBCTest_cpp
