/*
 * Runs the start-up parse, then signals its end.
 */
#include "Engine/Audio2/ADStreamingSamplesParsingThread.h"

#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Streaming/STStreamMgr.h"

int ADStreamingSamplesParsingThread::MainThreadEntryFn()
{
    mManager.ParseStreamingSamples(ADAudioBankMgr::kStreamsPath);
    // Set last, because package loads stop waiting once they see the flag.
    if (gpStreamMgrPtr != nullptr)
        gpStreamMgrPtr->SetStateFlags(STStreamMgr::kStateStreamsThreadDone);
    return 0;
}
