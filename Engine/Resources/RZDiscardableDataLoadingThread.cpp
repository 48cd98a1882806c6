#include "Engine/Resources/RZDiscardableDataLoadingThread.h"

#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"

void RZDiscardableDataLoadingThread::Wake()
{
    if ((muiState.load() & kStateLanguageChange) == 0)
        return;
    GECallTrace::Record("RZDiscardableDataLoadingThread::LanguageChange");
    muiState.fetch_and(~kStateLanguageChange);
    if (gpEngineMgrPtr)
        gpEngineMgrPtr->SetLanguageSwitchDone();
}

void RZDiscardableDataLoadingThread::Stop()
{
    GECallTrace::Record("RZDiscardableDataLoadingThread::Stop");
}
