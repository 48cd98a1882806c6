#include "Engine/GameObj/GO3dObjBC.h"

#include "Engine/GameObj/GO3dObjSourceInfo.h"

void GO3dObjBC::Update(float dt)
{
    GOGameObj::Update(dt);
}

void GO3dObjBC::UpdateInstance()
{
    UpdateChildFrames();
    flags &= ~kFlagHeld;
}

void GO3dObjBC::UpdateStatic()
{
    UpdateChildFrames();
    flags &= ~kFlagHeld;
}

ANAnimationHandler* GO3dObjBC::GetAnimHandlerInstancePtr() const
{
    return sourceInfo ? sourceInfo->animHandler : nullptr;
}

void GO3dObjBC::UpdateChildFrames()
{
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->UpdateFrame();
}
