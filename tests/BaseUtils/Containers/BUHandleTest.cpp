/*
 * Tests BUHandle, which hands out 32-bit handles for object pointers, with the slot in the upper
 * 16 bits and a serial in the lower 16. Reusing a slot changes its serial, so handles from before
 * the release stop resolving. The search for a free slot starts at a remembered position that a
 * release moves to the freed slot. Zero is the answer of a full table and never a valid handle.
 */
#include "BaseUtils/Containers/BUHandle.h"

#include <gtest/gtest.h>

#include <memory>

namespace BUHandleTest_cpp {

namespace {

struct Obj {
    int id;
};

TEST(BUHandleTest, HandleIsSlotAndSerial)
{
    auto table = std::make_unique<BUHandle<Obj, 8>>();
    Obj a{1}, b{2};
    EXPECT_EQ(table->Allocate(&a), 0x00000001u);
    // Slot 1 with serial 1: (1 << 16) | 1.
    EXPECT_EQ(table->Allocate(&b), 0x00010001u);
    EXPECT_EQ(table->Get(0x00000001u), &a);
    EXPECT_EQ(table->Get(0x00010001u), &b);
    EXPECT_EQ(table->GetFreeCount(), 6u);
}

TEST(BUHandleTest, ReleaseReusesTheSlotWithTheNextSerialAndStalesTheOldHandle)
{
    auto table = std::make_unique<BUHandle<Obj, 8>>();
    Obj a{1}, b{2}, c{3};
    table->Allocate(&a);
    const uint32_t old = table->Allocate(&b);
    table->Allocate(&c);
    table->Release(old);
    EXPECT_EQ(table->Get(old), nullptr);

    Obj d{4};
    // Slots 3 to 7 are still free, yet the slot just released is taken first, now with serial 2.
    const uint32_t reused = table->Allocate(&d);
    EXPECT_EQ(reused, 0x00010002u);
    EXPECT_EQ(table->Get(reused), &d);
    EXPECT_EQ(table->Get(old), nullptr);
}

TEST(BUHandleTest, SerialWrapsFrom0xFFFFTo1)
{
    auto table = std::make_unique<BUHandle<Obj, 2>>();
    Obj a{1};
    uint32_t handle = 0;
    // Each round reuses slot 0 with the next serial, so round i gives i + 1 and the last gives
    // 0xFFFF. The wrap skips serial 0, since slot 0 with serial 0 would be handle 0, the
    // full-table answer.
    for (int i = 0; i < 0xFFFF; ++i) {
        handle = table->Allocate(&a);
        table->Release(handle);
    }
    EXPECT_EQ(handle, 0x0000FFFFu);
    EXPECT_EQ(table->Allocate(&a), 0x00000001u);
}

TEST(BUHandleTest, StaleAndForeignHandlesAreIgnoredByRelease)
{
    auto table = std::make_unique<BUHandle<Obj, 4>>();
    Obj a{1};
    const uint32_t handle = table->Allocate(&a);
    table->Release(handle);
    table->Release(handle);
    // Slot 2 is free with serial 1: a handle naming it must not free it again.
    table->Release(0x00020001u);
    // These two name slots 0xFFFF and 4, both outside a table of four, and must not reach the slot
    // array.
    table->Release(0xFFFFFFFFu);
    table->Release(0x00040001u);
    EXPECT_EQ(table->GetFreeCount(), 4u);
}

TEST(BUHandleTest, FullTableGivesZero)
{
    auto table = std::make_unique<BUHandle<Obj, 3>>();
    Obj a{1};
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(table->Allocate(&a), 0u);
    EXPECT_EQ(table->Allocate(&a), 0u);
    EXPECT_EQ(table->Get(0u), nullptr);
}

TEST(BUHandleTest, SearchWrapsFromTheLastSlotToTheFirst)
{
    auto table = std::make_unique<BUHandle<Obj, 4>>();
    Obj a{1};
    const uint32_t first = table->Allocate(&a);
    for (int i = 0; i < 3; ++i)
        table->Allocate(&a);
    table->Release(first);
    // next is now slot 0; fill it, free slot 2, take slot 3 again from a wrap.
    EXPECT_EQ(table->Allocate(&a) >> 16, 0u);
    // The table was filled once, so slots 2 and 3 still have serial 1 and their handles can be
    // written out. Slot 2 is released last, so the search starts there.
    table->Release((3u << 16) | 1u);
    table->Release((2u << 16) | 1u);
    EXPECT_EQ(table->Allocate(&a) >> 16, 2u);
    EXPECT_EQ(table->Allocate(&a) >> 16, 3u);
}

TEST(BUHandleTest, SearchFromNextAtTheLastSlotWrapsToSlotZero)
{
    auto table = std::make_unique<BUHandle<Obj, 4>>();
    Obj a{1};
    uint32_t handles[4];
    for (uint32_t& h : handles)
        h = table->Allocate(&a);
    table->Release(handles[0]);
    table->Release(handles[3]);
    // Slot 0 was released first but waits, because the later release moved the search start to 3.
    EXPECT_EQ(table->Allocate(&a) >> 16, 3u); // next was slot 3
    EXPECT_EQ(table->Allocate(&a) >> 16, 0u); // next is 0 after wrapping
}

TEST(BUHandleTest, LookupRejects)
{
    auto table = std::make_unique<BUHandle<Obj, 4>>();
    Obj a{1};
    const uint32_t handle = table->Allocate(&a);
    struct Case {
        uint32_t handle;
        const char* what;
    };
    // Only slot 0 is in use. The last case carries the serial that slot 1 would have on its first
    // use, so a serial match alone must not be enough to resolve a handle.
    const Case cases[] = {
        {0xFFFFFFFFu, "none"},
        {0u, "full-table handle"},
        {0x00040001u, "slot index equal to N"},
        {0x7FFF0001u, "slot index far beyond N"},
        {handle + 1, "wrong serial"},
        {0x00010001u, "free slot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->Get(c.handle), nullptr) << c.what;
}

// Tables are static in the engine: they must be usable before any constructor runs.
constinit BUHandle<Obj, 64> sStaticTable;

TEST(BUHandleTest, StaticTableIsConstantInitialised)
{
    // No test allocates from this table, so all 64 slots must still be free.
    EXPECT_EQ(sStaticTable.GetFreeCount(), 64u);
}

} // namespace

} // namespace BUHandleTest_cpp
