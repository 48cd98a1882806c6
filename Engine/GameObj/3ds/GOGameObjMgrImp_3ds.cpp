#include "Engine/GameObj/3ds/GOGameObjMgrImp.h"

#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOPackageStandIn.h"
#include "Engine/Package/PKPackage.h"

// Stand-in: auto-deactivation, the animation passes around the 3D objects
// and the 3D post-passes arrive with auto-deactivation and 3D objects; the
// types other than plain objects have no update of their own yet.
void GOGameObjMgrImp::Update(float step)
{
    gpEngineMgrPtr->SetEngineState(ENGINE_STATE_GAMEOBJ);
    GECallTrace::Record("GOGameObjMgr::Update");
    static constexpr GameObjectTypes_e kOrder[] = {GAMEOBJ_3DOBJ, GAMEOBJ_EMITTER, GAMEOBJ_LIGHT, GAMEOBJ_CAMERA,
                                                   GAMEOBJ_BASE,  GAMEOBJ_ZONE,    GAMEOBJ_SPLINE, GAMEOBJ_GRAPH};
    for (GameObjectTypes_e type : kOrder)
        UpdateRegistered(type, step);
    gpEngineMgrPtr->SetEngineState(ENGINE_STATE_REQUESTS);
    ProcessActivationRequests();
    ProcessKillRequests(false);
}

// The next object is read before the current one is updated, so an update
// may unregister its own object. A package's time scale is looked up once
// per run of objects of that package.
void GOGameObjMgrImp::UpdateRegistered(GameObjectTypes_e type, float step)
{
    constexpr uint32_t kSkipped = GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused | GOGameObj::kFlagKilled;
    const float engineTimeScale = gpEngineMgrPtr->GetTimeScale();
    unsigned packageIndex = GOPackageStandIn::kNoIndex;
    float packageTimeScale = 1.0f;
    GOGameObj* object = GetFirstActiveObj(type);
    while (object) {
        GOGameObj* next = object->activeNext;
        if (!(object->flags & kSkipped)) {
            if (object->packageIndex != packageIndex) {
                packageIndex = object->packageIndex;
                const PKPackage* package = GOPackageStandIn::GetPackage(packageIndex);
                packageTimeScale = package ? package->mfTimeScale : 1.0f;
            }
            object->Update(object->AdjustDeltaT(step, engineTimeScale, packageTimeScale));
        }
        object = next;
    }
}

// Stand-in: 3D objects animated around the physics step arrive with 3D objects.
void GOGameObjMgrImp::UpdatePrePhysicAnim(float)
{
    GECallTrace::Record("GOGameObjMgr::UpdatePrePhysicAnim");
}

// Stand-in: see UpdatePrePhysicAnim.
void GOGameObjMgrImp::UpdatePostPhysicAnim(float)
{
    GECallTrace::Record("GOGameObjMgr::UpdatePostPhysicAnim");
}

// Stand-in: zones waiting for registration arrive with zones.
void GOGameObjMgrImp::ProcessZonePendingRegister()
{
    GECallTrace::Record("GOGameObjMgr::ProcessZonePendingRegister");
}
