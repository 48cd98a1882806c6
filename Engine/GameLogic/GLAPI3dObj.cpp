#include "Engine/GameLogic/GLAPI3dObj.h"

#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

API3dObj* gpAPI3dObj = nullptr;

namespace {

// A child hangs from the bone's world matrix; a bone the parent's hierarchy
// does not have, or a child that would close a cycle, is left alone.
void AttachToBone(GOGameObj& parent, GOGameObj& child, unsigned int bone)
{
    const GO3dObjBC* model = GO3dObjBC::Of(&parent);
    BUMatrix boneMatrix;
    if (!model || !model->GetBoneWorldMat(bone, boneMatrix) || parent.IsSelfOrAncestor(&child))
        return;
    if (child.parent == &parent && child.parentBone == bone)
        return;
    if (child.parent && child.parent != &parent)
        child.LeaveParent(false);
    child.parentMatrix = nullptr;
    child.parentBone = static_cast<uint8_t>(bone);
    parent.AddGOChild(&child);
    child.UpdateFrame();
    child.Update2SoundPos(false);
}

constexpr unsigned int kNoBone = 255;
constexpr unsigned int kNoName = 0xFFFFFFFFu;

const GO3dObjBC* FirstModel(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return GO3dObjBC::Of(gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false));
}

} // namespace

void GLAPI3dObj::InitAPI() {}

unsigned int GLAPI3dObj::FindBoneIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc)
{
    if (crc == kNoName)
        return kNoBone;
    const GO3dObjBC* model = FirstModel(handle, params);
    return model != nullptr ? model->FindBoneIndexFromCRC(crc) : kNoBone;
}

void GLAPI3dObj::BoneGetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, BUVector3* right,
                                 BUVector3* up, BUVector3* at, BUVector3* position)
{
    const GO3dObjBC* model = FirstModel(handle, params);
    BUMatrix frame;
    if (model == nullptr || !model->GetBoneWorldMat(bone, frame))
        frame.SetIdentity();
    BUVector3* outputs[4] = {right, up, at, position};
    for (int row = 0; row < 4; ++row) {
        if (outputs[row] != nullptr)
            *outputs[row] = frame.GetRow(row);
    }
}

void GLAPI3dObj::BoneSetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, const BUVector3* up,
                                 const BUVector3* at, const BUVector3* position)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, [&](GOGameObj* object) {
        if (GO3dObjBC* model = GO3dObjBC::Of(object))
            model->BoneSetWorldPos(bone, up, at, position, false);
    });
}

void GLAPI3dObj::AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                          GetObjParams* childParams, unsigned int bone)
{
    GOGameObj* parentObject = gpGameObjMgrPtr->GetObj(parent, parentParams, nullptr, GAMEOBJ_3DOBJ, false, false);
    if (!parentObject)
        return;
    gpGameObjMgrPtr->ForEachObj(child, childParams, GAMEOBJ_ALL, false, [parentObject, bone](GOGameObj* object) {
        AttachToBone(*parentObject, *object, bone);
    });
}
