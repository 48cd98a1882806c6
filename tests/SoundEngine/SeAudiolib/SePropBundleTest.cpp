/*
 * Checks a bundle that stores property ids and their values in one block: a count byte, the ids,
 * padding, then the values. Adding a property makes the block grow, so the tests check that
 * earlier entries, alignment and lookups survive growth, and that a failed allocation changes
 * nothing.
 */
#include "SoundEngine/SeAudiolib/SePropBundle.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"

namespace SePropBundleTest_cpp {

namespace {

// A value holding a pointer, as run-time overrides and state values do.
struct ValueWithPointer {
    float fValue;
    // Makes the value's alignment that of a pointer, stricter than a lone float's where pointers
    // take 8 bytes.
    const void* pTransition;
};

using SePropBundleTest = SeEngineTest;

TEST_F(SePropBundleTest, AddingKeepsOrderAndAlignedValues)
{
    const int marker[4] = {};
    SePropBundle<ValueWithPointer> bundle;
    const SePropID ids[] = {SePropID_Pitch, SePropID_Volume, SePropID_MuteRatio, SePropID_LPF};
    // Each addition is followed by a check of all entries so far, because growing may move the
    // values.
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(bundle.SetSeProp(ids[i], ValueWithPointer{float(i) - 3.0f, &marker[i]}), SE_Success);
        // Every value sits on its own alignment, whatever the id count.
        for (uint32_t j = 0; j <= i; ++j) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(&bundle.ValueAt(j)) % alignof(ValueWithPointer), 0u);
            EXPECT_EQ(bundle.IdAt(j), ids[j]);
            EXPECT_EQ(bundle.ValueAt(j).fValue, float(j) - 3.0f);
            EXPECT_EQ(bundle.ValueAt(j).pTransition, &marker[j]);
        }
    }
    EXPECT_EQ(bundle.Count(), 4u);
    EXPECT_EQ(bundle.FindProp(SePropID_Probability), nullptr);
    // MuteRatio was added third, at index 2, so its value is 2 - 3 = -1.
    EXPECT_EQ(bundle.FindProp(SePropID_MuteRatio)->fValue, -1.0f);
    // Overwriting keeps the count.
    ASSERT_EQ(bundle.SetSeProp(SePropID_Volume, ValueWithPointer{7.0f, nullptr}), SE_Success);
    EXPECT_EQ(bundle.Count(), 4u);
    EXPECT_EQ(bundle.FindProp(SePropID_Volume)->fValue, 7.0f);
}

TEST_F(SePropBundleTest, ValuesStartAtTheNextMultipleOfTheirAlignment)
{
    struct Case {
        uint32_t count;
        uint32_t fourByteOffset;
        uint32_t pointerOffset;
    };
    // Count byte and ids, then padding: 1 + 3 ids fill 4 bytes exactly.
    const Case cases[] = {{1, 4, 8}, {3, 4, 8}, {4, 8, 8}, {7, 8, 8}, {8, 12, 16}};
    // With 4 ids, 1 + 4 = 5 bytes round up to 8. With 8 ids, 9 bytes round up to 12 for 4-byte
    // values and to 16 for values aligned to 8, which the pointer column expects.
    for (const Case& c : cases) {
        EXPECT_EQ(SePropBundle<SePropValue>::ValuesOffset(c.count), c.fourByteOffset) << c.count;
        EXPECT_EQ(SePropBundle<ValueWithPointer>::ValuesOffset(c.count), c.pointerOffset) << c.count;
    }
}

TEST_F(SePropBundleTest, WithoutMemoryTheBundleStaysAsItWas)
{
    SePropBundle<SePropValue> bundle;
    ASSERT_EQ(bundle.SetSeProp(SePropID_Volume, SePropValue{.fValue = -6.0f}), SE_Success);
    ASSERT_EQ(bundle.SetSeProp(SePropID_Loop, SePropValue{.iValue = 3}), SE_Success);
    // From here no new block can be had, so adding a third property must fail with the first two
    // still readable.
    FillDevice();
    EXPECT_EQ(bundle.SetSeProp(SePropID_Pitch, SePropValue{.fValue = 100.0f}), SE_Fail);
    EXPECT_EQ(bundle.Count(), 2u);
    EXPECT_EQ(bundle.FindProp(SePropID_Pitch), nullptr);
    EXPECT_EQ(bundle.FindProp(SePropID_Volume)->fValue, -6.0f);
    EXPECT_EQ(bundle.FindProp(SePropID_Loop)->iValue, 3);
    // An existing value needs no memory.
    EXPECT_EQ(bundle.SetSeProp(SePropID_Loop, SePropValue{.iValue = 0}), SE_Success);
    // The value is overwritten in place, which works while the heaps are still full.
    EXPECT_EQ(bundle.FindProp(SePropID_Loop)->iValue, 0);
    ReleaseFill();
}

} // namespace

} // namespace SePropBundleTest_cpp
