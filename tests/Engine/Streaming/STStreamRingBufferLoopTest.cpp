/*
 * Reads looping rings over a part of a file for three laps and compares the bytes with that part
 * repeated. Each round lets the ring queue its reads, runs them on the test's thread, lets the
 * ring take up the results and then copies out what is ready.
 */
#include "Engine/Streaming/STStreamRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Streaming/STIOStream.h"
#include "STIOTestFixture.h"

namespace STStreamRingBufferLoopTest_cpp {

namespace {

constexpr uint32_t kFileSize = 0x300;

// Looping rings whose range ends before the file does: a piece read after
// the wrap must hold the bytes of the loop start, not those that follow the
// range's end in the file.
class STStreamRingBufferLoopTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        mFile = Pattern(kFileSize);
        Mount({{"Data/Loop.bin", mFile}});
        // Opening only queues work; the Drain after it runs the open, so the tests start with an
        // open stream.
        ASSERT_TRUE(mStream.OpenStream("L:/Loop.bin", 0x01, false, 0, 0, nullptr, 0, 0));
        Drain();
    }

    void TearDown() override
    {
        // The stream has to close first, because the base TearDown destroys the manager.
        mStream.Close();
        STIOTest::TearDown();
    }

    STIOStream mStream{STIOStream::PRIORITY_40, 1};
    romwriter::Bytes mFile;
};

TEST_F(STStreamRingBufferLoopTest, PiecesReadAfterTheWrapHoldTheLoopStart)
{
    // The first range has 0x30 bytes and fits a slot of 0x80 more than twice; the second has 0x130
    // and needs three slots, the last one partly filled.
    const struct {
        const char* name;
        uint32_t slotSize;
        uint64_t start;
        uint64_t end;
    } rows[] = {
        {"range smaller than a slot", 0x80, 0x10, 0x40},
        {"range over three slots", 0x80, 0x10, 0x140},
    };
    for (const auto& row : rows) {
        STStreamRingBuffer ring(&mStream, true, 4, row.slotSize, MEMHEAP_CURRENT, 32, row.start, row.end, false);
        const uint32_t length = static_cast<uint32_t>(row.end - row.start);
        std::vector<unsigned char> expected;
        for (int lap = 0; lap < 3; ++lap)
            expected.insert(expected.end(), mFile.begin() + row.start, mFile.begin() + row.end);

        std::vector<unsigned char> bytes;
        // A round may yield nothing, and the limit of 100 turns a ring that stalls into a failed
        // comparison.
        for (int round = 0; round < 100 && bytes.size() < expected.size(); ++round) {
            ring.UpdateStreaming();
            Drain();
            ring.UpdateStreaming();
            unsigned char piece[0x100];
            const uint32_t want = std::min<uint32_t>(sizeof piece, expected.size() - bytes.size());
            // The reader wraps by itself: in the first row, after 0x30 bytes, the offset is 0x10
            // again.
            const uint64_t offset = row.start + bytes.size() % length;
            const uint32_t got = ring.GetData(offset, want, piece, STStreamRingBuffer::kAnyKey);
            bytes.insert(bytes.end(), piece, piece + got);
        }
        EXPECT_EQ(bytes, expected) << row.name;
        EXPECT_EQ(ring.GetFlags() & STStreamRingBuffer::FLAG_END, 0u) << row.name;
    }
}

} // namespace

} // namespace STStreamRingBufferLoopTest_cpp
