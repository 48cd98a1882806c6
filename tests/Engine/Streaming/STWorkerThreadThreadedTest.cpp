/*
 * Races a cancel against a read queued on the stream manager and checks that the thread waiting on
 * the buffer is released whichever side wins. An open task has to finish first; eight rounds then
 * each queue one whole-file read, cancel it at once and wait.
 */
#include "Engine/Streaming/STWorkerThread.h"

#include <gtest/gtest.h>

#include "Engine/Streaming/STIOBuffer.h"
#include "STIOTestFixture.h"

namespace STWorkerThreadThreadedTest_cpp {

namespace {

constexpr uint32_t kBlock = 0x20000;
constexpr uint32_t kFileSize = 0x400000;

using STWorkerThreadThreadedTest = STIOThreadedTest;

TEST_F(STWorkerThreadThreadedTest, ACancelWhileAReadIsInFlightLeavesNoWaiterBlocked)
{
    Mount({{"Data/F.pak", Pattern(kFileSize)}});
    STFile* file = Mgr().RequestFileAccess("L:/F.pak", 0x01, 0, 0, nullptr, 0, 0);
    STIOBuffer* opened = new STIOBuffer(kBlock);
    opened->ClearEvent();
    Mgr().RequestFileOperation(new STIOTask(file, 40, STIOTask::TYPE_OPEN, opened, 0x01));
    opened->Wait();
    ASSERT_TRUE(file->IsOpened());

    for (int round = 0; round < 8; ++round) {
        STIOBuffer* buffer = new STIOBuffer(kBlock);
        buffer->ClearEvent();
        STIOTask* task = new STIOTask(file, 40, STIOTask::TYPE_READ, buffer, 0);
        // This reference keeps the task alive for GetState() after the wait; the Release() below
        // gives it back.
        task->AddRef();
        AlignedBytes dst(kFileSize, 1);
        task->SetFinalTargetBuffer(dst.data(), kFileSize);
        Mgr().RequestFileOperation(task);
        task->Cancel();
        buffer->Wait();
        const uint8_t state = task->GetState();
        // Both end states are legal, since the cancel may come too late.
        EXPECT_TRUE(state == STIOTask::STATE_CANCELLED || state == STIOTask::STATE_DONE) << int(state);
        task->Release();
        buffer->Release();
    }
    opened->Release();
    Mgr().UnregisterFileAccess(file);
}

} // namespace

} // namespace STWorkerThreadThreadedTest_cpp
