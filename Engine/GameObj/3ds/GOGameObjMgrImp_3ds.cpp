#include "Engine/GameObj/3ds/GOGameObjMgrImp.h"

#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOGameObj.h"

// Stand-in: the plain per-type walk. Auto-deactivation, 3D objects and
// their animation passes, package time scales and the other object types'
// own updates arrive with the frame update.
void GOGameObjMgrImp::Update(float step)
{
    gpEngineMgrPtr->SetEngineState(ENGINE_STATE_GAMEOBJ);
    GECallTrace::Record("GOGameObjMgr::Update");
    for (unsigned list = 0; list < kTypeCount; ++list)
        UpdateRegistered(static_cast<GameObjectTypes_e>(GAMEOBJ_BASE + list), step);
    gpEngineMgrPtr->SetEngineState(ENGINE_STATE_REQUESTS);
    ProcessActivationRequests();
    ProcessKillRequests(false);
}

// The next object is read before the current one is updated, so an update
// may unregister its own object.
void GOGameObjMgrImp::UpdateRegistered(GameObjectTypes_e type, float step)
{
    constexpr uint32_t kSkipped = GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused | GOGameObj::kFlagKilled;
    const float engineTimeScale = gpEngineMgrPtr->GetTimeScale();
    GOGameObj* object = GetFirstActiveObj(type);
    while (object) {
        GOGameObj* next = object->activeNext;
        if (!(object->flags & kSkipped))
            object->Update(object->AdjustDeltaT(step, engineTimeScale, 1.0f));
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
