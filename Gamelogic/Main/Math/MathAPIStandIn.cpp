#include "Gamelogic/Main/Math/MathAPIStandIn.h"

#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOCameraBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {

constexpr float kfNoCamera = -1.0f;

GOGameObj* Resolve(GameObjHandle handle, GetObjParams* query)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, query, nullptr, GAMEOBJ_ALL, false, false);
}

void WriteFrame(const BUMatrix* frame, BUVector3* right, BUVector3* up, BUVector3* at, BUVector3* position)
{
    BUMatrix identity;
    identity.SetIdentity();
    const BUMatrix& source = frame != nullptr ? *frame : identity;
    BUVector3* outputs[4] = {right, up, at, position};
    for (int row = 0; row < 4; ++row) {
        if (outputs[row] != nullptr)
            *outputs[row] = source.GetRow(row);
    }
}

GOCameraBC* ResolveCamera(GameObjHandle camera, GetObjParams* query)
{
    GOGameObj* object = Resolve(camera, query);
    return object != nullptr && object->type == GAMEOBJ_CAMERA ? static_cast<GOCameraBC*>(object) : nullptr;
}

} // namespace

void MathAPIStandIn::GameObjGetPos(GameObjHandle object, GetObjParams* query, BUVector3* right, BUVector3* up,
                                   BUVector3* at, BUVector3* position)
{
    const GOGameObj* found = Resolve(object, query);
    WriteFrame(found != nullptr ? &found->worldMatrix : nullptr, right, up, at, position);
}

void MathAPIStandIn::BoneGetWorldPos(GameObjHandle object, GetObjParams* query, unsigned int bone, BUVector3* right,
                                     BUVector3* up, BUVector3* at, BUVector3* position)
{
    const GOGameObj* found = Resolve(object, query);
    BUMatrix boneMatrix;
    const GO3dObjBC* model = GO3dObjBC::Of(found);
    const bool hasBone = model != nullptr && model->GetBoneWorldMat(bone, boneMatrix);
    WriteFrame(hasBone ? &boneMatrix : nullptr, right, up, at, position);
}

float MathAPIStandIn::CameraGetFOVAngle(GameObjHandle camera, GetObjParams* query)
{
    const GOCameraBC* found = ResolveCamera(camera, query);
    return found != nullptr ? found->fovAngle : kfNoCamera;
}

float MathAPIStandIn::CameraGetAspectRatio(GameObjHandle camera, GetObjParams* query)
{
    const GOCameraBC* found = ResolveCamera(camera, query);
    return found != nullptr ? found->GetAspectRatio() : kfNoCamera;
}

float MathAPIStandIn::CurveGetYFromXAbs(ResourceHandle, float)
{
    return 0.0f;
}
