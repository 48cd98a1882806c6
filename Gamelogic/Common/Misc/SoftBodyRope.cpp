/*
 * Wraps the life of one rope in the soft-body engine: Create builds it and sets its parameters and
 * collision filters, the AttachTo overloads pin its particles, and the destructor removes it. All
 * calls go through the one handle kept here, so Create has to run before AttachTo.
 */
#include "Gamelogic/Common/Misc/SoftBodyRope.h"

#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

namespace {

// Every collision flag, cleared before the rope's own are set.
constexpr unsigned int kuiAllFlags = 0xFFFFFFFFu;

// The arguments run bone, particle, mode, but the engine's record takes mode, particle, bone; all
// are plain unsigned values, so a swap would compile unnoticed.
void AddChild(SoftBodyHandle rope, GameObjHandle object, unsigned int bone, unsigned int particle, unsigned int mode,
              const BUVector3& point)
{
    const SBParticleChildParams child = {object, nullptr, mode, particle, bone, point};
    gpAPISoftBody->ParticleAddChild(rope, child);
}

} // namespace

SoftBodyRope::~SoftBodyRope()
{
    Destroy();
}

void SoftBodyRope::Destroy()
{
    if (mhSoftBody == kNoSoftBodyHandle)
        return;
    gpAPISoftBody->SpringSysDestroy(mhSoftBody);
    // Resetting the handle makes a second Destroy, such as the destructor's, do nothing.
    mhSoftBody = kNoSoftBodyHandle;
}

void SoftBodyRope::Create(SBRopeParams& rope, unsigned int count, SBSpringSystemParams* params, unsigned int envFlags,
                          unsigned int objFlags)
{
    // A rope made twice would otherwise leak the first spring system.
    Destroy();
    mhSoftBody = gpAPISoftBody->SpringSysCreate(SB_SPRINGSYSTEM_ROPE, &rope, count);
    if (params != nullptr)
        gpAPISoftBody->SpringSysSetParams(mhSoftBody, *params);
    // Adding flags alone would leave the system's earlier ones in force, so both filters are
    // emptied first and end up holding just the arguments.
    gpAPISoftBody->SpringSysRemoveCollisionObjFlags(mhSoftBody, kuiAllFlags);
    gpAPISoftBody->SpringSysRemoveCollisionEnvFlags(mhSoftBody, kuiAllFlags);
    gpAPISoftBody->SpringSysAddCollisionObjFlags(mhSoftBody, objFlags);
    gpAPISoftBody->SpringSysAddCollisionEnvFlags(mhSoftBody, envFlags);
}

void SoftBodyRope::AttachTo(GameObjHandle object, unsigned int bone, unsigned int particle, unsigned int mode)
{
    AddChild(mhSoftBody, object, bone, particle, mode, BUVector3(0.0f, 0.0f, 0.0f));
}

void SoftBodyRope::AttachTo(PositionHelper& where, unsigned int particle, unsigned int mode)
{
    // With an object the anchor point is that object's or bone's origin, hence the zero vector;
    // without one the point is the helper's position, read once here.
    if (where.GetObjHandle() != GOGameObj::kNoHandle) {
        AddChild(mhSoftBody, where.GetObjHandle(), where.GetBone(), particle, mode, BUVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    AddChild(mhSoftBody, GOGameObj::kNoHandle, PositionHelper::kuiNoBone, particle, mode, where.GetPos());
}
