/*
 * Exercises the critical-section table through the static functions of GLLogicMgrBC. A handle
 * carries the slot index in its upper 16 bits and a serial, counted from 1, in its lower 16, so a
 * handle to a freed slot can be told from the slot's next owner. The fixture's Create and Destroy
 * keep mHandles in step with the table, and TearDown gives back what a test still holds.
 */
#include <set>

#include <gtest/gtest.h>

#include "GLFakeEngine.h"

namespace GLLogicMgrCriticalSectionTest_cpp {

namespace {

class GLLogicMgrCriticalSectionTest : public GLFakeEngine {
protected:
    void TearDown() override
    {
        // Calls the manager directly: Destroy would erase from mHandles while this loop walks it.
        for (CriticalSectionHandle handle : mHandles)
            GLLogicMgrBC::DestroyCriticalSection(handle);
        GLFakeEngine::TearDown();
    }

    CriticalSectionHandle Create()
    {
        const CriticalSectionHandle handle = GLLogicMgrBC::CreateCriticalSection();
        // Zero means no slot was free, so there is nothing to give back later.
        if (handle != 0)
            mHandles.insert(handle);
        return handle;
    }

    void Destroy(CriticalSectionHandle handle)
    {
        GLLogicMgrBC::DestroyCriticalSection(handle);
        mHandles.erase(handle);
    }

    std::set<CriticalSectionHandle> mHandles;
};

TEST_F(GLLogicMgrCriticalSectionTest, FullTableGivesZero)
{
    for (uint32_t i = 0; i < GLLogicMgrBC::kCriticalSectionCount; ++i) {
        const CriticalSectionHandle handle = Create();
        // Slot 5, for example, gives 0x50001.
        EXPECT_EQ(handle, (i << 16) | 1);
        EXPECT_NE(GLLogicMgrBC::GetCriticalSection(handle), nullptr);
    }
    EXPECT_EQ(mHandles.size(), 128u);
    EXPECT_EQ(GLLogicMgrBC::CreateCriticalSection(), 0u);
}

TEST_F(GLLogicMgrCriticalSectionTest, FreedSlotComesBackWithTheNextSerial)
{
    for (uint32_t i = 0; i < GLLogicMgrBC::kCriticalSectionCount; ++i)
        Create();
    const CriticalSectionHandle old = (5u << 16) | 1;
    Destroy(old);
    const CriticalSectionHandle fresh = Create();
    EXPECT_EQ(fresh, (5u << 16) | 2);
    EXPECT_EQ(GLLogicMgrBC::GetCriticalSection(old), nullptr);
    // The stale handle destroys nothing.
    GLLogicMgrBC::DestroyCriticalSection(old);
    EXPECT_NE(GLLogicMgrBC::GetCriticalSection(fresh), nullptr);
}

TEST_F(GLLogicMgrCriticalSectionTest, IgnoresUnknownHandles)
{
    const CriticalSectionHandle handle = Create();
    // 0x800001 names slot 128, one past the last; handle + 1 is the right slot with a wrong
    // serial; the last entry names a slot not taken here.
    const CriticalSectionHandle others[] = {0u, 0x800001u, 0xFFFFFFFFu, handle + 1, (1u << 16) | 1};
    for (CriticalSectionHandle other : others) {
        GLLogicMgrBC::DestroyCriticalSection(other);
        EXPECT_EQ(GLLogicMgrBC::GetCriticalSection(other), nullptr) << std::hex << other;
    }
    EXPECT_NE(GLLogicMgrBC::GetCriticalSection(handle), nullptr);
}

TEST_F(GLLogicMgrCriticalSectionTest, SerialWrapsFrom0xFFFFTo1)
{
    CriticalSectionHandle handle = Create();
    // Slot 0 is reused each round, so 0xFFFE rounds raise its serial from 1 to 0xFFFF.
    for (uint32_t serial = 1; serial < 0xFFFF; ++serial) {
        Destroy(handle);
        handle = Create();
    }
    EXPECT_EQ(handle, 0xFFFFu);
    Destroy(handle);
    // The serial skips 0, because slot 0 with serial 0 would be the failure value.
    EXPECT_EQ(Create(), 1u);
}

TEST_F(GLLogicMgrCriticalSectionTest, SearchStartsAfterTheLastSlotTaken)
{
    const CriticalSectionHandle first = Create();
    const CriticalSectionHandle second = Create();
    Destroy(first);
    // The hint now names slot 0 again.
    EXPECT_EQ(Create(), (0u << 16) | 2);
    // Slot 1 is still held by second, so the search passes on to slot 2.
    EXPECT_EQ(Create(), (2u << 16) | 1);
    EXPECT_EQ(second, (1u << 16) | 1);
}

} // namespace

} // namespace GLLogicMgrCriticalSectionTest_cpp
