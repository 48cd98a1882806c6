/*
 * Checks the heap and device memory regions, which are mapped at fixed addresses and share one
 * application memory budget of 128 MiB. The tests set region sizes, then compare the reported
 * addresses and sizes and touch the mapped bytes directly. Failed requests must leave the earlier
 * sizes as they were. The fixture at the end has the regions mapped at start-up instead of by the
 * test.
 */
#include <sys/mman.h>

#include <cstring>

#include <gtest/gtest.h>

#include "nn/os.h"
#include "support/HostTest.h"

namespace MemoryTest_cpp {

namespace {

constexpr size_t kMiB = 1024 * 1024;

class MemoryTest : public HostTest {};

uint8_t* At(uintptr_t address)
{
    return reinterpret_cast<uint8_t*>(address);
}

TEST_F(MemoryTest, StartUpLayoutMapsAtTheFixedAddresses)
{
    ASSERT_EQ(nn::os::GetAppMemorySize(), 128 * kMiB);
    EXPECT_EQ(nn::os::GetUsingMemorySize(), 0u);
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsSuccess());
    ASSERT_TRUE(nn::os::SetHeapSize(nn::os::GetAppMemorySize() - 32 * kMiB).IsSuccess());

    EXPECT_EQ(nn::os::GetHeapAddress(), 0x10000000u);
    EXPECT_EQ(nn::os::GetHeapSize(), 96 * kMiB);
    EXPECT_EQ(nn::os::GetDeviceMemoryAddress(), 0x20000000u);
    EXPECT_EQ(nn::os::GetDeviceMemorySize(), 32 * kMiB);

    // The last mapped byte, 0x21FFFFFF; writing to both ends of a region faults if its mapping is
    // too short.
    const uintptr_t deviceLast = 0x20000000u + 32 * kMiB - 1;
    EXPECT_EQ(nn::os::ConvertToPhysicalAddress(deviceLast), deviceLast);
    EXPECT_EQ(nn::os::ConvertToPhysicalAddress(0x10000000u), 0x10000000u);
    At(0x10000000u)[0] = 1;
    At(0x10000000u + 96 * kMiB - 1)[0] = 2;
    At(deviceLast)[0] = 3;
    EXPECT_EQ(At(deviceLast)[0], 3);
}

TEST_F(MemoryTest, AddressesOutsideTheRegionsHaveNoPhysicalAddress)
{
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsSuccess());
    int local = 0;
    EXPECT_EQ(nn::os::ConvertToPhysicalAddress(reinterpret_cast<uintptr_t>(&local)), 0u);
    // One past the last device byte, so the end of the region is exclusive.
    EXPECT_EQ(nn::os::ConvertToPhysicalAddress(0x20000000u + 32 * kMiB), 0u);
    // The heap has no size in this test, so even its base address has no physical address.
    EXPECT_EQ(nn::os::ConvertToPhysicalAddress(0x10000000u), 0u);
}

TEST_F(MemoryTest, SizeZeroUnmapsAndTheRegionCanBeMappedAgain)
{
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsSuccess());
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(0).IsSuccess());
    EXPECT_EQ(nn::os::GetDeviceMemoryAddress(), 0u);
    EXPECT_EQ(nn::os::GetDeviceMemorySize(), 0u);
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsSuccess());
    EXPECT_EQ(At(0x20000000u)[0], 0);
}

TEST_F(MemoryTest, ResizingKeepsTheContentsThatStayMapped)
{
    ASSERT_TRUE(nn::os::SetHeapSize(1 * kMiB).IsSuccess());
    std::memset(At(0x10000000u), 0x5A, kMiB);
    ASSERT_TRUE(nn::os::SetHeapSize(8 * kMiB).IsSuccess());
    // The last byte of the first MiB was written before growing and must survive; the last byte of
    // the new 8 MiB must read as zero.
    EXPECT_EQ(At(0x10000000u + kMiB - 1)[0], 0x5A);
    EXPECT_EQ(At(0x10000000u + 8 * kMiB - 1)[0], 0);
    ASSERT_TRUE(nn::os::SetHeapSize(4096).IsSuccess());
    EXPECT_EQ(At(0x10000000u)[0], 0x5A);
    EXPECT_EQ(nn::os::GetHeapSize(), 4096u);
}

TEST_F(MemoryTest, SizesRoundUpToWholePages)
{
    ASSERT_TRUE(nn::os::SetHeapSize(1).IsSuccess());
    EXPECT_EQ(nn::os::GetHeapSize(), 4096u);
}

TEST_F(MemoryTest, HeapAndDeviceMemoryMayNotExceedTheApplicationMemory)
{
    ASSERT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsSuccess());
    // 32 + 96 MiB uses up the 128 MiB exactly, so a single page more must fail and leave the heap
    // at size 0.
    EXPECT_TRUE(nn::os::SetHeapSize(96 * kMiB + 4096).IsFailure());
    EXPECT_EQ(nn::os::GetHeapSize(), 0u);
    ASSERT_TRUE(nn::os::SetHeapSize(96 * kMiB).IsSuccess());
    // 33 + 96 = 129 MiB is over the budget; the refused resize keeps the 32 MiB already mapped.
    EXPECT_TRUE(nn::os::SetDeviceMemorySize(33 * kMiB).IsFailure());
    EXPECT_EQ(nn::os::GetDeviceMemorySize(), 32 * kMiB);
}

TEST_F(MemoryTest, AnOccupiedAddressIsNeverReplaced)
{
    void* wanted = reinterpret_cast<void*>(0x20000000u);
    // MAP_FIXED_NOREPLACE fails if something is already mapped there, and a kernel that does not
    // know the flag may choose another address, hence the check that the result equals the wanted
    // one.
    void* other = mmap(wanted, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(other, wanted);
    static_cast<uint8_t*>(other)[0] = 0x77;
    EXPECT_TRUE(nn::os::SetDeviceMemorySize(32 * kMiB).IsFailure());
    EXPECT_EQ(nn::os::GetDeviceMemorySize(), 0u);
    EXPECT_EQ(static_cast<uint8_t*>(other)[0], 0x77);
    // Frees the page so that a later test in this process can map device memory here.
    munmap(other, 4096);
}

class MappedMemoryTest : public HostTest {
protected:
    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }
};

// No size is set in the test body, so both values come from start-up.
TEST_F(MappedMemoryTest, TestStartUpMapsTheRegionsWhenAsked)
{
    EXPECT_EQ(nn::os::GetDeviceMemorySize(), 32 * kMiB);
    EXPECT_EQ(nn::os::GetHeapSize(), 96 * kMiB);
}

} // namespace

} // namespace MemoryTest_cpp
