#include "Engine/Audio2/ADAudio2Mgr.h"

#include "Engine/GECallTrace.h"

unsigned ADAudio2Mgr::smuiStandInLingeringSounds = 0;

ADAudio2Mgr::ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::ADAudio2Mgr");
}

ADAudio2Mgr::~ADAudio2Mgr()
{
    GECallTrace::Record("ADAudio2Mgr::~ADAudio2Mgr");
}

bool ADAudio2Mgr::Init()
{
    GECallTrace::Record("ADAudio2Mgr::Init");
    mbInitialised = true;
    return true;
}

void ADAudio2Mgr::Update(float)
{
    GECallTrace::Record("ADAudio2Mgr::Update");
}

void ADAudio2Mgr::Terminate()
{
    GECallTrace::Record("ADAudio2Mgr::Terminate");
    mbInitialised = false;
}

void ADAudio2Mgr::KillAllSounds()
{
    GECallTrace::Record("ADAudio2Mgr::KillAllSounds");
    muiSounds = smuiStandInLingeringSounds;
}

bool ADAudio2Mgr::HaveSounds() const
{
    return muiSounds != 0;
}

void ADAudio2Mgr::UpdateEndingProcess()
{
    GECallTrace::Record("ADAudio2Mgr::UpdateEndingProcess");
    if (muiSounds != 0)
        --muiSounds;
}
