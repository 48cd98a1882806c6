/*
 * Tests the buffer logic of the base stream class through two small streams over memory. The base
 * class reads from the current window and calls UpdateBuf when it runs out; the test streams
 * answer by setting mpBuf, mBufPos, mBufEnd and mCursor. WindowStream has windows of equal size,
 * and ChunkedStream has windows ending wherever a test wants. Values that cross window edges,
 * short reads, seeks and the fail callback can thus be checked with a few bytes.
 */
#include "BaseUtils/Stream/BUStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace BUStreamTest_cpp {

namespace {

// A read stream over a byte vector, seen through windows of a fixed size, so
// that every slow path of the base class is reached with small data.
class WindowStream : public BUStream {
public:
    WindowStream(std::vector<unsigned char> bytes, unsigned int window) : mBytes(std::move(bytes)), mWindow(window)
    {
        // The size must be set before Place, which uses it to cut the last window.
        mSize = mBytes.size();
        mAccess = kAccRead;
        Place(0);
    }

    int UpdateBuf(bool wait, unsigned long long) override
    {
        ++updates;
        lastWait = wait;
        // At the end of the data the window stays as it is, so the caller finds nothing new and
        // knows the sequence is over.
        if (mBufPos + mBufEnd >= mSize) {
            return 0;
        }
        Place(mBufPos + mBufEnd);
        return 0;
    }
    void FlushBuf(bool) override {}
    void Close() override {}
    using BUStream::SetPos;
    void SetPos(unsigned long long position) override
    {
        // Windows start at multiples of their size: position 14 with windows of 8 gives the window
        // at 8 and cursor 6.
        Place(position / mWindow * mWindow);
        mCursor = static_cast<unsigned int>(position - mBufPos);
    }

    int updates = 0;
    bool lastWait = false;

private:
    void Place(unsigned long long pos)
    {
        mBufPos = pos;
        mpBuf = mBytes.data() + pos;
        // The last window may be shorter: 20 bytes in windows of 8 leave 4 for the third.
        mBufEnd = static_cast<unsigned int>(std::min<unsigned long long>(mWindow, mSize - pos));
        mCursor = 0;
    }

    std::vector<unsigned char> mBytes;
    unsigned int mWindow;
};

// A read stream over memory whose windows end at odd places, as a stream
// over blocks does after a seek: SetPos only empties the window, and each
// refill brings the window holding the current position, from there to the
// window's end (the ends are given).
class ChunkedStream : public BUStream {
public:
    ChunkedStream(std::vector<unsigned char> bytes, std::vector<unsigned int> ends)
        : mBytes(std::move(bytes)), mEnds(std::move(ends))
    {
        mSize = mBytes.size();
        mAccess = kAccRead;
        // The size closes the list, so the last window reaches the end of the data. The ends given
        // must be in rising order.
        mEnds.push_back(static_cast<unsigned int>(mSize));
    }

    int UpdateBuf(bool, unsigned long long) override
    {
        const unsigned long long position = GetPos();
        if (position >= mSize) {
            return 0;
        }
        unsigned long long start = 0;
        for (unsigned int end : mEnds) {
            // The first end above the position picks the window. With ends 7, 10 and 12, position
            // 8 gives the window from 7 to 10 with cursor 1.
            if (position < end) {
                mBufPos = start;
                mpBuf = mBytes.data() + start;
                mBufEnd = static_cast<unsigned int>(end - start);
                mCursor = static_cast<unsigned int>(position - start);
                return 0;
            }
            start = end;
        }
        return 0;
    }
    void FlushBuf(bool) override {}
    void Close() override {}
    using BUStream::SetPos;
    void SetPos(unsigned long long position) override
    {
        mpBuf = nullptr;
        // With the cursor at 0, GetPos gives the new position, which the next UpdateBuf relies on
        // to find its window.
        mBufPos = position;
        mBufEnd = 0;
        mCursor = 0;
    }

private:
    std::vector<unsigned char> mBytes;
    std::vector<unsigned int> mEnds;
};

std::vector<unsigned char> Counting(unsigned int n)
{
    std::vector<unsigned char> v(n);
    for (unsigned int i = 0; i < n; ++i) {
        // Each byte equals its own offset for n up to 256, so a value read tells where it came
        // from.
        v[i] = static_cast<unsigned char>(i);
    }
    return v;
}

int gFailCalls = 0;
void CountFail()
{
    ++gFailCalls;
}

} // namespace

