/*
 * Checks how one shared factor blends a record's three stored values into a single result. The
 * tests build a record whose field holds the byte distance to those values, set the static factor
 * directly or through a difficulty number, then read the field back. The last test also passes the
 * record header, so that its size can limit what may be read.
 */
#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace DDTTest_cpp {

namespace {

// A parameter record whose field at byte 12 names three values at byte 16.
template <class T>
struct MultiValueRecord {
    MultiValueRecord(T easy, T normal, T hard)
    {
        header = {sizeof(*this), 1, 1};
        // The distance counts from the field itself, not from the start of the record: with the
        // field at byte 12 and the values at byte 16 it is 4.
        field.muiOffset = static_cast<uint16_t>(offsetof(MultiValueRecord, values) - offsetof(MultiValueRecord, field));
        values[0] = easy;
        values[1] = normal;
        values[2] = hard;
    }

    BaseArgs header;
    GLArgMultiValue<T, 1> field;
    uint16_t padding = 0;
    T values[3];
};

class DDTTest : public ::testing::Test {
protected:
    // The factor is static and outlives a test, and DifficultySelectsEachValue expects to start
    // from 0.5.
    void TearDown() override { DDT::smfDDTValue = 0.5f; }
};

TEST_F(DDTTest, BlendsByTheFactor)
{
    const MultiValueRecord<float> floats(10.0f, 20.0f, 40.0f);
    // The blend has two straight pieces that meet at 0.5: 0.25 lies halfway from 10 to 20, giving
    // 15, and 0.75 halfway from 20 to 40, giving 30.
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 10.0f}, {0.5f, 20.0f}, {1.0f, 40.0f}, {0.75f, 30.0f}, {0.25f, 15.0f}};
    for (const auto& [factor, expected] : cases) {
        DDT::smfDDTValue = factor;
        EXPECT_FLOAT_EQ(DDT::GetVar<float>(floats.field), expected) << factor;
    }
    const MultiValueRecord<int> ints(1, 2, 4);
    DDT::smfDDTValue = 0.25f;
    EXPECT_EQ(DDT::GetVar(ints.field), 2); // 1.5 away from zero
    DDT::smfDDTValue = 0.75f;
    EXPECT_EQ(DDT::GetVar(ints.field), 3);
    // Here the blend is -1.5, which rounds away from zero to -2, mirroring the positive case.
    const MultiValueRecord<int> negative(-1, -2, -4);
    DDT::smfDDTValue = 0.25f;
    EXPECT_EQ(DDT::GetVar(negative.field), -2);
}

TEST_F(DDTTest, DifficultySelectsEachValue)
{
    EXPECT_EQ(DDT::smfDDTValue, 0.5f);
    const MultiValueRecord<int> ints(3, 5, 9);
    const int expected[] = {3, 5, 9};
    for (unsigned difficulty = 0; difficulty < 3; ++difficulty) {
        DDT::SetDifficulty(difficulty);
        EXPECT_EQ(DDT::GetVar(ints.field), expected[difficulty]);
    }
    // A number above 2 gives the same factor as the hardest setting.
    DDT::SetDifficulty(7);
    EXPECT_EQ(DDT::smfDDTValue, 1.0f);
}

TEST_F(DDTTest, ValuesOutsideTheRecordGiveTheFallback)
{
    MultiValueRecord<float> floats(10.0f, 20.0f, 40.0f);
    EXPECT_FLOAT_EQ(DDT::GetVar(floats.field, floats.header, -1.0f), 20.0f);
    // The values end exactly at the record's end, so 4 bytes less cut off the last one. The
    // fallback is expected although the blend at 0.5 equals the middle value.
    floats.header.muiSize -= 4;
    EXPECT_EQ(DDT::GetVar(floats.field, floats.header, -1.0f), -1.0f);
    MultiValueRecord<int> ints(1, 2, 4);
    // This distance lies far beyond a record of 28 bytes.
    ints.field.muiOffset = 0xFFF0;
    EXPECT_EQ(DDT::GetVar(ints.field, ints.header, 99), 99);
}

} // namespace

} // namespace DDTTest_cpp
