#include "Engine/GameObj/GOZone.h"

#include "Engine/GameObj/GOGameObjMgr.h"

BUPool<GOZone, 16> GOZone::sPool;

void GOZone::Register()
{
    GOGameObj::Register();
    if (zoneFlags & kZoneFlagPendingRegister)
        return;
    zoneFlags |= kZoneFlagPendingRegister;
    gpGameObjMgrPtr->AddPendingZoneToRegister(GetHandle());
}

void GOZone::Unregister(bool arg)
{
    GOGameObj::Unregister(arg);
    zoneFlags &= ~kZoneFlagPendingRegister;
}
