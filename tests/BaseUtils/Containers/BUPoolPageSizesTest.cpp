#include "BaseUtils/Containers/BUPoolPageSizes.h"
#include "BaseUtils/Containers/BUPool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace BUPoolPageSizesTest_cpp {

namespace {

static_assert(BUPoolPageSizesOf("GOGameObj", 32).firstPage == 512);
static_assert(BUPoolPageSizesOf("GOGameObj", 32).growthPage == 64);
static_assert(BUPoolPageSizesOf("MMDefragNode", 16).growthPage == 0);

// Two pooled classes, each with its own pool sized by its row of the table.
// Only their names matter to the table.
namespace pooled {

class RZFont {
    BU_DECLARE_POOL(RZFont, 16)
    uint64_t data[3] = {};
};

class GOLight {
    BU_DECLARE_POOL(GOLight, 16)
    uint64_t data[5] = {};
};

class GLModuleStateArrayEntry {
    BU_DECLARE_POOL(GLModuleStateArrayEntry, 32)
    uint32_t key = 0;
    void* array = nullptr;
    GLModuleStateArrayEntry* next = nullptr;
};

} // namespace pooled

} // namespace

BUPool<pooled::RZFont, 16> pooled::RZFont::sPool;
BUPool<pooled::GOLight, 16> pooled::GOLight::sPool;
BUPool<pooled::GLModuleStateArrayEntry, 32> pooled::GLModuleStateArrayEntry::sPool;

namespace {

// The pools are static: a repeated run finds them with the pages of the
// runs before, so each StaticInit is judged by the first page it adds.
TEST(BUPoolPageSizesTest, EachClassHasItsOwnPoolWithItsPageSizes)
{
    const unsigned fontsBefore = pooled::RZFont::sPool.GetCapacity();
    const unsigned lightsBefore = pooled::GOLight::sPool.GetCapacity();
    pooled::RZFont::StaticInit();
    pooled::GOLight::StaticInit();
    EXPECT_EQ(pooled::RZFont::sPool.GetCapacity() - fontsBefore, 4u);
    EXPECT_EQ(pooled::GOLight::sPool.GetCapacity() - lightsBefore, 12u);
    EXPECT_EQ(pooled::RZFont::sPool.GetGrowthPageSize(), 4u);
    EXPECT_EQ(pooled::GOLight::sPool.GetGrowthPageSize(), 4u);

    auto* font = new pooled::RZFont;
    auto* light = new pooled::GOLight;
    ASSERT_NE(font, nullptr);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(pooled::RZFont::sPool.GetLive(), 1u);
    EXPECT_EQ(pooled::GOLight::sPool.GetLive(), 1u);
    delete font;
    delete light;
    EXPECT_EQ(pooled::RZFont::sPool.GetLive(), 0u);
    EXPECT_EQ(pooled::GOLight::sPool.GetLive(), 0u);
}

// Module state array entries must be available: the logic runtime writes into them.
TEST(BUPoolPageSizesTest, ModuleStateArrayEntriesCanBeMade)
{
    const unsigned before = pooled::GLModuleStateArrayEntry::sPool.GetCapacity();
    pooled::GLModuleStateArrayEntry::StaticInit();
    auto* entry = new pooled::GLModuleStateArrayEntry;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(pooled::GLModuleStateArrayEntry::sPool.GetCapacity() - before, 64u);
    delete entry;
}

} // namespace

} // namespace BUPoolPageSizesTest_cpp
