#include <cstdint>

#include <gtest/gtest.h>

#include "Gamelogic/Common/Base/ActionContext.h"

namespace ActionContextTest_cpp {

namespace {

// A context followed by {id 7, 8 bytes}, {id 9, 4 bytes}, {id 11, 4 bytes}.
struct Fired {
    ActionContext context{0x80000001, 0};
    uint32_t words[11] = {7, 8, 0x70, 0x71, 9, 4, 0x90, 11, 4, 0xB0, 0};
};

TEST(ActionContextTest, StartsWithoutActionOrProperties)
{
    const ActionContext context(0x1234, 0);
    EXPECT_EQ(context.mhSender, 0x1234u);
    EXPECT_EQ(context.mpAction, nullptr);
    EXPECT_EQ(context.muiPropertySize, 0u);
    EXPECT_EQ(context.muiSavedSize, 0u);
    EXPECT_EQ(context.FindProperty(7, 8), nullptr);
}

TEST(ActionContextTest, FindPropertyMatchesTheFirstIdAndItsRoundedLength)
{
    Fired fired;
    fired.context.muiPropertySize = 40;
    struct Case {
        uint32_t id;
        uint32_t size;
        const uint32_t* expected;
    };
    const Case cases[] = {
        {9, 3, &fired.words[6]}, {9, 4, &fired.words[6]}, {7, 8, &fired.words[2]},  {7, 5, &fired.words[2]},
        {7, 4, nullptr},         {9, 8, nullptr},         {11, 4, &fired.words[9]}, {12, 4, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fired.context.FindProperty(c.id, c.size), c.expected) << c.id << " " << c.size;
}

TEST(ActionContextTest, TheWalkStaysInsideThePropertySize)
{
    Fired fired;
    // The third property lies beyond the size: not found.
    fired.context.muiPropertySize = 28;
    EXPECT_NE(fired.context.FindProperty(9, 4), nullptr);
    EXPECT_EQ(fired.context.FindProperty(11, 4), nullptr);
    // A size that ends inside the third property's data.
    fired.context.muiPropertySize = 36;
    EXPECT_EQ(fired.context.FindProperty(11, 4), nullptr);
    // A length running past the size ends the walk, even for later ids.
    fired.context.muiPropertySize = 40;
    fired.words[5] = 0xFFFFFFF0;
    EXPECT_EQ(fired.context.FindProperty(9, 4), nullptr);
    EXPECT_EQ(fired.context.FindProperty(11, 4), nullptr);
    EXPECT_NE(fired.context.FindProperty(7, 8), nullptr);
}

} // namespace

} // namespace ActionContextTest_cpp
