/*
 * Checks two bit containers, one sized by a bit count and packed into bytes, the other made of
 * words of a given type. The cases fix the storage size, writing and reading single bits, and what
 * indices outside the range do.
 */
#include "Gamelogic/Main/Util/BitSet.h"
#include "Gamelogic/Main/Util/SimpleBitSet.h"

#include <gtest/gtest.h>

namespace BitSetTest_cpp {

TEST(BitSetTest, StorageIsOneBitPerIndexRoundedUpToBytes)
{
    EXPECT_EQ(sizeof(BitSet<3>), 1u);
    // 49 and 54 bits both round up to 56, hence seven bytes each.
    EXPECT_EQ(sizeof(BitSet<49>), 7u);
    EXPECT_EQ(sizeof(BitSet<54>), 7u);
    EXPECT_EQ(sizeof(BitSet<100>), 13u);
}

TEST(BitSetTest, BitsAreClearAtFirstAndSetAndClearIndividually)
{
    BitSet<100> set;
    EXPECT_EQ(set.GetEnabledBitsCount(), 0u);
    for (unsigned int i : {0u, 7u, 8u, 63u, 99u})
        set.SetBit(i);
    for (unsigned int i = 0; i < 100; ++i)
        EXPECT_EQ(set.TestBit(i), i == 0 || i == 7 || i == 8 || i == 63 || i == 99) << i;
    EXPECT_EQ(set.GetEnabledBitsCount(), 5u);
    set.ClearBit(63);
    set.SetBit(7, false);
    EXPECT_FALSE(set.TestBit(63));
    EXPECT_FALSE(set.TestBit(7));
    EXPECT_EQ(set.GetEnabledBitsCount(), 3u);
}

TEST(BitSetTest, IndicesPastTheSizeReadClearWhateverTheStorageHolds)
{
    BitSet<547> set;
    set.SetAll(); // also sets the five spare bits of the last byte
    EXPECT_TRUE(set.TestBit(546));
    // 547 bits take 69 bytes, which hold 552, so 547 and 551 are set in storage and must still
    // read clear; 100000 lies far beyond it.
    EXPECT_FALSE(set.TestBit(547));
    EXPECT_FALSE(set.TestBit(551));
    EXPECT_FALSE(set.TestBit(100000));
    EXPECT_EQ(set.GetEnabledBitsCount(), 547u);

    BitSet<10> small;
    small.SetBit(10);
    small.SetBit(1000);
    EXPECT_EQ(small.GetEnabledBitsCount(), 0u);
}

TEST(SimpleBitSetTest, OnlyTheBitsOfItsByteChange)
{
    SimpleBitSet<unsigned char, 1> set;
    set.SetBit(0);
    set.SetBit(7);
    EXPECT_EQ(set.GetWord(0), 0x81);
    // These indices belong to no bit of the single byte, so writing them must not wrap round onto
    // bits 0 to 7.
    for (unsigned int i = 8; i < 64; ++i) {
        set.SetBit(i, true);
        set.SetBit(i, false);
        EXPECT_FALSE(set.TestBit(i)) << i;
    }
    EXPECT_EQ(set.GetWord(0), 0x81);
    set.SetBit(7, false);
    EXPECT_EQ(set.GetWord(0), 0x01);
}

} // namespace BitSetTest_cpp