TEST(BUStreamTest, ReadOfExactlyTheWindowTakesTheSlowPathAndRefills)
{
    WindowStream s(Counting(16), 8);
    unsigned char out[8] = {};
    EXPECT_EQ(s.Read(out, 8), 8u);
    EXPECT_EQ(out[7], 7);
    // The read used up the window exactly, and the refill happened within the same call.
    EXPECT_EQ(s.updates, 1);
    EXPECT_FALSE(s.lastWait); // the read was complete: a prefetch
    EXPECT_EQ(s.GetPos(), 8u);
    EXPECT_EQ(s.ReadInt8(), 8);
}

TEST(BUStreamTest, ReadAcrossWindowsDeliversEverything)
{
    WindowStream s(Counting(20), 8);
    unsigned char out[20] = {};
    EXPECT_EQ(s.Read(out, 20), 20u);
    EXPECT_EQ(out[19], 19);
    EXPECT_FALSE(s.Fail());
}

TEST(BUStreamTest, ReadPastTheEndDeliversLessWithoutFailing)
{
    WindowStream s(Counting(10), 8);
    unsigned char out[16] = {};
    EXPECT_EQ(s.Read(out, 16), 10u);
    EXPECT_FALSE(s.Fail());
    EXPECT_EQ(s.Read(out, 4), 0u);
    EXPECT_FALSE(s.Fail());
}

TEST(BUStreamTest, IntegerReadsAcrossTheWindowEdgeAreLittleEndian)
{
    struct Case {
        unsigned int skip;
        unsigned int window;
    };
    // The value straddles the window edge at every split, or ends on it.
    for (const Case c : {Case{7, 8}, Case{6, 8}, Case{5, 8}, Case{4, 8}}) {
        // The set top bits of 0x82 and 0x84 would reveal a byte that was sign-extended while the
        // value was put together.
        std::vector<unsigned char> bytes(16, 0);
        bytes[c.skip] = 0x01;
        bytes[c.skip + 1] = 0x82;
        bytes[c.skip + 2] = 0x03;
        bytes[c.skip + 3] = 0x84;
        WindowStream a(bytes, c.window);
        a.SetPos(c.skip, BUStream::kOriStart);
        EXPECT_EQ(a.ReadInt16(), static_cast<short>(0x8201)) << c.skip;
        WindowStream b(bytes, c.window);
        b.SetPos(c.skip, BUStream::kOriStart);
        EXPECT_EQ(b.ReadInt32(), 0x84038201u) << c.skip;
        EXPECT_EQ(b.GetPos(), c.skip + 4u);
        EXPECT_FALSE(b.Fail());
    }
}

TEST(BUStreamTest, IntegerReadAtTheEndFailsAndGivesZero)
{
    struct Case {
        unsigned int size;
        unsigned int at;
    };
    // Leaves none, two or one of the four bytes. The result must be 0 and not a part filled with
    // 0xFF.
    for (const Case c : {Case{8, 8}, Case{10, 8}, Case{10, 9}}) {
        WindowStream s(std::vector<unsigned char>(c.size, 0xFF), 8);
        s.SetPos(c.at, BUStream::kOriStart);
        EXPECT_EQ(s.ReadInt32(), 0u) << c.size << " " << c.at;
        EXPECT_TRUE(s.Fail());
    }
    WindowStream s(Counting(8), 8);
    s.SetPos(8, BUStream::kOriStart);
    EXPECT_EQ(s.ReadInt8(), 0);
    EXPECT_TRUE(s.Fail());
}

TEST(BUStreamTest, FailCallbackRunsAfterAFailedRead)
{
    // A window that refills with nothing before the end of the sequence.
    class Stuck : public WindowStream {
    public:
        Stuck() : WindowStream(Counting(16), 8) {}
        int UpdateBuf(bool, unsigned long long) override { return 0; }
    };
    gFailCalls = 0;
    BUStream::FailCallback = CountFail;
    Stuck s;
    unsigned char out[12];
    // The first window gives 8 bytes, then the refill brings nothing although 8 more remain. That
    // is a failure, unlike a short read at the true end.
    EXPECT_EQ(s.Read(out, 12), 8u);
    EXPECT_TRUE(s.Fail());
    EXPECT_EQ(gFailCalls, 1);
    // The callback is static, so it would stay in place for the tests that follow.
    BUStream::FailCallback = nullptr;
}

