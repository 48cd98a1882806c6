/*
 * Gives game code access to soft bodies by handle: creating and destroying them, reading and
 * writing their particles, and changing their collision, wind and activation settings. Slots turn
 * the handle into a PSSoftBody through Resolve, or into a single particle through ResolveParticle,
 * and do nothing or return a default when that gives null. Creating and destroying go through
 * gpSoftBodyMgrPtr, and pausing sets a flag on the physics manager. Dynamic meshes start from a
 * game object instead, whose model must first pass CanHoldDynamicMesh. InitAPI connects all of
 * this to the table.
 */
#include "Engine/GameLogic/GLAPISoftBody.h"

#include <cfloat>
#include <cmath>

#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBMesh.h"
#include "Engine/Physic/SBSoftBodyMgr.h"
#include "Engine/Physic/SBSpringParticleInfo.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Engine/Resources/RZGeometry.h"

// Null until it is assigned; InitAPI fills mAPI and leaves this pointer alone.
APISoftBody* gpAPISoftBody = nullptr;

namespace {

// What DrawSoftBody answers when it draws nothing.
constexpr int32_t kNoWebStrip = -1;
// A particle of this mass (or 0) is fixed.
constexpr float kFixedParticleMass = FLT_MAX;

// Run again on each call, so no slot keeps a body pointer between calls and a handle that no
// longer resolves is noticed at its next use.
PSSoftBody* Resolve(SoftBodyHandle handle)
{
    return SBSoftBodyMgr::GetSoftBody(handle);
}

// The particle of a live soft body, or null for a bad handle or an index
// past the count.
SBSpringParticle* ResolveParticle(SoftBodyHandle handle, unsigned particle)
{
    PSSoftBody* body = Resolve(handle);
    // The body test must come first, since the count is read from the body. With 10 particles,
    // index 9 passes and 10 gives null.
    if (body == nullptr || particle >= body->GetParticleCount())
        return nullptr;
    return &body->Particle(particle);
}

// Copies position, previous position and velocity. Mass and inverse mass are not part of the info
// and stay as they are; ParticleSetMass changes those.
void WriteInfo(SBSpringParticle& particle, const SBSpringParticleInfo& info)
{
    particle.position = info.mPosition;
    particle.previous = info.mPrevious;
    particle.velocity = info.mVelocity;
}

void ReadInfo(const SBSpringParticle& particle, SBSpringParticleInfo& info)
{
    info.mPosition = particle.position;
    info.mPrevious = particle.previous;
    info.mVelocity = particle.velocity;
}

SoftBodyHandle SpringSysCreate(SBSpringSystemTypes_e type, void* params, unsigned int flags)
{
    if (gpSoftBodyMgrPtr == nullptr)
        return kNoSoftBodyHandle;
    // params is untyped, so its layout has to match the given type; nothing here can check that.
    return gpSoftBodyMgrPtr->CreateSpringSystem(type, params, flags);
}

void SpringSysDestroy(SoftBodyHandle handle)
{
    if (gpSoftBodyMgrPtr != nullptr)
        gpSoftBodyMgrPtr->DestroySpringSystem(handle);
}

void SpringSysSetParams(SoftBodyHandle handle, const SBSpringSystemParams& params)
{
    if (PSSoftBody* body = Resolve(handle))
        body->SetParams(params);
}

void SpringSysGetParams(SoftBodyHandle handle, SBSpringSystemParams& params)
{
    // For a bad handle params is left unwritten, so the caller sees its own earlier contents.
    if (const PSSoftBody* body = Resolve(handle))
        body->GetParams(params);
}

void SpringSysSetNbParticles(SoftBodyHandle handle, unsigned int count)
{
    if (PSSoftBody* body = Resolve(handle))
        body->AllocSpringParticles(count);
}

unsigned int SpringSysGetNbParticles(SoftBodyHandle handle)
{
    const PSSoftBody* body = Resolve(handle);
    return body != nullptr ? body->GetParticleCount() : 0;
}

void SpringSysSetParticlesInfo(SoftBodyHandle handle, SBSpringParticleInfo* infos)
{
    PSSoftBody* body = Resolve(handle);
    if (body == nullptr || infos == nullptr)
        return;
    // The array carries no length: infos must hold at least as many entries as
    // SpringSysGetNbParticles reports, or the loop reads past its end.
    for (unsigned i = 0; i < body->GetParticleCount(); ++i)
        WriteInfo(body->Particle(i), infos[i]);
}

void SpringSysGetParticlesInfo(SoftBodyHandle handle, SBSpringParticleInfo* infos)
{
    PSSoftBody* body = Resolve(handle);
    if (body == nullptr || infos == nullptr)
        return;
    // Writes one entry per particle, so the caller must size the array from the current count
    // beforehand.
    for (unsigned i = 0; i < body->GetParticleCount(); ++i)
        ReadInfo(body->Particle(i), infos[i]);
}

void SpringSysSetParticleInfo(SoftBodyHandle handle, unsigned int particle, const SBSpringParticleInfo* info)
{
    SBSpringParticle* target = ResolveParticle(handle, particle);
    if (target != nullptr && info != nullptr)
        WriteInfo(*target, *info);
}

void SpringSysGetParticleInfo(SoftBodyHandle handle, unsigned int particle, SBSpringParticleInfo* info)
{
    const SBSpringParticle* source = ResolveParticle(handle, particle);
    if (source != nullptr && info != nullptr)
        ReadInfo(*source, *info);
}

void ParticleApplyImpulse(SoftBodyHandle handle, unsigned int particle, const BUVector3& impulse)
{
    // The velocity changes by impulse times inverse mass: an impulse of (4, 0, 0) on a mass of 2
    // adds (2, 0, 0). A fixed particle has an inverse mass of 0 and so does not react.
    if (SBSpringParticle* target = ResolveParticle(handle, particle))
        target->velocity += impulse * target->inverseMass;
}

// 0 and the largest float fix the particle; a NaN is refused.
void ParticleSetMass(SoftBodyHandle handle, unsigned int particle, float mass)
{
    SBSpringParticle* target = ResolveParticle(handle, particle);
    // A NaN equals neither fixed value, so without this test it would reach the division and
    // spread into the velocity at the next impulse.
    if (target == nullptr || std::isnan(mass))
        return;
    // Both markers are stored as mass 0 with inverse 0, which also avoids dividing by zero. A mass
    // of 4 stores an inverse of 0.25. The two fields must change together, because
    // ParticleApplyImpulse reads the inverse and ParticleGetMass the mass.
    const bool fixed = mass == 0.0f || mass == kFixedParticleMass;
    target->mass = fixed ? 0.0f : mass;
    target->inverseMass = fixed ? 0.0f : 1.0f / mass;
}

float ParticleGetMass(SoftBodyHandle handle, unsigned int particle)
{
    const SBSpringParticle* source = ResolveParticle(handle, particle);
    // 0 stands for a fixed particle, also when it was fixed with the largest float, and equally
    // for a bad handle or index.
    return source != nullptr ? source->mass : 0.0f;
}

void ParticleAddChild(SoftBodyHandle handle, const SBParticleChildParams& params)
{
    if (PSSoftBody* body = Resolve(handle))
        body->ParticleAddChild(params);
}

void ParticleRemoveChild(SoftBodyHandle handle, const SBParticleChildParams& params)
{
    if (PSSoftBody* body = Resolve(handle))
        body->ParticleRemoveChild(params);
}

// Copies every position; with no array only the count is answered.
unsigned int GetParticlePositions(SoftBodyHandle handle, BUVector3* out)
{
    PSSoftBody* body = Resolve(handle);
    if (body == nullptr)
        return 0;
    // Allows two calls: the first with null to learn the count, the second with an array of at
    // least that many vectors.
    if (out != nullptr) {
        for (unsigned i = 0; i < body->GetParticleCount(); ++i)
            out[i] = body->Particle(i).position;
    }
    return body->GetParticleCount();
}

// The three collision words of a soft body, each set and read the same way.
using FlagWord = uint32_t PSSoftBody::*;

// The word is chosen by a pointer to member at compile time, so each instantiation is an ordinary
// function whose address fits a table slot. Bits already set are kept.
template <FlagWord kWord>
void AddFlags(SoftBodyHandle handle, unsigned int flags)
{
    if (PSSoftBody* body = Resolve(handle))
        body->*kWord |= flags;
}

// Clears the given bits and keeps the others: 0101 with 0100 removed leaves 0001. Removing a bit
// that is not set changes nothing.
template <FlagWord kWord>
void RemoveFlags(SoftBodyHandle handle, unsigned int flags)
{
    if (PSSoftBody* body = Resolve(handle))
        body->*kWord &= ~flags;
}

template <FlagWord kWord>
unsigned int GetFlags(SoftBodyHandle handle)
{
    const PSSoftBody* body = Resolve(handle);
    // A bad handle reads the same as a body with no flags set.
    return body != nullptr ? body->*kWord : 0;
}

void SpringSysUseWind(SoftBodyHandle handle, unsigned int wind)
{
    if (PSSoftBody* body = Resolve(handle))
        body->muiWind = wind;
}

void ResetDynamicMesh(SoftBodyHandle handle)
{
    PSSoftBody* body = Resolve(handle);
    // The type test is what makes the cast to SBMesh valid; for other kinds of spring system the
    // call does nothing.
    if (body != nullptr && body->GetType() == SB_SPRINGSYSTEM_MESH)
        static_cast<SBMesh*>(body)->SynchParticlePositionFromGO(false);
}

// 1 once the state is set; 0 for a bad handle or a state that is none.
uint32_t SetActivationState(SoftBodyHandle handle, PSBody::ActivationState state)
{
    PSSoftBody* body = Resolve(handle);
    // kStateOutside is the highest value accepted.
    if (body == nullptr || state > PSBody::kStateOutside)
        return 0;
    body->OverrideActivationState(state);
    return 1;
}

PSBody::ActivationState GetActivationState(SoftBodyHandle handle)
{
    const PSSoftBody* body = Resolve(handle);
    // kStateOutside is also a state that SetActivationState accepts, so this answer alone does not
    // reveal a bad handle.
    return body != nullptr ? body->mActivationState : PSBody::kStateOutside;
}

void PauseAllSoftBodies(bool paused)
{
    if (gpPhysicMgrPtr == nullptr)
        return;
    // No soft body is visited. The pause is one bit in the physics manager's flags, so the current
    // flags are read first and written back with just that bit changed. Repeating the same call
    // has no further effect.
    const uint32_t flags = gpPhysicMgrPtr->GetPhysicFlags();
    const uint32_t pause = PSCollisionWorld::kFlagPause;
    gpPhysicMgrPtr->SetPhysicFlags(paused ? flags | pause : flags & ~pause);
}

// Web strips are not drawn on this platform: no soft body gets one.
int32_t DrawSoftBody(SoftBodyHandle, ResourceHandle)
{
    return kNoWebStrip;
}

// A dynamic mesh needs the object's own model data, a geometry in the slot
// and a material of it built for soft bodies.
bool CanHoldDynamicMesh(const GO3dObj& object, unsigned geometry, unsigned mesh)
{
    const GO3dObjSourceInfo* info = object.sourceInfo;
    // The info pointer is tested before geomCount is read through it. With 2 geometries, slots 0
    // and 1 pass.
    if (object.IsInstance() || info == nullptr || geometry >= info->geomCount)
        return false;
    const RZGeometry* model = info->geomInfos[geometry].geometry;
    // mesh is an index into the geometry's materials, hence the check against the material count.
    if (model == nullptr || mesh >= model->GetMaterialCount())
        return false;
    const GRMaterial* material = model->GetMaterial(mesh);
    return material != nullptr && (material->GetFlags() & GO3dObjImp::kMaterialDynamicMesh) != 0;
}

SoftBodyHandle CreateDynamicMeshByGeom(GameObjHandle handle, GetObjParams* params, unsigned int geometry,
                                       unsigned int mesh, unsigned int springArgument)
{
    // Tested before any object is looked up, so a call from another thread ends without touching
    // game objects.
    if (!GEEngineMgr::IsOnMainThread("CreateDynamicMesh", false))
        return kNoSoftBodyHandle;
    // Takes the first 3D object that the handle and params designate; further matches get no mesh.
    GO3dObj* object = GLFirst3dObj(handle, params);
    if (object == nullptr || !CanHoldDynamicMesh(*object, geometry, mesh))
        return kNoSoftBodyHandle;
    // The argument order differs from this function's own: mesh, spring argument, then geometry.
    // Mixed-up integers would still compile, so keep the order when editing.
    const int created = object->CreateDynamicMesh(mesh, springArgument, geometry);
    PSSoftBody* body = Resolve(static_cast<SoftBodyHandle>(created));
    // A negative result has already been through Resolve, but the body is used only after all
    // three tests pass. The type test is needed for the SBMesh cast below.
    if (created < 0 || body == nullptr || body->GetType() != SB_SPRINGSYSTEM_MESH)
        return kNoSoftBodyHandle;
    body->SetOwner(object);
    // The same call that ResetDynamicMesh makes, so a later reset repeats the synchronisation done
    // at creation.
    static_cast<SBMesh*>(body)->SynchParticlePositionFromGO(false);
    return static_cast<SoftBodyHandle>(created);
}

SoftBodyHandle CreateDynamicMesh(GameObjHandle handle, GetObjParams* params, unsigned int mesh,
                                 unsigned int springArgument)
{
    // The shorter slot uses geometry 0, so an object whose source info has no geometry is refused
    // by the count check.
    return CreateDynamicMeshByGeom(handle, params, 0, mesh, springArgument);
}

} // namespace

