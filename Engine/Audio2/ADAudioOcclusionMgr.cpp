#include "Engine/Audio2/ADAudioOcclusionMgr.h"

#include "Engine/Audio2/ADOcclusionMapBC.h"
#include "Engine/GECallTrace.h"

ADAudioOcclusionMgr::ADAudioOcclusionMgr()
{
    GECallTrace::Record("ADAudioOcclusionMgr::ADAudioOcclusionMgr");
}

void ADAudioOcclusionMgr::AddMap(ADOcclusionMapBC* map)
{
    for (const ADOcclusionMapBC* listed = mpFirstMap; listed != nullptr; listed = listed->mpNext) {
        if (listed == map)
            return;
    }
    map->mpNext = mpFirstMap;
    mpFirstMap = map;
}

void ADAudioOcclusionMgr::RemoveMap(ADOcclusionMapBC* map)
{
    for (ADOcclusionMapBC** link = &mpFirstMap; *link != nullptr; link = &(*link)->mpNext) {
        if (*link == map) {
            *link = map->mpNext;
            map->mpNext = nullptr;
            return;
        }
    }
}
