/*
 * Exercises a counter of raised flags through a subclass that records each notification. Adding a
 * bit or a mask returns an id, and removing that id lowers it again. The tests compare the exact
 * order of notifications with the counts, because bits can be held by several ids at once and only
 * the first raise and the last lowering of a bit are reported.
 */
#include "Gamelogic/Common/Util/FlagHelper.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace FlagHelperTest_cpp {

namespace {
// Records every notification in order.
class RecordingFlags : public FlagHelper {
public:
    std::vector<std::pair<unsigned int, bool>> mChanges;

protected:
    void FlagStateChange(unsigned int mask, bool raised) override { mChanges.emplace_back(mask, raised); }
};

typedef std::vector<std::pair<unsigned int, bool>> Changes;
} // namespace

TEST(FlagHelperTest, ABitNotifiesAtItsFirstRaiseAndItsLastLowering)
{
    RecordingFlags flags;
    const unsigned int first = flags.AddFlag(3);
    const unsigned int second = flags.AddFlag(3);
    // Flag 3 is reported as the mask 1 << 3 = 0x8, and the second raise adds no entry.
    EXPECT_EQ(flags.mChanges, (Changes{{0x8, true}}));
    EXPECT_EQ(flags.GetFlagCount(3), 2u);

    flags.RemoveFlag(first);
    EXPECT_EQ(flags.mChanges.size(), 1u);
    flags.RemoveFlag(second);
    EXPECT_EQ(flags.mChanges, (Changes{{0x8, true}, {0x8, false}}));
    EXPECT_EQ(flags.GetFlagCount(3), 0u);
}

TEST(FlagHelperTest, AMaskNotifiesEachNewBitThenTheMask)
{
    RecordingFlags flags;
    const unsigned int id = flags.AddFlagMask(0b110);
    // Bits come one by one from the lowest up, then the whole mask: 2, 4, then 6.
    EXPECT_EQ(flags.mChanges, (Changes{{0b010, true}, {0b100, true}, {0b110, true}}));

    flags.mChanges.clear();
    flags.RemoveFlag(id);
    EXPECT_EQ(flags.mChanges, (Changes{{0b010, false}, {0b100, false}, {0b110, false}}));
}

TEST(FlagHelperTest, AMaskNotifiesOnlyTheBitsNobodyElseHolds)
{
    RecordingFlags flags;
    const unsigned int bit1 = flags.AddFlag(1);
    flags.mChanges.clear();
    const unsigned int mask = flags.AddFlagMask(0b110);
    // Bit 1 is already held by the other id, so only bit 2 is reported before the mask.
    EXPECT_EQ(flags.mChanges, (Changes{{0b100, true}, {0b110, true}}));

    flags.mChanges.clear();
    flags.RemoveFlag(mask);
    EXPECT_EQ(flags.mChanges, (Changes{{0b100, false}, {0b110, false}}));
    flags.RemoveFlag(bit1);
    EXPECT_EQ(flags.GetFlagMaskCount(0b110, FlagHelper::FLAGCOUNT_ANY), 0u);
}

TEST(FlagHelperTest, The32ndRaiseIsRefusedWithoutNotifying)
{
    RecordingFlags flags;
    // Ids are consecutive, while the flags cycle through 0 to 3; the limit is on raises held at
    // once, not on different bits.
    for (unsigned int i = 0; i < 31; ++i)
        EXPECT_EQ(flags.AddFlag(i % 4), FlagHelper::kuiFirstId + i);
    flags.mChanges.clear();
    EXPECT_EQ(flags.AddFlag(9), 0u);
    EXPECT_TRUE(flags.mChanges.empty());
    EXPECT_EQ(flags.GetFlagCount(9), 0u);
}

TEST(FlagHelperTest, IdsKeepIncreasingAcrossRemovalsAndReset)
{
    RecordingFlags flags;
    const unsigned int a = flags.AddFlag(0);
    flags.RemoveFlag(a);
    const unsigned int b = flags.AddFlag(0);
    EXPECT_EQ(a, 0xF00000u);
    EXPECT_EQ(b, 0xF00001u);

    flags.mChanges.clear();
    flags.RemoveFlag(0x1234); // not in use: nothing happens
    flags.RemoveFlag(a);      // already lowered
    EXPECT_TRUE(flags.mChanges.empty());
    EXPECT_EQ(flags.GetFlagCount(0), 1u);

    // Reset lowers everything without notifying and does not restart the ids, so the next one is
    // 0xF00002.
    flags.Reset();
    EXPECT_TRUE(flags.mChanges.empty());
    EXPECT_EQ(flags.GetFlagCount(0), 0u);
    EXPECT_EQ(flags.AddFlag(0), 0xF00002u);
}

TEST(FlagHelperTest, CountsAndHighestFlag)
{
    RecordingFlags flags;
    EXPECT_EQ(flags.GetHighestFlag(), 0u);
    flags.AddFlagMask(0b0100);
    flags.AddFlagMask(0b0011);
    // The result is the largest mask held, not a single bit: it becomes 0b0110 further down.
    EXPECT_EQ(flags.GetHighestFlag(), 0b0100u);

    flags.AddFlagMask(0b0110);
    // All three masks share a bit with 0b0110, but only the last contains both bits.
    EXPECT_EQ(flags.GetFlagMaskCount(0b0110, FlagHelper::FLAGCOUNT_ANY), 3u);
    EXPECT_EQ(flags.GetFlagMaskCount(0b0110, FlagHelper::FLAGCOUNT_ALL), 1u);
    EXPECT_EQ(flags.GetFlagMaskCount(0b0110, static_cast<FlagHelper::FlagHelperCountType>(2)), 0u);
    EXPECT_EQ(flags.GetFlagCount(2), 2u);

    // A bit past 31 raises an empty mask.
    EXPECT_NE(flags.AddFlag(40), 0u);
    // Four ids are held by now, but the empty mask shares no bit with any query, so it is not
    // counted.
    EXPECT_EQ(flags.GetFlagMaskCount(0xFFFFFFFF, FlagHelper::FLAGCOUNT_ANY), 3u);
    EXPECT_EQ(flags.GetHighestFlag(), 0b0110u);
}

} // namespace FlagHelperTest_cpp
