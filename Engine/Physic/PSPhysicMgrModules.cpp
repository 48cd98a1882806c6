// The module factory: a module of each kind with its defaults.
#include <new>

#include "Engine/Physic/PSAirGrip.h"
#include "Engine/Physic/PSBSplineMove.h"
#include "Engine/Physic/PSCamera.h"
#include "Engine/Physic/PSCollisionDamper.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSGroundGrip.h"
#include "Engine/Physic/PSMoveByAnimation.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRagdollToBasePosition.h"
#include "Engine/Physic/PSRedirector.h"
#include "Engine/Physic/PSVehicleSuspension.h"
#include "Engine/Physic/PSWave.h"

namespace {

// T must derive from PSModule for the return to convert. The non-throwing new turns a failed
// allocation into null, so SetParams runs only on a module that exists.
template <class T>
PSModule* MakeWithDefaults()
{
    T* module = new (std::nothrow) T;
    if (module != nullptr)
        module->SetParams(nullptr);
    return module;
}

}  // namespace

// Each call makes a separate module and hands back the raw pointer; nothing here stores it or
// links it into the manager, so the caller has to keep it.
PSModule* PSPhysicMgr::CreateModule(unsigned kind)
{
    switch (kind) {
    case PSMODULE_WAVE:
        return MakeWithDefaults<PSWave>();
    case PSMODULE_CAMERA:
        return MakeWithDefaults<PSCamera>();
    case PSMODULE_AIR_GRIP:
        return MakeWithDefaults<PSAirGrip>();
    case PSMODULE_MOVE_BY_ANIMATION:
        return MakeWithDefaults<PSMoveByAnimation>();
    case PSMODULE_BSPLINE_MOVE:
        return MakeWithDefaults<PSBSplineMove>();
    case PSMODULE_GROUND_GRIP:
        return MakeWithDefaults<PSGroundGrip>();
    case PSMODULE_REDIRECTOR:
        return MakeWithDefaults<PSRedirector>();
    case PSMODULE_COLLISION_DAMPER:
        return MakeWithDefaults<PSCollisionDamper>();
    case PSMODULE_FOLLOW_POSITION:
        return MakeWithDefaults<PSFollowPosition>();
    case PSMODULE_VEHICLE_SUSPENSION:
        return MakeWithDefaults<PSVehicleSuspension>();
    case PSMODULE_RAGDOLL_TO_BASE_POSITION:
        return MakeWithDefaults<PSRagdollToBasePosition>();
    // A kind without a case gives null, the same result as a failed allocation, so the return
    // value alone does not tell the two apart.
    default:
        return nullptr;
    }
}
