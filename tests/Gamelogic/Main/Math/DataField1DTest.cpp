/*
 * Exercises a table of key and value nodes that stays sorted by key and is sampled by linear
 * interpolation. Each test hands the table a local node array with its capacity, adds nodes in
 * some order, then reads them by index or samples between them. The sorted order set up on
 * insertion is what sampling relies on to find the two neighbours of a position.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/DataField1D.h"

namespace DataField1DTest_cpp {

namespace {

using Field = DataField1D<float>;

TEST(DataField1DTest, InsertionKeepsKeysAscendingInEveryOrder)
{
    // The keys must start in ascending order, because next_permutation stops after the last
    // ordering: only a sorted start visits all six.
    std::array<float, 3> keys = {-0.96f, 0.0f, 0.96f};
    do {
        Field::Node nodes[3];
        Field field(nodes, 3);
        for (float key : keys)
            field.AddNode({key, key * 10.0f});
        ASSERT_EQ(field.GetCount(), 3u);
        EXPECT_EQ(field.GetNode(0).mfKey, -0.96f);
        EXPECT_EQ(field.GetNode(1).mfKey, 0.0f);
        EXPECT_EQ(field.GetNode(2).mfKey, 0.96f);
        EXPECT_EQ(field.GetNode(1).mValue, 0.0f);
    } while (std::next_permutation(keys.begin(), keys.end()));
}

TEST(DataField1DTest, EqualKeysGoBeforeAndAFullTableIgnores)
{
    Field::Node nodes[3];
    Field field(nodes, 3);
    field.AddNode({1.0f, 1.0f});
    // The newer of two equal keys goes in front, so after key 0 is added the values read 3, 2, 1.
    field.AddNode({1.0f, 2.0f});
    field.AddNode({0.0f, 3.0f});
    EXPECT_EQ(field.GetNode(1).mValue, 2.0f);
    EXPECT_EQ(field.GetNode(2).mValue, 1.0f);
    // Key 0.5 would belong between existing nodes, but with no room left it is dropped and nothing
    // shifts.
    field.AddNode({0.5f, 9.0f});
    EXPECT_EQ(field.GetCount(), 3u);
    EXPECT_EQ(field.GetNode(0).mValue, 3.0f);
    EXPECT_EQ(field.GetNode(1).mValue, 2.0f);
}

TEST(DataField1DTest, Sample)
{
    Field::Node nodes[4];
    Field field(nodes, 4);
    float value = -1.0f;
    EXPECT_FALSE(field.Sample(0.0f, value));
    field.AddNode({2.0f, 20.0f});
    // A single node answers for every position, as there is no second one to blend with.
    ASSERT_TRUE(field.Sample(100.0f, value));
    EXPECT_EQ(value, 20.0f);
    field.AddNode({0.0f, 10.0f});
    field.AddNode({4.0f, 0.0f});
    // Positions beyond either end take the end node's value. Between nodes the blend is linear: 1
    // lies halfway from 10 to 20, giving 15.
    const std::vector<std::pair<float, float>> cases = {
        {-1.0f, 10.0f}, {0.0f, 10.0f}, {1.0f, 15.0f}, {2.0f, 20.0f}, {3.0f, 10.0f}, {4.0f, 0.0f}, {9.0f, 0.0f},
    };
    for (const auto& [x, expected] : cases) {
        ASSERT_TRUE(field.Sample(x, value));
        EXPECT_FLOAT_EQ(value, expected) << x;
    }
}

TEST(DataField1DTest, EqualKeysSampleToAFiniteStep)
{
    Field::Node nodes[3];
    Field field(nodes, 3);
    field.AddNode({0.0f, 5.0f});
    field.AddNode({0.0f, 7.0f});
    field.AddNode({1.0f, 9.0f});
    float value = -1.0f;
    ASSERT_TRUE(field.Sample(0.0f, value));
    EXPECT_FALSE(std::isnan(value));
    // The values now stand as 7, 5, 9. Blending across the two nodes at key 0 would divide by a
    // width of 0, so the later one, 5, is expected; at 0.5 the result is halfway from 5 to 9,
    // which is 7.
    EXPECT_EQ(value, field.GetNode(1).mValue);
    ASSERT_TRUE(field.Sample(0.5f, value));
    EXPECT_FLOAT_EQ(value, 0.5f * (field.GetNode(1).mValue + 9.0f));
}

} // namespace

} // namespace DataField1DTest_cpp
