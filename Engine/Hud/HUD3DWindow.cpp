/*
 * Holds a name hash until the objects exist: SetWndLoadParams stores it, ResolveCRC uses it once,
 * and a plain SetWndParams cancels it.
 */
#include "Engine/Hud/HUD3DWindow.h"

#include "Engine/GameObj/GOGameObjMgr.h"

bool HUD3DWindow::SetWndParams(const HUD3dWndParam* params)
{
    if (params == nullptr)
        return false;
    muiPendingCRC = HUD3dWndLoadParam::kNoName;
    return HUD3DWindowImp::SetWndParams(params);
}

bool HUD3DWindow::SetWndLoadParams(const HUD3dWndLoadParam* params)
{
    if (!SetWndParams(params))
        return false;
    // Stored last, because the SetWndParams call above clears the pending name.
    muiPendingCRC = params->uiObjectCRC;
    return true;
}

void HUD3DWindow::ResolveCRC()
{
    const uint32_t name = muiPendingCRC;
    muiPendingCRC = HUD3dWndLoadParam::kNoName;
    if (name == HUD3dWndLoadParam::kNoName || gpGameObjMgrPtr == nullptr)
        return;
    const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, name, false);
    if (handle != kNoGameObjHandle)
        SetObj(handle, nullptr);
}
