/*
 * Ties a HUD object to a game object by name hash: Load reads the hash, ResolveCRC turns it into a
 * handle and marks the object for the HUD, and GetGameObj looks that handle up again on each call.
 * The parameter blocks are held here and go back to their manager on reload and destruction.
 */
#include "Engine/Hud/HUD3DObjBC.h"

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Hud/HUDMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

HUD3DObjBC::~HUD3DObjBC()
{
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlocks);
}

// A record too short for the name keeps none.
void HUD3DObjBC::Load(LDChunk& chunk, BUStream& stream)
{
    if (RZFits(chunk, stream, 1, 4))
        muiObjectCRC = stream.ReadInt32();
    chunk.Close(stream);
}

void HUD3DObjBC::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlocks);
    // Load takes this member as its target, so it must not still hold the released blocks.
    mpParamBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlocks);
}

unsigned HUD3DObjBC::GetPackage() const
{
    // The shift binds before the mask: handle 0x00030005 gives package 3.
    return mhHandle >> HUDMgrBC::kPackageShift & HUDMgrBC::kPackageMask;
}

void HUD3DObjBC::ResolveCRC()
{
    if (muiObjectCRC == kNoObjectCRC || gpGameObjMgrPtr == nullptr)
        return;
    mhObject = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_3DOBJ, muiObjectCRC, false);
    if (GOGameObj* object = GetGameObj())
        object->AddFlagsRecursive(kObjFlagHUD, false);
}

GOGameObj* HUD3DObjBC::GetGameObj() const
{
    if (mhObject == kNoGameObjHandle || gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(mhObject, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

void HUD3DObjBC::ActivateHierarchy(GOGameObj* object, bool shown)
{
    if (object == nullptr)
        return;
    if (shown)
        object->AddFlagsRecursive(kObjFlagShown, true);
    else
        object->RemoveFlagsRecursive(kObjFlagShown, true);
}
