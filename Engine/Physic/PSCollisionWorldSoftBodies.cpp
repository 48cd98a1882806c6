// The soft bodies' share of a physics frame: which of the soft-body
// manager's soft bodies are stepped, every step or once a frame, and what
// they do in each stage.
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBMesh.h"
#include "Engine/Physic/SBSoftBodyMgr.h"

namespace {

// Simulated without an owner, with a live owner whose own body does not let
// soft bodies pass, or with an owner posed by an animated skeleton.
bool SoftBodyJoinsFrame(const PSSoftBody& body)
{
    const GOGameObj* owner = body.GetOwner();
    if (owner == nullptr)
        return true;
    const PSRigidBodyGO* own = owner->physicBody;
    // A live owner is not enough when its own body carries the excluded flag. Such a soft body,
    // like one whose owner is not live, can still join through the skeleton test below.
    if (PSCollisionWorld::OwnerIsLive(*owner) &&
        (own == nullptr || !(own->GetEntityFlags() & PSCollidable::kEntityExcluded)))
        return true;
    const GO3dObjBC* object = GO3dObjBC::Of(owner);
    return object != nullptr && object->HasAnimatedHierarchy();
}

void SyncMesh(PSSoftBody& body)
{
    if (body.GetType() == SB_SPRINGSYSTEM_MESH)
        static_cast<SBMesh&>(body).SynchParticlePositionFromGO(true);
}

} // namespace

void PSCollisionWorld::GatherSoftBodies()
{
    BUScopedLock lock(mSoftBodyLock);
    // Both lists are emptied before the early return, so a paused frame leaves nothing for the
    // later stages to loop over.
    mActiveSoftBodies.SetCount(0);
    mQuickSoftBodies.SetCount(0);
    if ((muiPhysicFlags & kFlagPause) || gpSoftBodyMgrPtr == nullptr)
        return;
    for (unsigned i = 0; i < gpSoftBodyMgrPtr->GetLiveCount(); ++i) {
        PSSoftBody* body = SBSoftBodyMgr::GetSoftBody(gpSoftBodyMgrPtr->GetLiveHandle(i));
        if (body == nullptr)
            continue;
        // Done before the join test, so a soft body left out of the frame doesn't keep a solver
        // body id from an earlier one.
        body->SetSolverBodyId(PSBody::kNoSolverBody);
        if (!SoftBodyJoinsFrame(*body)) {
            body->ResetCollisions();
            continue;
        }
        // A gathered body goes into exactly one list. The quick list is handled by
        // UpdateSoftBodyQuick alone, outside the pre-collision, environment and post-collision
        // stages.
        PSArrayAppend((body->muiSoftFlags & PSSoftBody::kSoftFlagOncePerFrame) ? mQuickSoftBodies : mActiveSoftBodies,
                      body);
    }
}

void PSCollisionWorld::PreCollisionSoftBodies(float step)
{
    if (muiPhysicFlags & kFlagPause)
        return;
    const unsigned frameCount = mFrameCollidables.GetCount();
    for (unsigned j = 0; j < mActiveSoftBodies.GetCount(); ++j) {
        PSSoftBody& body = *mActiveSoftBodies[j];
        body.ResetCollisions();
        // Soft bodies are numbered after the rigid ones: with 10 frame collidables, the third
        // active soft body (j = 2) gets tag 12. The numbering depends on the order of both lists,
        // so neither may be reordered while the tags are in use.
        body.SetIslandTag(static_cast<uint16_t>((frameCount + j) & PSCollidable::kNoIslandTag));
        body.SetSolverBodyId(PSBody::kNoSolverBody);
        // An inactive body still gets its contacts cleared and a tag; only the motion prediction
        // is skipped.
        if (body.IsActive())
            body.PredictMotion(step, mfTimeScale);
    }
}

void PSCollisionWorld::SoftBodyEnvCollision()
{
    if (mpNarrowPhase == nullptr)
        return;
    for (unsigned j = 0; j < mActiveSoftBodies.GetCount(); ++j) {
        PSSoftBody* body = mActiveSoftBodies[j];
        const uint8_t state = body->GetActivationState();
        if (state != PSBody::kStateSleeping && state != PSBody::kStateOutside)
            mpNarrowPhase->ComputeSBEnvCollision(&body, 1);
    }
}

void PSCollisionWorld::PostCollisionSoftBodies(float step)
{
    if (muiPhysicFlags & kFlagPause)
        return;
    for (unsigned j = 0; j < mActiveSoftBodies.GetCount(); ++j) {
        PSSoftBody& body = *mActiveSoftBodies[j];
        // Comes before the activity test, so a mesh at rest still follows its game object.
        SyncMesh(body);
        if (!body.IsActive())
            continue;
        // An inactive owner holds back only the constraint solve; the activation state below is
        // still updated.
        if (body.GetOwner() == nullptr || body.GetOwner()->IsActive())
            body.SolveConstraints();
        body.UpdateActivationState(step, mfTimeScale);
    }
}

// Against the bodies of the owner and of its ancestors, brought to their
// objects' current matrices.
void PSCollisionWorld::UpdateSoftBodyQuick(float dt)
{
    const float timeScale = mfTimeScale;
    for (unsigned j = 0; j < mQuickSoftBodies.GetCount(); ++j) {
        PSSoftBody& body = *mQuickSoftBodies[j];
        body.ResetCollisions();
        // The division undoes the time scale, which PredictMotion receives separately. With dt
        // 0.01 and a scale of 0.5 it gets 0.02 and 0.5, whose product is dt again.
        body.PredictMotion(dt / timeScale, timeScale);
        for (GOGameObj* object = body.GetOwner(); object != nullptr; object = object->parent) {
            PSRigidBodyGO* rigid = object->physicBody;
            if (rigid == nullptr)
                continue;
            if (rigid->mpColModel != nullptr) {
                // The world matrix is used as it is unless the object has a parent matrix, in
                // which case the product of the two replaces it.
                BUMatrix placed = object->worldMatrix;
                if (object->parentMatrix != nullptr)
                    object->worldMatrix.Multiply(placed, *object->parentMatrix);
                // The model's data must be placed before CheckRigidCollision, or the soft body
                // would be tested against the pose of an earlier update.
                rigid->mpColModel->PreCalcData(&placed);
            }
            body.CheckRigidCollision(rigid);
            rigid->muiPhysicFlags &= ~PSRigidBody::kPhysicPrimsOutOfDate;
        }
        // The environment is tested once, after the whole owner chain, so the solve below works
        // with the contacts of both.
        body.CheckEnvCollision();
        if (body.GetOwner() != nullptr)
            SyncMesh(body);
        body.SolveConstraints();
    }
}

// Draws the lists as they were last gathered. No lock is taken here, so this must not overlap a
// rebuild.
void PSCollisionWorld::DrawSoftBodies()
{
    for (unsigned j = 0; j < mActiveSoftBodies.GetCount(); ++j)
        mActiveSoftBodies[j]->DrawSystem();
    for (unsigned j = 0; j < mQuickSoftBodies.GetCount(); ++j)
        mQuickSoftBodies[j]->DrawSystem();
}
