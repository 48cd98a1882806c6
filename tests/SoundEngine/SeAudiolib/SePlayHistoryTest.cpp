#include "SoundEngine/SeAudiolib/SePlayHistory.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace SePlayHistoryTest_cpp {

namespace {

constexpr uint32_t kDepth = SeCntrHistArray::kMaxDepth;
constexpr uint16_t kUntouched = 0xBEEF;

// A history of size levels; mask bits mark the continuous ones.
PlayHistory History(uint32_t size, uint32_t mask)
{
    PlayHistory history{};
    for (uint16_t& level : history.HistArray.aCntrHist)
        level = kUntouched;
    history.HistArray.uiArraySize = size;
    history.arrayIsContinuous = mask;
    return history;
}

// Trimming drops every top level that is not continuous; levels past the
// array are never continuous, and an empty history stays empty.
TEST(SePlayHistoryTest, TrimDropsStepLevelsAndThoseBeyondTheArray)
{
    struct Case {
        uint32_t size;
        uint32_t mask;
        uint32_t trimmed;
        uint32_t dropped;
    };
    const Case cases[] = {
        {0, 0xFFFFFFFFu, 0, 0},
        {3, 0b011, 2, 2},
        {3, 0b101, 3, 1},
        {3, 0, 0, 0},
        {kDepth, 0x80000000u, kDepth, 0},
        // Deeper than the array: the extra levels go at once, the rest by
        // the mask.
        {kDepth + 8, 0x80000000u, kDepth, kDepth},
        {kDepth + 8, 0xFFFFFFFFu, kDepth, kDepth},
        {UINT32_MAX, 0x1u, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " mask " << c.mask);
        PlayHistory trimmed = History(c.size, c.mask);
        SeTrimHistory(trimmed);
        EXPECT_EQ(trimmed.HistArray.uiArraySize, c.trimmed);
        PlayHistory dropped = History(c.size, c.mask);
        SeDropHistoryLevel(dropped);
        EXPECT_EQ(dropped.HistArray.uiArraySize, c.dropped);
    }
}

// The top level's position is stored only when that level is in the array.
TEST(SePlayHistoryTest, TopLevelIsStoredOnlyWithinTheArray)
{
    PlayHistory empty = History(0, 0);
    SeSetTopLevel(empty, 7);
    for (uint16_t level : empty.HistArray.aCntrHist)
        EXPECT_EQ(level, kUntouched);

    PlayHistory last = History(kDepth, 0);
    SeSetTopLevel(last, 7);
    EXPECT_EQ(last.HistArray.aCntrHist[kDepth - 1], 7u);
    EXPECT_EQ(last.HistArray.aCntrHist[kDepth - 2], kUntouched);

    PlayHistory deeper = History(kDepth + 1, 0);
    SeSetTopLevel(deeper, 7);
    for (uint16_t level : deeper.HistArray.aCntrHist)
        EXPECT_EQ(level, kUntouched);
}

} // namespace

} // namespace SePlayHistoryTest_cpp