// Nine of the slots come from the three flag templates. The object, environment and disable words
// share one type, so a wrong member in these lines would compile unnoticed; check that add, remove
// and get of a group name the same word.
void GLAPISoftBody::InitAPI()
{
    mAPI.SpringSysCreate = &SpringSysCreate;
    mAPI.SpringSysDestroy = &SpringSysDestroy;
    mAPI.SpringSysSetParams = &SpringSysSetParams;
    mAPI.SpringSysGetParams = &SpringSysGetParams;
    mAPI.SpringSysSetNbParticles = &SpringSysSetNbParticles;
    mAPI.SpringSysGetNbParticles = &SpringSysGetNbParticles;
    mAPI.SpringSysSetParticlesInfo = &SpringSysSetParticlesInfo;
    mAPI.ParticleApplyImpulse = &ParticleApplyImpulse;
    mAPI.ParticleSetMass = &ParticleSetMass;
    mAPI.ParticleGetMass = &ParticleGetMass;
    mAPI.ParticleAddChild = &ParticleAddChild;
    mAPI.ParticleRemoveChild = &ParticleRemoveChild;
    mAPI.CreateDynamicMesh = &CreateDynamicMesh;
    mAPI.GetParticlePositions = &GetParticlePositions;
    mAPI.SpringSysAddCollisionObjFlags = &AddFlags<&PSSoftBody::muiObjCollisionFlags>;
    mAPI.SpringSysRemoveCollisionObjFlags = &RemoveFlags<&PSSoftBody::muiObjCollisionFlags>;
    mAPI.SpringSysGetCollisionObjFlags = &GetFlags<&PSSoftBody::muiObjCollisionFlags>;
    mAPI.SpringSysUseWind = &SpringSysUseWind;
    mAPI.ResetDynamicMesh = &ResetDynamicMesh;
    mAPI.SpringSysGetParticlesInfo = &SpringSysGetParticlesInfo;
    mAPI.SpringSysSetParticleInfo = &SpringSysSetParticleInfo;
    mAPI.SpringSysGetParticleInfo = &SpringSysGetParticleInfo;
    mAPI.SetActivationState = &SetActivationState;
    mAPI.GetActivationState = &GetActivationState;
    mAPI.PauseAllSoftBodies = &PauseAllSoftBodies;
    mAPI.SpringSysAddCollisionEnvFlags = &AddFlags<&PSSoftBody::muiEnvCollisionFlags>;
    mAPI.SpringSysRemoveCollisionEnvFlags = &RemoveFlags<&PSSoftBody::muiEnvCollisionFlags>;
    mAPI.SpringSysGetCollisionEnvFlags = &GetFlags<&PSSoftBody::muiEnvCollisionFlags>;
    mAPI.SpringSysAddDisableCollisionFlags = &AddFlags<&PSSoftBody::muiDisableCollisionFlags>;
    mAPI.SpringSysRemoveDisableCollisionFlags = &RemoveFlags<&PSSoftBody::muiDisableCollisionFlags>;
    mAPI.SpringSysGetDisableCollisionFlags = &GetFlags<&PSSoftBody::muiDisableCollisionFlags>;
    mAPI.DrawSoftBody = &DrawSoftBody;
    mAPI.CreateDynamicMeshByGeom = &CreateDynamicMeshByGeom;
}
