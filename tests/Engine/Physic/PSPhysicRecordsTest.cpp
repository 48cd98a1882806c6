// The physics records game code fills and reads: tags, sizes and defaults
// as bytes at their offsets.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"

namespace PSPhysicRecordsTest_cpp {

namespace {

// One expected 32-bit word at a byte offset. Floats are given as their bit pattern through F, so
// tags, integers and floats share one table.
struct Word {
    unsigned offset;
    uint32_t value;
};

// Comparing bits is stricter than comparing floats: -0.0f would not pass for 0.0f.
constexpr uint32_t F(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Builds the record over a byte pattern so that words it leaves alone keep it.
template <class T>
void ExpectWords(std::initializer_list<Word> words, std::initializer_list<unsigned> untouched = {})
{
    // Raw storage with the alignment of T, so that the pattern can be laid down before the
    // constructor runs. The record's destructor is not called; the bytes are simply dropped at the
    // end.
    alignas(T) unsigned char bytes[sizeof(T)];
    // The words listed as untouched depend on T having a user-provided constructor. T() on a type
    // without one zeroes the object first, which would wipe the pattern out.
    std::memset(bytes, 0xA5, sizeof bytes);
    ::new (bytes) T();
    for (const Word& w : words) {
        uint32_t actual;
        // Copied out with memcpy, because reading the bytes through a uint32_t pointer would break
        // the aliasing rules.
        std::memcpy(&actual, bytes + w.offset, sizeof actual);
        EXPECT_EQ(actual, w.value) << "offset " << w.offset;
    }
    // A word still holding the pattern was not written by the constructor, so code that reads it
    // must set it first. An offset in neither list is left unchecked: this helper makes no
    // statement about it.
    for (unsigned offset : untouched) {
        uint32_t actual;
        std::memcpy(&actual, bytes + offset, sizeof actual);
        EXPECT_EQ(actual, 0xA5A5A5A5u) << "offset " << offset;
    }
}

TEST(PSPhysicRecordsTest, PhysicParamsDefaults)
{
    // The fourteen words cover the record without a gap: the last one starts at 52 and ends at 56,
    // the size stored at offset 4. Offsets 8 to 16 default to (0, -10, 0), and 3.4028235e38 is the
    // largest finite float.
    ExpectWords<PSPhysicParams>({{0, 0x4E3F0009},
                                 {4, 56},
                                 {8, F(0.0f)},
                                 {12, F(-10.0f)},
                                 {16, F(0.0f)},
                                 {20, F(2.0f)},
                                 {24, F(0.8f)},
                                 {28, F(1.0f)},
                                 {32, F(0.0f)},
                                 {36, F(0.75f)},
                                 {40, F(0.0f)},
                                 {44, F(0.0f)},
                                 {48, F(3.4028235e38f)},
                                 {52, F(0.0f)}});
}

TEST(PSPhysicRecordsTest, RayIntersectionInDefaults)
{
    // The record states 80 bytes, and the last word at 76 ends there. The word at 36 is the one
    // place the constructor skips; the other nineteen words have fixed defaults.
    ExpectWords<PSRayIntersectionIn>({{0, 0x4E3F0003},
                                      {4, 80},
                                      {8, F(0.0f)},
                                      {12, F(0.0f)},
                                      {16, F(0.0f)},
                                      {20, F(0.0f)},
                                      {24, F(0.0f)},
                                      {28, F(1.0f)},
                                      {32, F(0.0f)},
                                      {40, 0},
                                      {44, 0},
                                      {48, 0},
                                      {52, 0},
                                      {56, 0},
                                      {60, 0xFFFFFFFFu},
                                      {64, 0},
                                      {68, 0x80000001u},
                                      {72, 0},
                                      {76, 0}},
                                     {36});
}

TEST(PSPhysicRecordsTest, RayIntersectionOutDefaults)
{
    // The size and the last two offsets come from sizeof and offsetof, so these entries follow the
    // compiler's layout instead of repeating a number. As signed integers, the 0xFFFFFFFF words
    // are -1. The word at 36 is skipped here as well.
    ExpectWords<PSRayIntersectionOut>({{0, 0x4E3F0004},
                                       {4, sizeof(PSRayIntersectionOut)},
                                       {8, F(0.0f)},
                                       {12, F(0.0f)},
                                       {16, F(0.0f)},
                                       {20, F(0.0f)},
                                       {24, F(0.0f)},
                                       {28, F(-1.0f)},
                                       {32, 0xFFFFFFFFu},
                                       {40, F(0.0f)},
                                       {44, 0},
                                       {48, 0},
                                       {52, 0xFFFFFFFFu},
                                       {56, 0xFFFFFFFFu},
                                       {60, 0},
                                       {offsetof(PSRayIntersectionOut, userWord0), 0},
                                       {offsetof(PSRayIntersectionOut, userWord1), 0}},
                                      {36});
    // A second record, built the ordinary way, lets the pointer and the result be checked by type
    // instead of by raw words.
    PSRayIntersectionOut out;
    EXPECT_EQ(out.triangle, nullptr);
    EXPECT_EQ(out.result, PSRayIntersectionOut::kResultNone);
    // Every field fits in the size the record states.
    EXPECT_LE(offsetof(PSRayIntersectionOut, userWord1) + sizeof(uint32_t), out.size);
}

TEST(PSPhysicRecordsTest, ContactPointInfoDefaults)
{
    std::initializer_list<Word> header = {{0, 0x4E3F000D}, {4, 212}};
    // Beyond the header, these seven words are not set by the constructor, so whoever fills the
    // record has to write them before they are read. The last one, at 208, ends at the stated size
    // of 212.
    ExpectWords<PSContactPoint_Info>(header, {68, 72, 76, 96, 200, 204, 208});
    // The five vectors and the 100 triangle bytes start cleared.
    PSContactPoint_Info info;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    // Five vectors of three floats take 5 * 12 = 60 bytes, from 8 up to 68. Plain bytes are
    // compared because zero is the same pattern for a float and for an integer.
    for (unsigned offset = 8; offset < 68; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;
    for (unsigned offset = 100; offset < 200; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;
}

TEST(PSPhysicRecordsTest, MoveByAnimationParamsDefaults)
{
    // The last word at 80 ends at the stated size of 84. Two runs of three floats, at 24 to 32 and
    // at 72 to 80, default to 1; the other floats listed default to 0, and the word at 8 is the
    // integer 1.
    ExpectWords<PSMoveByAnimationParams>({{0, 0x4E3F0012},
                                          {4, 84},
                                          {8, 1},
                                          {12, F(0.0f)},
                                          {16, F(0.0f)},
                                          {20, F(0.0f)},
                                          {24, F(1.0f)},
                                          {28, F(1.0f)},
                                          {32, F(1.0f)},
                                          {36, F(0.0f)},
                                          {44, F(0.0f)},
                                          {48, F(0.0f)},
                                          {56, F(0.0f)},
                                          {60, F(0.0f)},
                                          {68, F(0.0f)},
                                          {72, F(1.0f)},
                                          {76, F(1.0f)},
                                          {80, F(1.0f)}});
}

} // namespace

} // namespace PSPhysicRecordsTest_cpp