TEST(BUStreamTest, SetPosClampsAReadStreamToItsSize)
{
    WindowStream s(Counting(20), 8);
    EXPECT_EQ(s.SetPos(1000, BUStream::kOriStart), 20u);
    EXPECT_EQ(s.SetPos(4, BUStream::kOriStart), 4u);
    // Relative to the position 4 reached before, so 4 + 10 = 14.
    EXPECT_EQ(s.SetPos(10, BUStream::kOriCurrent), 14u);
    EXPECT_EQ(s.ReadInt8(), 14);
}

TEST(BUStreamTest, TextModeDropsCarriageReturnsOnReading)
{
    std::vector<unsigned char> bytes = {'a', '\r', '\n', 'b', '\r'};
    // Windows of 2 split the data into "a\r", "\nb" and "\r", so a carriage return is met at the
    // end of a window and as the sole byte of the last one. Dropped bytes are not counted.
    WindowStream s(bytes, 2);
    s.SetTextMode(true);
    char out[5] = {};
    EXPECT_EQ(s.Read(out, 5), 3u);
    EXPECT_EQ(std::string(out, 3), "a\nb");
    EXPECT_FALSE(s.Fail());
}

// A seek lands in a window that holds only the first bytes of the value:
// the rest comes from the next refill, in one piece or in several.
TEST(BUStreamTest, IntegersStraddlingWindowsAfterASeekAreAssembled)
{
    const std::vector<unsigned char> bytes = Counting(24);
    // Position 4 takes its four bytes from three windows, as 1, 1 and 2; position 16 takes them
    // from four windows, one byte each.
    const std::vector<unsigned int> ends = {5, 6, 8, 11, 16, 17, 18, 19};
    const auto expected = [&bytes](unsigned int at, unsigned int size) {
        unsigned int value = 0;
        for (unsigned int i = 0; i < size; ++i) {
            // Builds the reference value lowest byte first, straight from the data and without any
            // window.
            value |= static_cast<unsigned int>(bytes[at + i]) << (8 * i);
        }
        return value;
    };
    for (unsigned int at = 0; at + 4 <= bytes.size(); ++at) {
        ChunkedStream a(bytes, ends);
        a.SetPos(at, BUStream::kOriStart);
        EXPECT_EQ(a.ReadInt32(), expected(at, 4)) << at;
        EXPECT_EQ(a.GetPos(), at + 4u) << at;
        EXPECT_FALSE(a.Fail()) << at;

        ChunkedStream b(bytes, ends);
        b.SetPos(at, BUStream::kOriStart);
        EXPECT_EQ(b.ReadInt16(), static_cast<short>(expected(at, 2))) << at;
        EXPECT_EQ(b.GetPos(), at + 2u) << at;
        EXPECT_FALSE(b.Fail()) << at;
    }
}

TEST(BUStreamTest, SequentialIntegersThroughOneByteWindowsFollowTheData)
{
    std::vector<unsigned int> ends;
    for (unsigned int i = 1; i < 16; ++i) {
        ends.push_back(i);
    }
    // Sixteen windows of one byte, the last added by the constructor, so every integer wider than
    // a byte needs several refills. The reads take 4, 2, 1 and 4 bytes and must end at 11.
    ChunkedStream s(Counting(16), ends);
    EXPECT_EQ(s.ReadInt32(), 0x03020100u);
    EXPECT_EQ(s.ReadInt16(), 0x0504);
    EXPECT_EQ(s.ReadInt8(), 6);
    EXPECT_EQ(s.ReadInt32(), 0x0A090807u);
    EXPECT_EQ(s.GetPos(), 11u);
    EXPECT_FALSE(s.Fail());
}

// Only the true end of the data fails a value that straddles windows.
TEST(BUStreamTest, IntegersCutByTheEndOfTheDataFailWithZero)
{
    struct Case {
        unsigned int at;
        unsigned int size;
    };
    for (const Case c : {Case{9, 4}, Case{10, 4}, Case{11, 4}, Case{11, 2}, Case{12, 2}, Case{12, 4}}) {
        // Windows end at 7, 10 and 12. From 9, a four-byte value finds one byte in its window and
        // two in the next, then the data ends; from 12 there is nothing at all.
        ChunkedStream s(std::vector<unsigned char>(12, 0xFF), {7, 10});
        s.SetPos(c.at, BUStream::kOriStart);
        const unsigned int value = c.size == 4 ? s.ReadInt32() : static_cast<unsigned short>(s.ReadInt16());
        EXPECT_EQ(value, 0u) << c.at << " " << c.size;
        EXPECT_TRUE(s.Fail()) << c.at << " " << c.size;
    }
}

} // namespace BUStreamTest_cpp
