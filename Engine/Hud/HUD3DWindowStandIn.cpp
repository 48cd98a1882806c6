/*
 * Resolves the record's object name to a 3D object's handle, clearing the old handle first so that
 * a missing name or manager leaves none.
 */
#include "Engine/Hud/HUD3DWindowStandIn.h"

#include "Engine/GameObj/GOGameObjMgr.h"

void HUD3DWindow::ResolveCRC()
{
    mhObject = kNoGameObjHandle;
    if (mRecord.uiObjectCRC == HUD3dLoadRecordStandIn::kNone || gpGameObjMgrPtr == nullptr)
        return;
    mhObject = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_3DOBJ, mRecord.uiObjectCRC, false);
}
