#include "Engine/Audio2/ADAudioBankMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Streaming/STStreamMgr.h"

ADAudioBankMgr::ADAudioBankMgr()
{
    GECallTrace::Record("ADAudioBankMgr::ADAudioBankMgr");
}

ADAudioBankMgr::~ADAudioBankMgr()
{
    GECallTrace::Record("ADAudioBankMgr::~ADAudioBankMgr");
}

void ADAudioBankMgr::StartStreamingSamplesParsing()
{
    GECallTrace::Record("ADAudioBankMgr::StartStreamingSamplesParsing");
    // Header parsed (0x4) and parser thread finished (0x10) together:
    // package loads and the streaming worker wait for both.
    if (gpStreamMgrPtr)
        gpStreamMgrPtr->SetStateFlags(STStreamMgr::kStateStreamsParsed | STStreamMgr::kStateStreamsThreadDone);
}

void ADAudioBankMgr::UpdateActiveLanguage()
{
    GECallTrace::Record("ADAudioBankMgr::UpdateActiveLanguage");
}

const unsigned* ADAudioBankMgr::GetAudioSamplesListFromState(unsigned, unsigned& count) const
{
    count = 0;
    return nullptr;
}
