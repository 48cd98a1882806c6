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

} // namespace

void GLAPI3dObj::InitAPI() {}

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
