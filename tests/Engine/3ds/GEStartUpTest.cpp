#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "host/host.h"

extern "C" void nninitStartUp();

namespace GEStartUpTest_cpp {

namespace {

// The hook installs the engine's manager for the rest of the process, so
// it runs in a child process that reports what it found by its exit code.
int RunStartUpAndCheck()
{
    host::Config().appMemMiB = 64;
    nninitStartUp();
    const uintptr_t heap = nn::os::GetHeapAddress();
    const uintptr_t device = nn::os::GetDeviceMemoryAddress();
    if (gpMemoryMgr == nullptr || reinterpret_cast<uintptr_t>(gpMemoryMgr) != heap)
        return 1;
    if (nn::os::GetDeviceMemorySize() != 0x2000000 || nn::os::GetHeapSize() != 32u * 1024 * 1024)
        return 2;
    if (guiDeviceMemoryBaseAddress != device || guiDeviceMemoryEndAddress != device + 0x2000000 ||
        guiDeviceMemoryPhysicalAddress != device)
        return 3;
    const MMHeapBC* heap0 = gpMemoryMgr->GetHeap(MEMHEAP_MAIN);
    const MMHeapBC* heap1 = gpMemoryMgr->GetHeap(MEMHEAP_SMALL);
    const MMHeapBC* heap2 = gpMemoryMgr->GetHeap(MEMHEAP_DEVICE);
    const MMHeapBC* heap4 = gpMemoryMgr->GetHeap(MEMHEAP_DEVICE_FRONT);
    if (heap0 == nullptr || heap1 == nullptr || heap2 == nullptr || heap4 == nullptr)
        return 4;
    if (gpMemoryMgr->GetHeap(MEMHEAP_NONE) != nullptr || gpMemoryMgr->GetHeap(MEMHEAP_FAIL) != nullptr)
        return 5;
    if (heap1->GetBase() + heap1->GetSize() != heap0->GetBase() ||
        heap0->GetBase() + heap0->GetSize() != reinterpret_cast<uint8_t*>(heap + 32u * 1024 * 1024))
        return 6;
    if (heap4->GetBase() != reinterpret_cast<uint8_t*>(device) || heap2->GetSize() != 0x2000000 - 0xE0000)
        return 7;
    // From now on the engine's operators allocate from the heaps.
    int* p = new int(5);
    const bool routed = gpMemoryMgr->Owns(p);
    delete p;
    return routed ? 0 : 8;
}

TEST(GEStartUpTest, LaysOutMemoryAndInstallsTheManager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(RunStartUpAndCheck()), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace GEStartUpTest_cpp
