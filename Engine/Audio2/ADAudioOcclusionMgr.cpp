#include "Engine/Audio2/ADAudioOcclusionMgr.h"

#include "Engine/GECallTrace.h"

ADAudioOcclusionMgr::ADAudioOcclusionMgr()
{
    GECallTrace::Record("ADAudioOcclusionMgr::ADAudioOcclusionMgr");
}
