/*
 * Tests how BUArray sizes its storage, keeps its elements when that storage changes, and sorts a
 * range in place. The constructor takes an initial capacity, a growth step and a shrink flag, and
 * SetCount applies them. Tests write through operator[] or GetItems only after SetCount has made
 * the elements exist.
 */
#include "BaseUtils/Containers/BUArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace BUArrayTest_cpp {

namespace {

TEST(BUArrayTest, EmptyArrayHasNoStorage)
{
    BUArray<int> array;
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetItems(), nullptr);
}

TEST(BUArrayTest, SetCountGrowsAndShrinksByStep)
{
    struct Step {
        unsigned count;
        unsigned capacity;
        unsigned countAfter;
    };
    struct Case {
        unsigned initial;
        unsigned growth;
        bool shrink;
        std::vector<Step> steps;
    };
    // Capacity is the initial size plus whole growth steps: with 4 and 8, a count of 5 needs 12
    // and a count of 13 needs 20. With shrinking on, a count of 1 returns to 4, the initial size.
    const Case cases[] = {
        {0, 8, false, {{9, 16, 9}, {3, 16, 3}, {17, 24, 17}}},
        {0, 8, true, {{9, 16, 9}, {3, 8, 3}, {0, 0, 0}}},
        {4, 8, true, {{5, 12, 5}, {1, 4, 1}, {13, 20, 13}}},
        // A fixed array keeps its capacity; a count that does not fit is refused.
        {4, 0, false, {{3, 4, 3}, {5, 4, 3}, {4, 4, 4}}},
    };
    for (const Case& c : cases) {
        // One array runs through all steps of its case, so each step starts from the capacity and
        // count the last one left.
        BUArray<int> array(c.initial, c.growth, c.shrink);
        for (const Step& s : c.steps) {
            array.SetCount(s.count);
            EXPECT_EQ(array.GetCapacity(), s.capacity)
                << "initial " << c.initial << " growth " << c.growth << " shrink " << c.shrink << " count " << s.count;
            EXPECT_EQ(array.GetCount(), s.countAfter)
                << "initial " << c.initial << " growth " << c.growth << " shrink " << c.shrink << " count " << s.count;
        }
    }
}

TEST(BUArrayTest, ElementsSurviveReallocation)
{
    BUArray<int> array(2, 2, true);
    array.SetCount(2);
    array[0] = 10;
    array[1] = 11;
    // Seven elements need three steps of 2 above the initial 2, so the storage grows to 8 and the
    // first two values must be carried over.
    array.SetCount(7);
    EXPECT_EQ(array[0], 10);
    EXPECT_EQ(array[1], 11);
    array.SetCount(1);
    EXPECT_EQ(array.GetCapacity(), 2u);
    EXPECT_EQ(array[0], 10);
}

TEST(BUArrayTest, QuickSortOrdersByPredicate)
{
    const std::vector<std::vector<int>> inputs = {
        {}, {5}, {2, 1}, {3, 3, 3, 3}, {9, 1, 8, 2, 7, 3, 6, 4, 5, 0}, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 5, 5},
    };
    for (const std::vector<int>& input : inputs) {
        const unsigned n = static_cast<unsigned>(input.size());
        BUArray<int> array(n, 1, false);
        array.SetCount(n);
        std::copy(input.begin(), input.end(), array.GetItems());
        // Both bounds are inclusive and signed: an empty input passes 0 and -1, which must sort
        // nothing.
        array.QuickSort([](int a, int b) { return a < b; }, 0, static_cast<int>(n) - 1);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), array.GetItems())) << "size " << n;
    }
}

TEST(BUArrayTest, QuickSortTouchesOnlyTheRange)
{
    BUArray<int> array(6, 0, false);
    array.SetCount(6);
    const int values[] = {9, 4, 3, 2, 1, 0};
    std::copy(std::begin(values), std::end(values), array.GetItems());
    // Sorts indices 1 to 4 only. The 9 in front and the 0 behind are both out of order, so they
    // would move if the sort reached them.
    array.QuickSort([](int a, int b) { return a < b; }, 1, 4);
    const int expected[] = {9, 1, 2, 3, 4, 0};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), array.GetItems()));
}

} // namespace

} // namespace BUArrayTest_cpp
