/*
 * Checks that BUCRCTable orders entries by unsigned hash and then finds values in the sorted
 * array, including hashes that are absent and a table never filled.
 */
#include "BaseUtils/Containers/BUCRCTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace BUCRCTableTest_cpp {

namespace {

using Table = BUCRCTable<unsigned int, 0xFFFFFFFFu>;

TEST(BUCRCTableTest, CompareIsUnsigned)
{
    // Read as signed, 0xFFFFFFFF would be -1 and sort before 1.
    const Table::entry low{0x00000001u, 0};
    const Table::entry high{0xFFFFFFFFu, 0};
    EXPECT_EQ(Table::CRCTableEntryCompare(&low, &high), -1);
    EXPECT_EQ(Table::CRCTableEntryCompare(&high, &low), 1);
    EXPECT_EQ(Table::CRCTableEntryCompare(&high, &high), 0);
}

TEST(BUCRCTableTest, SortedEntriesAreFoundByHash)
{
    // Each value is the entry's rank after sorting; 0x7FFFFFFF and 0x80000000 sit on either side
    // of the signed boundary.
    Table::entry entries[] = {{0xFFFFFFFFu, 4}, {0x80000000u, 3}, {0x00000001u, 1}, {0x7FFFFFFFu, 2}};
    std::qsort(entries, 4, sizeof(Table::entry), Table::CRCTableEntryCompare);
    ASSERT_TRUE(std::is_sorted(entries, entries + 4,
                               [](const Table::entry& a, const Table::entry& b) { return a.hash < b.hash; }));

    Table table;
    table.Set(entries, 4, false);
    EXPECT_EQ(table.Find(0x00000001u), 1u);
    EXPECT_EQ(table.Find(0x7FFFFFFFu), 2u);
    EXPECT_EQ(table.Find(0x80000000u), 3u);
    EXPECT_EQ(table.Find(0xFFFFFFFFu), 4u);
    // An absent hash yields the second template argument, so that value cannot be told apart from
    // a stored one.
    EXPECT_EQ(table.Find(0x12345678u), 0xFFFFFFFFu);
    EXPECT_EQ(table.Find(0u), 0xFFFFFFFFu);
}

TEST(BUCRCTableTest, EmptyTableFindsNothing)
{
    BUCRCTable<unsigned char, 255> bones;
    EXPECT_EQ(bones.Find(0u), 255);
}

} // namespace

} // namespace BUCRCTableTest_cpp
