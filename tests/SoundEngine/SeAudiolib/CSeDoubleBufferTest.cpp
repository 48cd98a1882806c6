// The double buffer's positions: writing up to the read position, queuing
// from the submit position up to what is written, wrapping at the plane's
// end.
#include "SoundEngine/SeAudiolib/CSeDoubleBuffer.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"

namespace CSeDoubleBufferTest_cpp {

namespace {

class CSeDoubleBufferTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Term();
        SeMemoryTest::TearDown();
    }
};

TEST_F(CSeDoubleBufferTest, PlanesFollowEachOtherInOneAlignedBlock)
{
    CSeDoubleBuffer buffer;
    ASSERT_EQ(buffer.Alloc(3584, 2), SE_Success);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.m_pDoubleBuffer[0]) % 32, 0u);
    EXPECT_EQ(buffer.m_pDoubleBuffer[1], buffer.m_pDoubleBuffer[0] + 3584);
    CSeDoubleBuffer mono;
    ASSERT_EQ(mono.Alloc(100, 1), SE_Success);
    EXPECT_EQ(mono.m_pDoubleBuffer[1], nullptr);
}

TEST_F(CSeDoubleBufferTest, PositionsWrapAndAFullBufferTakesNoMore)
{
    CSeDoubleBuffer buffer;
    ASSERT_EQ(buffer.Alloc(100, 1), SE_Success);
    EXPECT_EQ(buffer.GetWriteAvail(), 100);
    EXPECT_EQ(buffer.GetSubmitAvail(), 0);
    buffer.AdvanceWritePos(60);
    EXPECT_EQ(buffer.GetWriteAvail(), 40);
    EXPECT_EQ(buffer.GetSubmitAvail(), 60);
    buffer.AdvanceSubmitPos(60);
    buffer.AdvanceWritePos(40);
    // Full: the write position met the read position at 0.
    EXPECT_TRUE(buffer.m_bFull);
    EXPECT_EQ(buffer.GetWriteAvail(), 0);
    EXPECT_EQ(buffer.GetSubmitAvail(), 40);
    buffer.AdvanceSubmitPos(40);
    buffer.AdvanceReadPos(60);
    EXPECT_FALSE(buffer.m_bFull);
    EXPECT_EQ(buffer.GetWriteAvail(), 60);
    buffer.AdvanceWritePos(50);
    EXPECT_EQ(buffer.GetSubmitAvail(), 50);
    buffer.AdvanceSubmitPos(20);
    buffer.AdvanceWritePos(10);
    // Full again at 60, with the submit position wrapped before it: only
    // the bytes up to the write position are there to queue.
    EXPECT_TRUE(buffer.m_bFull);
    EXPECT_EQ(buffer.GetSubmitAvail(), 40);
    buffer.Reset();
    EXPECT_EQ(buffer.GetWriteAvail(), 100);
}

} // namespace

} // namespace CSeDoubleBufferTest_cpp
