#include "Engine/Streaming/STStreamMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOTask.h"

namespace {

void EmptyAndSignal(STIOBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->SetValidSize(0);
    buffer->Signal();
}

} // namespace

STStreamMgr::STStreamMgr()
{
    GECallTrace::Record("STStreamMgr::STStreamMgr");
}

STStreamMgr::~STStreamMgr()
{
    GECallTrace::Record("STStreamMgr::~STStreamMgr");
    for (STWorkerThread& worker : mWorkers)
        worker.Shutdown();
}

bool STStreamMgr::Init()
{
    GECallTrace::Record("STStreamMgr::Init");
    STIOTask::StaticInit();
    STFile::StaticInit();
    STStreamMgrImp::Init();
    return true;
}

// Plain files leave the open-file list with their last reference and
// nothing is cached in the background, so no file waits here for tidying.
void STStreamMgr::Update()
{
    GECallTrace::Record("STStreamMgr::Update");
}

void STStreamMgr::Quit()
{
    GECallTrace::Record("STStreamMgr::Quit");
    STStreamMgrImp::Quit();
}

void STStreamMgr::RequestFileOperation(STIOTask* task)
{
    const uint32_t worker = task->GetWorker();
    task->SetFlags(STIOTask::kFlagQueued);
    mWorkers[worker < kWorkerCount ? worker : 0].PushTask(task);
}

// A task cancelled after its block was read, before it was queued again,
// still owes its waiter the signal.
void STStreamMgr::OnTaskCompleted(STIOTask* task)
{
    const uint8_t state = task->GetState();
    if (state == STIOTask::STATE_TO_RUN) {
        RequestFileOperation(task);
        return;
    }
    if (state == STIOTask::STATE_CANCELLED) {
        OnTaskCancelled(task);
        return;
    }
    task->Release();
}

void STStreamMgr::OnTaskFailed(STIOTask* task, STIOErrors_e)
{
    EmptyAndSignal(task->GetDecompressionBuffer());
    EmptyAndSignal(task->GetTargetBuffer());
    task->Release();
}

void STStreamMgr::OnTaskCancelled(STIOTask* task)
{
    EmptyAndSignal(task->GetDecompressionBuffer());
    EmptyAndSignal(task->GetTargetBuffer());
    task->Release();
}

bool STStreamMgr::IsIdle()
{
    return mWorkers[0].IsIdle();
}
