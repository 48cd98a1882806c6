// The SoftBody family of the engine API (33 slots on this platform): spring
// systems (ropes, cloth, meshes) by handle: creation, settings, particles,
// anchors, collision filters, wind, activation and dynamic meshes. A handle
// that resolves nothing, or a particle index past the count, changes nothing
// and reads the slot's default.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/SBSpringSystemTypes.h"
#include "Engine/Physic/SoftBodyHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// Sets out the table of functions through which game code reaches soft bodies. One macro lists
// each slot once with its result, name and parameters, and the table type is generated from that
// list, so list and table cannot drift apart. Three slots create a body and return a
// SoftBodyHandle; the others take that handle first, except PauseAllSoftBodies, which takes only a
// bool. The class at the end ties the table to its family name, and callers reach the slots
// through the global pointer.
struct GetObjParams;
// Forward declarations are enough here because the slots take these types only by pointer or
// reference. A slot taking one by value would still declare, but its callers and its
// implementation would need the full definition.
struct SBParticleChildParams;
struct SBSpringParticleInfo;
struct SBSpringSystemParams;

// clang-format off
#define APISoftBody_SLOTS(S)                                                                                          \
    S(SoftBodyHandle, SpringSysCreate, (SBSpringSystemTypes_e, void* params, unsigned int count))                   \
    S(void, SpringSysDestroy, (SoftBodyHandle))                                                                     \
    S(void, SpringSysSetParams, (SoftBodyHandle, const SBSpringSystemParams&))                                      \
    S(void, SpringSysGetParams, (SoftBodyHandle, SBSpringSystemParams&))                                            \
    S(void, SpringSysSetNbParticles, (SoftBodyHandle, unsigned int))                                                \
    S(unsigned int, SpringSysGetNbParticles, (SoftBodyHandle))                                                      \
    S(void, SpringSysSetParticlesInfo, (SoftBodyHandle, SBSpringParticleInfo*))                                     \
    S(void, ParticleApplyImpulse, (SoftBodyHandle, unsigned int particle, const BUVector3&))                        \
    S(void, ParticleSetMass, (SoftBodyHandle, unsigned int particle, float))                                        \
    S(float, ParticleGetMass, (SoftBodyHandle, unsigned int particle))                                              \
    S(void, ParticleAddChild, (SoftBodyHandle, const SBParticleChildParams&))                                       \
    S(void, ParticleRemoveChild, (SoftBodyHandle, const SBParticleChildParams&))                                    \
    S(SoftBodyHandle, CreateDynamicMesh, (GameObjHandle, GetObjParams*, unsigned int mesh, unsigned int))           \
    S(unsigned int, GetParticlePositions, (SoftBodyHandle, BUVector3* out))                                         \
    S(void, SpringSysAddCollisionObjFlags, (SoftBodyHandle, unsigned int))                                          \
    S(void, SpringSysRemoveCollisionObjFlags, (SoftBodyHandle, unsigned int))                                       \
    S(unsigned int, SpringSysGetCollisionObjFlags, (SoftBodyHandle))                                                \
    S(void, SpringSysUseWind, (SoftBodyHandle, unsigned int))                                                       \
    S(void, ResetDynamicMesh, (SoftBodyHandle))                                                                     \
    S(void, SpringSysGetParticlesInfo, (SoftBodyHandle, SBSpringParticleInfo*))                                     \
    S(void, SpringSysSetParticleInfo, (SoftBodyHandle, unsigned int particle, const SBSpringParticleInfo*))         \
    S(void, SpringSysGetParticleInfo, (SoftBodyHandle, unsigned int particle, SBSpringParticleInfo*))               \
    S(uint32_t, SetActivationState, (SoftBodyHandle, PSBody::ActivationState))                                      \
    S(PSBody::ActivationState, GetActivationState, (SoftBodyHandle))                                                \
    S(void, PauseAllSoftBodies, (bool))                                                                             \
    S(void, SpringSysAddCollisionEnvFlags, (SoftBodyHandle, unsigned int))                                          \
    S(void, SpringSysRemoveCollisionEnvFlags, (SoftBodyHandle, unsigned int))                                       \
    S(unsigned int, SpringSysGetCollisionEnvFlags, (SoftBodyHandle))                                                \
    S(void, SpringSysAddDisableCollisionFlags, (SoftBodyHandle, unsigned int))                                      \
    S(void, SpringSysRemoveDisableCollisionFlags, (SoftBodyHandle, unsigned int))                                   \
    S(unsigned int, SpringSysGetDisableCollisionFlags, (SoftBodyHandle))                                            \
    S(int32_t, DrawSoftBody, (SoftBodyHandle, ResourceHandle texture))                                              \
    S(SoftBodyHandle, CreateDynamicMeshByGeom, (GameObjHandle, GetObjParams*, unsigned int geometry,                \
                                                unsigned int mesh, unsigned int))
// clang-format on
GLAPI_DECLARE_TABLE(APISoftBody, APISoftBody_SLOTS)

inline constexpr char APISoftBodyName[] = "SoftBody";

// The base is told apart by two template arguments, the table type and the name. The name is a
// named array because a string literal cannot be a template argument, and it is inline so that
// each source file including this header means the same array, and so the same base class.
class GLAPISoftBody : public GLBaseAPI_t<APISoftBody, APISoftBodyName> {
public:
    // Written by hand as a check on the list: a 34th entry, or one dropped, stops the build until
    // this number is changed on purpose. Only the count is compared, so two entries swapped or a
    // changed signature pass unnoticed.
    static constexpr unsigned kPlatformSlotCount = 33;
    static_assert(APISoftBody::kSlotCount == kPlatformSlotCount);

    // Overrides a virtual of the base, so it can be called without knowing the family. A slot
    // added to the list also needs its function assigned, which the count check cannot see.
    void InitAPI() override;
};

// Points to the table of slots, not to a GLAPISoftBody, so a caller sees the functions and nothing
// of the class. GetParticlePositions gets a bare out pointer with no capacity, so the caller must
// bring a buffer large enough for the particles.
extern APISoftBody* gpAPISoftBody;
