// Readers on several threads go through one large file, each with streams
// of its own and its own task priority, in odd chunk sizes and with random
// seeks, while the worker is held up at random before and after its tasks.
// Every word of the file holds its own offset, so every byte delivered is
// checked against its position: a block handed over in place of another
// shows at once.
//
// The run is short for CI. For a long run set ST_STRESS_SECONDS, e.g.
//   ST_STRESS_SECONDS=600 ctest --test-dir build/tsan -R STIOStreamStress
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STWorkerThread.h"
#include "STIOTestFixture.h"

namespace STIOStreamStressTest_cpp {

namespace {

constexpr uint32_t kBlock = STIOStream::kBlockSize;
// Not a whole number of blocks: the last block is a short one.
constexpr uint32_t kFileSize = 96 * kBlock + 12345;
constexpr int kReaders = 4;
constexpr uint32_t kShortRunRounds = 60;
const char* const kSecondsVariable = "ST_STRESS_SECONDS";
// Sizes around the block size and the 200,000-byte reads that once came
// back with another block's bytes.
constexpr uint32_t kChunkSizes[] = {1, 3, 4093, 65537, 131071, 131072, 131073, 200000, 300001, 524287};
const STIOStream::Priorities_e kPriorities[] = {STIOStream::PRIORITY_10, STIOStream::PRIORITY_20,
                                                STIOStream::PRIORITY_30, STIOStream::PRIORITY_40};

uint8_t Expected(uint64_t position)
{
    const uint32_t word = static_cast<uint32_t>(position & ~uint64_t{3});
    return static_cast<uint8_t>(word >> (8 * (position & 3)));
}

romwriter::Bytes OffsetPattern(uint32_t size)
{
    romwriter::Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = Expected(i);
    return bytes;
}

// Holds the worker up now and then: a few yields, or a short sleep.
void DelayWorker(bool)
{
    thread_local std::minstd_rand random(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    const uint32_t roll = random() % 16;
    if (roll < 4) {
        for (uint32_t i = 0; i <= roll; ++i)
            std::this_thread::yield();
    } else if (roll == 4) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
    }
}

struct Mismatch {
    uint64_t position = 0;
    uint32_t got = 0;
    uint32_t expected = 0;
    uint32_t chunk = 0;
};

class Reader {
public:
    Reader(int id, std::chrono::steady_clock::time_point deadline, bool timed)
        : mRandom(0x5EED + id), mPriority(kPriorities[id % 4]), mDeadline(deadline), mbTimed(timed)
    {}

    void Run()
    {
        std::vector<uint8_t> chunk(kChunkSizes[std::size(kChunkSizes) - 1] + 1);
        for (uint32_t round = 0; KeepGoing(round); ++round) {
            STIOStream stream(mPriority, 2 + round % 2);
            if (!stream.OpenStream("L:/Big.bin", 0x11, true, 0, 0, nullptr, 0, 0)) {
                mFailures.push_back("open failed");
                return;
            }
            ReadRound(stream, chunk);
            stream.Close();
            if (!mMismatches.empty() || !mFailures.empty())
                return;
        }
    }

    const std::vector<Mismatch>& Mismatches() const { return mMismatches; }
    const std::vector<std::string>& Failures() const { return mFailures; }
    uint64_t BytesChecked() const { return mBytesChecked; }

private:
    bool KeepGoing(uint32_t round) const
    {
        return mbTimed ? std::chrono::steady_clock::now() < mDeadline : round < kShortRunRounds;
    }

    // Runs of sequential reads, each from a random position or on from the
    // last one.
    void ReadRound(STIOStream& stream, std::vector<uint8_t>& chunk)
    {
        for (int run = 0; run < 4; ++run) {
            if (mRandom() % 3 != 0)
                stream.SetPos(mRandom() % kFileSize);
            for (int read = 0; read < 8; ++read) {
                const uint32_t size = kChunkSizes[mRandom() % std::size(kChunkSizes)];
                const uint64_t position = stream.GetPos();
                if (position + size > kFileSize)
                    break;
                const uint32_t got = stream.Read(chunk.data(), size);
                if (got != size) {
                    mFailures.push_back("short read of " + std::to_string(size) + " at " + std::to_string(position));
                    return;
                }
                Check(chunk.data(), position, size);
                if (!mMismatches.empty())
                    return;
            }
        }
    }

    void Check(const uint8_t* data, uint64_t position, uint32_t size)
    {
        for (uint32_t i = 0; i < size; ++i) {
            if (data[i] != Expected(position + i)) {
                mMismatches.push_back({position + i, data[i], Expected(position + i), size});
                return;
            }
        }
        mBytesChecked += size;
    }

    std::minstd_rand mRandom;
    STIOStream::Priorities_e mPriority;
    std::chrono::steady_clock::time_point mDeadline;
    bool mbTimed;
    std::vector<Mismatch> mMismatches;
    std::vector<std::string> mFailures;
    uint64_t mBytesChecked = 0;
};

class STIOStreamStressTest : public STIOTest {
protected:
    bool Threaded() const override { return true; }

    void TearDown() override
    {
        STWorkerThread::SetTaskHook(nullptr);
        STIOTest::TearDown();
    }
};

TEST_F(STIOStreamStressTest, EveryByteReadUnderLoadIsTheByteOfItsPosition)
{
    Mount({{"Data/Big.bin", OffsetPattern(kFileSize)}});
    const char* seconds = std::getenv(kSecondsVariable);
    const bool timed = seconds != nullptr && std::atoi(seconds) > 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timed ? std::atoi(seconds) : 0);
    STWorkerThread::SetTaskHook(&DelayWorker);

    std::vector<Reader> readers;
    for (int id = 0; id < kReaders; ++id)
        readers.emplace_back(id, deadline, timed);
    std::vector<std::thread> threads;
    for (Reader& reader : readers)
        threads.emplace_back([&reader] { reader.Run(); });
    for (std::thread& thread : threads)
        thread.join();

    for (const Reader& reader : readers) {
        for (const std::string& failure : reader.Failures())
            ADD_FAILURE() << failure;
        for (const Mismatch& bad : reader.Mismatches())
            ADD_FAILURE() << "byte at " << bad.position << " (block " << bad.position / kBlock << ") is " << bad.got
                          << ", expected " << bad.expected << ", in a read of " << bad.chunk;
        EXPECT_GT(reader.BytesChecked(), 0u);
    }
}

} // namespace

} // namespace STIOStreamStressTest_cpp
