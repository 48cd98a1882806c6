// Stand-in: see HUDWindowStandIn.h.
#include "Engine/Hud/HUDWindowStandIn.h"

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"

HUDWindow::~HUDWindow()
{
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlocks);
}

void HUDWindow::Load(LDChunk& chunk, BUStream& stream)
{
    chunk.Close(stream);
}

void HUDWindow::LoadRefResourceArray(LDChunk& chunk, BUStream& stream)
{
    mUsedResources.Load(chunk, stream, CM_RESOURCE_NONE, muiNameCRC);
}

void HUDWindow::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlocks);
    mpParamBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlocks);
}
