// Giving a shared file's block memory back (an idle stream's
// FreeDynamicMemory) while the worker still copies a block out of it for
// another stream of the same file, and taking it back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Engine/Streaming/STFileBC.h"
#include "Engine/Streaming/STIOStream.h"
#include "STIOTestFixture.h"

namespace STFileBlockMemoryTest_cpp {

namespace {

constexpr uint32_t kBlock = STIOStream::kBlockSize;
constexpr uint32_t kFileSize = kBlock + kBlock / 2;
constexpr uint32_t kReadLength = 0x100;
constexpr uint32_t kOpenRead = 0x01;
// How long a give-back that nothing holds up has to end: far longer than it
// takes (freeing two heap blocks).
constexpr auto kGiveBackGrace = std::chrono::milliseconds(200);
constexpr auto kParkTimeout = std::chrono::seconds(10);

// Parks the worker at its copy out of a file's block buffer until the test
// lets it go on.
class CopyGate {
public:
    static void Park(const STFileBC*) { spGate->ParkHere(); }

    CopyGate() { spGate = this; }
    ~CopyGate() { spGate = nullptr; }

    bool WaitParked()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, kParkTimeout, [this] { return mbParked; });
    }
    void Release()
    {
        std::lock_guard lock(mMutex);
        mbReleased = true;
        mChanged.notify_all();
    }

private:
    void ParkHere()
    {
        std::unique_lock lock(mMutex);
        mbParked = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mbReleased; });
    }

    static inline CopyGate* spGate = nullptr;
    // Guards the two flags.
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mbParked = false;
    bool mbReleased = false;
};

using STFileBlockMemoryTest = STIOThreadedTest;

TEST_F(STFileBlockMemoryTest, GivingBackASharedFilesBlockMemoryWaitsForTheWorkersCopyOutOfIt)
{
    const romwriter::Bytes bytes = Pattern(kFileSize);
    Mount({{"Data/F.pak", bytes}});
    STIOStream idle(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(idle.OpenStream("L:/F.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    STIOStream reader(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(reader.OpenStream("L:/F.pak", kOpenRead, true, 0, 0, nullptr, 0, 0));
    STFile* file = reader.GetFile();
    ASSERT_EQ(idle.GetFile(), file);
    // The header step left block 0 in a block buffer: the reader's read of
    // it is a copy out of that buffer.
    ASSERT_TRUE(file->IsOffsetAvailable(0));

    unsigned char early[kReadLength] = {};
    std::atomic<bool> givenBack{false};
    bool givenBackMidCopy = false;
    {
        CopyGate gate;
        STFileBC::SetBlockCopyHook(&CopyGate::Park);
        ASSERT_EQ(reader.ReadAsync(early, kReadLength, 0, false), kReadLength);
        const bool parked = gate.WaitParked();
        std::thread giver;
        if (parked) {
            giver = std::thread([&] {
                idle.FreeDynamicMemory();
                givenBack.store(true);
            });
            std::this_thread::sleep_for(kGiveBackGrace);
            givenBackMidCopy = givenBack.load();
        }
        gate.Release();
        if (giver.joinable())
            giver.join();
        STFileBC::SetBlockCopyHook(nullptr);
        ASSERT_TRUE(parked) << "the worker never copied out of a block buffer";
    }
    EXPECT_FALSE(givenBackMidCopy) << "the block memory went while the worker copied out of it";
    EXPECT_TRUE(givenBack.load());
    EXPECT_FALSE(file->HasBlockMemory());

    unsigned char later[kReadLength] = {};
    ASSERT_EQ(reader.Read(later, kReadLength), kReadLength);
    EXPECT_EQ(std::memcmp(early, bytes.data(), kReadLength), 0);
    EXPECT_EQ(std::memcmp(later, bytes.data(), kReadLength), 0);

    EXPECT_TRUE(idle.AllocDynamicMemory());
    EXPECT_TRUE(file->HasBlockMemory());
    idle.SetPos(kBlock);
    unsigned char again[kReadLength] = {};
    ASSERT_EQ(idle.Read(again, kReadLength), kReadLength);
    EXPECT_EQ(std::memcmp(again, bytes.data() + kBlock, kReadLength), 0);
    reader.Close();
    idle.Close();
}

} // namespace

} // namespace STFileBlockMemoryTest_cpp
