/*
 * Carries a new thread through replaceable steps: the shared start function, then the thread's own
 * function, then MainThreadEntryFn by default. It also does the stack arithmetic.
 */
#include "BaseUtils/Multithread/BUThreadBC.h"

BUThreadFunc BUThreadBC::mpStaticStartFunc = BUThreadBC::DefaultThreadFn;
unsigned BUThreadBC::msuiThreadExtraStackSize = 0;

BUThreadBC::BUThreadBC()
{
    mpThreadFunc = DefaultPostStartFn;
}

int BUThreadBC::RunThread()
{
    const int result = mpStaticStartFunc(this);
    miResult.store(result, std::memory_order_release);
    return result;
}

uint32_t BUThreadBC::GetStackBufferSize(uint32_t stackSize)
{
    // Tested before adding, since the unsigned sum would wrap to a small size.
    if (stackSize > UINT32_MAX - kStackSlack)
        return 0;
    return stackSize + kStackSlack;
}

BUThreadBC::StackRegion BUThreadBC::GetStackRegion(uintptr_t buffer, uint32_t bufferSize)
{
    // Buffer 0x1234 of 20480 bytes gives start 0x2000 and size 16384; the page subtracted below
    // covers the bytes skipped here.
    const uintptr_t start = (buffer + kStackPage - 1) & ~static_cast<uintptr_t>(kStackPage - 1);
    const uint32_t size = bufferSize >= kStackPage ? (bufferSize - kStackPage) & ~(kStackPage - 1) : 0;
    return {start, size};
}

int BUThreadBC::DefaultThreadFn(BUThread* thread)
{
    return thread->GetThreadFunc()(thread);
}

int BUThreadBC::DefaultPostStartFn(BUThread* thread)
{
    return thread->MainThreadEntryFn();
}
