// Stand-in: see HUD3DObjStandIn.h.
#include "Engine/Hud/HUD3DObjStandIn.h"

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

// Keeps a name hash and the handle it resolves to: Load reads the hash, and ResolveCRC, which must
// follow it, looks up the 3D object without touching its flags. Parameter blocks are released here
// and before each reload.
HUD3DObj::~HUD3DObj()
{
    if (gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Release(mpParamBlocks);
}

// A record too short for the name keeps none.
void HUD3DObj::Load(LDChunk& chunk, BUStream& stream)
{
    if (RZFits(chunk, stream, 1, 4))
        muiObjectCRC = stream.ReadInt32();
    chunk.Close(stream);
}

void HUD3DObj::LoadParamBlock(LDChunk& chunk, BUStream& stream)
{
    if (gpParamBlockMgrPtr == nullptr)
        return;
    gpParamBlockMgrPtr->Release(mpParamBlocks);
    mpParamBlocks = nullptr;
    gpParamBlockMgrPtr->Load(chunk, stream, false, mpParamBlocks);
}

void HUD3DObj::ResolveCRC()
{
    // Without a name or a manager the earlier handle stays.
    if (muiObjectCRC == kNoObjectCRC || gpGameObjMgrPtr == nullptr)
        return;
    mhObject = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_3DOBJ, muiObjectCRC, false);
}
