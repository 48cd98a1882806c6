#include "Gamelogic/Main/Util/ArrayUtil.h"
#include "Gamelogic/Main/Util/Array.h"
#include "Gamelogic/Main/Util/StaticArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ArrayUtilTest_cpp {

namespace {
struct Item {
    int miKey;
    int miTag; // the original position, to check that nothing is lost or duplicated
};

bool KeyLess(const Item& a, const Item& b)
{
    return a.miKey < b.miKey;
}
bool KeyGreater(const Item& a, const Item& b)
{
    return a.miKey > b.miKey;
}
// Orders by the last digit only: many elements compare equal.
bool LastDigitLess(const Item& a, const Item& b)
{
    return a.miKey % 10 < b.miKey % 10;
}

typedef bool (*Compare)(const Item&, const Item&);

std::vector<int> MakeKeys(const std::string& pattern, unsigned int n, std::mt19937& random)
{
    std::vector<int> keys(n);
    const int size = static_cast<int>(n);
    for (int i = 0; i < size; ++i) {
        if (pattern == "random")
            keys[i] = static_cast<int>(random() % 100000);
        else if (pattern == "sorted")
            keys[i] = i;
        else if (pattern == "reversed")
            keys[i] = size - i;
        else if (pattern == "equal")
            keys[i] = 5;
        else if (pattern == "organpipe")
            keys[i] = std::min(i, size - 1 - i);
        else if (pattern == "duplicates")
            keys[i] = static_cast<int>(random() % 4);
        else if (pattern == "sawtooth")
            keys[i] = i % 17;
        else if (pattern == "pushfront") // sorted with the smallest at the end
            keys[i] = i + 1 < size ? i + 1 : 0;
    }
    return keys;
}

// Sorts the keys with ArrayUtil::Sort and with std::sort and compares the
// results by the comparator's own notion of order and equality.
void ExpectSortsLikeStdSort(const std::vector<int>& keys, Compare less)
{
    const unsigned int n = static_cast<unsigned int>(keys.size());
    Array<Item> array(n, MEMALLOCTYPE_OBJECT);
    std::vector<Item> expected;
    for (unsigned int i = 0; i < n; ++i) {
        array.PushBack({keys[i], static_cast<int>(i)});
        expected.push_back({keys[i], static_cast<int>(i)});
    }

    ArrayUtil::Sort(array, less);
    std::sort(expected.begin(), expected.end(), less);

    ASSERT_EQ(array.GetCount(), n);
    std::vector<bool> seen(n, false);
    for (unsigned int i = 0; i < n; ++i) {
        const Item& got = array[i];
        ASSERT_FALSE(less(got, expected[i]) || less(expected[i], got)) << "position " << i;
        ASSERT_EQ(got.miKey, keys[got.miTag]) << "position " << i;
        ASSERT_FALSE(seen[got.miTag]) << "position " << i;
        seen[got.miTag] = true;
    }
}
} // namespace

TEST(ArrayUtilTest, SortMatchesStdSortOnRandomAndAdversarialInputs)
{
    const char* patterns[] = {"random",    "sorted",     "reversed", "equal",
                              "organpipe", "duplicates", "sawtooth", "pushfront"};
    const unsigned int sizes[] = {0,  1,  2,  3,   7,   8,   9,   10,   16,   17,  31,
                                  32, 33, 64, 100, 255, 256, 257, 1000, 1999, 2000};
    const Compare comparators[] = {KeyLess, KeyGreater, LastDigitLess};
    std::mt19937 random(1234);
    for (const char* pattern : patterns) {
        for (unsigned int n : sizes) {
            for (unsigned int c = 0; c < 3; ++c) {
                SCOPED_TRACE(std::string(pattern) + " n=" + std::to_string(n) + " comparator " + std::to_string(c));
                ExpectSortsLikeStdSort(MakeKeys(pattern, n, random), comparators[c]);
            }
        }
    }
}

TEST(ArrayUtilTest, SortMatchesStdSortOnManyRandomSizes)
{
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        const unsigned int n = random() % 2001;
        const int range = 1 + static_cast<int>(random() % 3000);
        std::vector<int> keys(n);
        for (int& key : keys)
            key = static_cast<int>(random() % range);
        SCOPED_TRACE("round " + std::to_string(round) + " n=" + std::to_string(n));
        ExpectSortsLikeStdSort(keys, KeyLess);
    }
}

namespace {
// Builds an input on which every partition leaves a part of two elements
// above the pivot and all the rest below it: the comparator fixes values only
// when two undecided elements meet, giving the first of them the largest value
// still free (undecided ones order below every decided one). Sorting the large
// part first would leave one small part waiting per partition, 32 of them
// already for 100 elements.
std::vector<int> MakeDeepPartitionKeys(unsigned int n)
{
    std::vector<int> values(n, -1);
    int next = static_cast<int>(n);
    Array<int> ids(n, MEMALLOCTYPE_OBJECT);
    for (unsigned int i = 0; i < n; ++i)
        ids.PushBack(static_cast<int>(i));
    ArrayUtil::Sort(ids, [&values, &next](const int& x, const int& y) {
        if (values[x] < 0 && values[y] < 0)
            values[x] = next--;
        return values[x] < values[y];
    });
    for (int& value : values)
        value = std::max(value, 0);
    return values;
}
} // namespace

TEST(ArrayUtilTest, SortNeverStopsHalfwayOnInputsThatPartitionBadly)
{
    for (unsigned int n : {100u, 500u, 2000u}) {
        SCOPED_TRACE(n);
        ExpectSortsLikeStdSort(MakeDeepPartitionKeys(n), KeyLess);
    }
}

TEST(ArrayUtilTest, UpToEightElementsAreSortedBySelectionAlone)
{
    // Selection over 8 elements compares 7 + 6 + ... + 1 times and nothing more.
    StaticArray<int, 8> array;
    for (int key : {5, 3, 8, 1, 9, 2, 7, 4})
        array.PushBack(key);
    int comparisons = 0;
    ArrayUtil::Sort(array, [&comparisons](const int& a, const int& b) {
        ++comparisons;
        return a < b;
    });
    EXPECT_EQ(comparisons, 28);
    EXPECT_TRUE(std::is_sorted(array.begin(), array.end()));
}

TEST(ArrayUtilTest, SortSwapsElementsByValue)
{
    StaticArray<std::string, 12> array;
    for (const char* word :
         {"kiwi", "fig", "apple", "date", "lime", "plum", "pear", "bean", "corn", "yam", "oat", "rye"})
        array.PushBack(word);
    ArrayUtil::Sort(array, [](const std::string& a, const std::string& b) { return a < b; });
    std::string joined;
    for (const std::string& word : array)
        joined += word + " ";
    EXPECT_EQ(joined, "apple bean corn date fig kiwi lime oat pear plum rye yam ");
}

} // namespace ArrayUtilTest_cpp
